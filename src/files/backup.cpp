#include "files/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "directory/directory.h"
#include "platform/files.h"
#include "receipts/receipts.h"
#include "store/database.h"
#include "store/settings.h"

namespace quorvi::files {

namespace {

constexpr std::string_view kBackupPrefix = "receipts-backup-";
constexpr std::string_view kBackupSuffix = ".db";
constexpr const char* kNotValid = "Not a valid backup file";
// "SQLite format 3" and its terminating zero byte: the first 16 bytes of
// every SQLite database file.
constexpr std::array<std::uint8_t, 16> kSqliteHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                        'o', 'r', 'm', 'a', 't', ' ', '3', 0};
// The tables the program reads and writes: the only ones a restore carries.
constexpr const char* kProgramTables[] = {"receipts", "organizations", "places", "clients",
                                          "settings"};

std::string backup_file_name(const std::string& stamp) {
  std::string name(kBackupPrefix);
  name += stamp;
  name += kBackupSuffix;
  return name;
}

using RawDb = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

RawDb open_raw(const std::string& name, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  RawDb db(raw, sqlite3_close_v2);
  if (rc != SQLITE_OK) throw Error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(raw, 1);
  return db;
}

// The text of a failed copy: the file system's words where the engine was
// stopped by the file system, else the engine's.
std::string copy_failure_text(int rc, sqlite3* source, sqlite3* copy) {
  if ((rc & 0xff) == SQLITE_FULL) return platform::os_error_text(ENOSPC);
  if ((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_CANTOPEN) {
    for (sqlite3* db : {copy, source}) {
      if (const int error_number = sqlite3_system_errno(db); error_number != 0) {
        return platform::os_error_text(error_number);
      }
    }
  }
  return sqlite3_errstr(rc);
}

// Copies all of `source` into the schema `schema` of `copy` with the
// engine's online backup, in one step: the whole copy is read under one read
// lock of the source and written under the write lock of the copy, so a
// commit of another instance waits for it instead of tearing it, and whoever
// else uses either file waits for the locks (their busy timeouts). The first
// read also rolls back a journal left by a crash; commits still in a
// write-ahead log are read from there. A failed copy leaves the destination
// as it was (its own transaction).
void copy_database(sqlite3* source, sqlite3* copy, const std::string& schema = "main") {
  // An empty temporary copy cannot change its page size during the copy, so
  // it is given the source's first.
  sqlite3_stmt* size = nullptr;
  if (sqlite3_prepare_v2(source, "PRAGMA main.page_size", -1, &size, nullptr) == SQLITE_OK &&
      sqlite3_step(size) == SQLITE_ROW) {
    const std::string set =
        "PRAGMA \"" + schema + "\".page_size = " + std::to_string(sqlite3_column_int(size, 0));
    sqlite3_exec(copy, set.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(size);
  sqlite3_backup* backup = sqlite3_backup_init(copy, schema.c_str(), source, "main");
  if (backup == nullptr) throw Error(sqlite3_errmsg(copy), sqlite3_extended_errcode(copy));
  const int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw Error(copy_failure_text(rc, source, copy), rc);
}

// Whether a failure of the engine says something about the file rather than
// about the machine (room, memory, another instance's lock).
bool is_about_the_file(const Error& e) {
  // A file shorter than its header says reads short: the file's fault.
  if (e.sqlite_code() == SQLITE_IOERR_SHORT_READ) return true;
  switch (e.sqlite_code() & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_INTERRUPT:
      return false;
    default:
      return true;
  }
}

// A file the program will not install, with the sentence that says why; a
// backup of the live ledger that would be refused so is no backup.
class Refused : public Error {
 public:
  explicit Refused(const char* text) : Error(text) {}
};

// Runs `check`; a failure that is about the file becomes the refusal `text`.
template <typename Check>
auto refusing(const char* text, Check check) {
  try {
    return check();
  } catch (const Refused&) {
    throw;
  } catch (const Error& e) {
    if (!is_about_the_file(e)) throw;
    throw Refused(text);
  }
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The columns of `table` in `schema`, lower-cased as the engine compares
// them; none when the table is not there.
std::vector<std::string> column_names(store::Connection& conn, std::string_view schema,
                                      std::string_view table) {
  store::Statement columns = conn.prepare("SELECT name FROM pragma_table_info(?1, ?2)");
  columns.bind(1, table).bind(2, schema);
  std::vector<std::string> names;
  while (columns.step()) names.push_back(lower_ascii(columns.text_view(0)));
  return names;
}

// The ledger a restore installs, made from any database the engine can
// read, and proved usable by the program before anything is replaced. The
// source is copied page for page into a private temporary database of the
// engine's ("incoming": deleted by the system the moment it is made, so no
// copy survives a killed command) beside the program's own empty ledger,
// with everything that could run SQL by itself switched off: triggers,
// views, and functions with side effects in the schema. The copy is checked
// (the engine's integrity check; no triggers, views or virtual tables; no
// generated columns in the program's tables) and its rows are carried into
// the program's tables by the names of the program's columns: the ledger
// keeps none of the copy's own definitions (a UNIQUE or CHECK of its own,
// WITHOUT ROWID, column types), only what the program's statements make.
// A column an older version did not have takes the value its migration
// gives. Rows the program's tables refuse (a second receipt of one number,
// a status that is neither "active" nor "void", a missing value) refuse the
// file.
class Candidate {
 public:
  explicit Candidate(sqlite3* source) : ledger_(store::Connection::open("")) {
    sqlite3* raw = ledger_.handle();
    for (const auto& [option, value] :
         {std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0},
          std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}}) {
      ledger_.check(sqlite3_db_config(raw, option, value, nullptr));
    }
    // Made before the copy is attached, so that the program's statements
    // can only name the program's tables.
    store::ensure_tables(ledger_);
    ledger_.exec("ATTACH '' AS incoming");
    // Both are built and read whole: held in memory (up to a bound far
    // above a practice's years) instead of spilling to their files and
    // being read back from there page by page.
    ledger_.exec("PRAGMA main.cache_size = -262144; PRAGMA incoming.cache_size = -262144");
    refusing(kNotValid, [&] {
      copy_database(source, raw, kIncoming);
      check_copy();
      carry_rows();
    });
  }

  // Writes the copy into `file`, byte for byte as a file of its own holds
  // it. Only before finish().
  void write_copy(platform::PendingFile& file) {
    sqlite3_int64 size = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> bytes(
        sqlite3_serialize(ledger_.handle(), kIncoming, &size, 0), sqlite3_free);
    if (bytes == nullptr) throw Error(sqlite3_errstr(SQLITE_NOMEM));
    file.write({bytes.get(), static_cast<std::size_t>(size)});
  }

  // Lets the copy go and brings the ledger up to date as an opening would
  // (the indexes kept for speed; the people backfill when the copy had not
  // had it), then reads every row with the program's own readers and takes
  // the next receipt number. Gives the ledger's receipts.
  std::int64_t finish() {
    ledger_.exec("DETACH incoming");
    refusing(kNotValid, [&] {
      store::bring_up_to_date(ledger_);
      read_everything();
    });
    if (!receipts::next_running_number(ledger_)) {
      throw Refused("Backup file has a receipt number that is too large");
    }
    return count_receipts();
  }

  store::Connection& ledger() { return ledger_; }

 private:
  static constexpr const char* kIncoming = "incoming";

  void check_copy() {
    {
      store::Statement integrity = ledger_.prepare("PRAGMA incoming.integrity_check(1)");
      if (!integrity.step() || integrity.optional_text_view(0) != "ok") throw Refused(kNotValid);
    }
    store::Statement objects = ledger_.prepare("SELECT type, sql FROM incoming.sqlite_schema");
    while (objects.step()) {
      const std::string type = objects.text(0);
      const std::optional<std::string> sql = objects.optional_text(1);
      const bool is_virtual =
          type == "table" && sql && lower_ascii(sql->substr(0, 20)).starts_with("create virtual");
      if (is_virtual || (type != "table" && type != "index")) throw Refused(kNotValid);
    }
    for (const char* table : kProgramTables) {
      store::Statement hidden = ledger_.prepare(
          "SELECT COUNT(*) FROM pragma_table_xinfo(?1, 'incoming') WHERE hidden != 0");
      hidden.bind(1, table);
      if (hidden.step() && hidden.integer(0) != 0) throw Refused(kNotValid);
    }
  }

  void carry_rows() {
    for (const char* table : kProgramTables) {
      const std::vector<std::string> theirs = column_names(ledger_, kIncoming, table);
      std::string columns;
      for (const std::string& column : column_names(ledger_, "main", table)) {
        if (std::find(theirs.begin(), theirs.end(), column) == theirs.end()) continue;
        if (!columns.empty()) columns += ", ";
        columns += identifier(column);
      }
      if (columns.empty()) continue;
      // In the copy's own order, where it has one: rows of one day keep
      // their order for the reports that keep it.
      store::Statement rowid = ledger_.prepare(
          "SELECT NOT wr FROM pragma_table_list WHERE schema = 'incoming' AND name = ?1 "
          "COLLATE NOCASE");
      rowid.bind(1, table);
      const bool has_rowid = rowid.step() && rowid.integer(0) != 0;
      const std::string insert = std::string("INSERT INTO main.") + table + " (" + columns +
                                 ") SELECT " + columns + " FROM incoming." + table +
                                 (has_rowid ? " ORDER BY rowid" : "");
      ledger_.exec(insert.c_str());
    }
  }

  // Every row the program will read, read by the program's own readers: a
  // value of a type the program does not read there (a number where a name
  // belongs, a blob anywhere) fails here and not in a later list or export.
  void read_everything() {
    receipts::list_receipts(ledger_, receipts::ReceiptQuery{});
    directory::list_clients(ledger_);
    directory::list_orgs(ledger_);
    directory::list_places(ledger_);
    store::Statement settings = ledger_.prepare("SELECT key, value FROM settings");
    while (settings.step()) {
      settings.text_view(0);
      settings.text_view(1);
    }
  }

  std::int64_t count_receipts() {
    try {
      store::Statement count = ledger_.prepare("SELECT COUNT(*) FROM receipts");
      if (count.step()) return count.integer(0);
    } catch (const Error&) {
      // The engine's own reason is not shown: to the user the file simply
      // holds no usable receipts.
    }
    throw Error("Backup file has no receipt data");
  }

  store::Connection ledger_;
};

}  // namespace

std::filesystem::path backup_database(const platform::App& app, const std::string& dest_dir) {
  const std::filesystem::path db = store::db_path(app);
  if (!platform::file_exists(db)) throw Error("No data to back up yet");

  const std::filesystem::path folder = dest_dir.empty() ? "." : std::filesystem::path(dest_dir);
  const std::string name = backup_file_name(platform::file_stamp(app.clock().now()));
  const std::filesystem::path target = std::filesystem::path(dest_dir) / name;
  platform::check_replaceable(target);
  {
    // The copy is taken into a private database of the engine's and written
    // out by us: the file on disk is then a PendingFile with no name until
    // it is whole (O_TMPFILE), so a killed backup leaves nothing in the
    // user's folder. Every backup's temporary name has one prefix, so the
    // next backup into the folder removes what a backup killed just before
    // its rename left.
    platform::PendingFile file(folder, "." + std::string(kBackupPrefix));
    store::Connection source = store::Connection::open(db.string());
    // The copy goes through every check a restore of it would, so that no
    // backup is answered that the program would refuse to restore. A copy
    // that fails them says the ledger itself is damaged; it never takes the
    // backup's name (nor replaces a good backup of the same second), as it
    // could only mislead whoever finds it later.
    try {
      Candidate candidate(source.handle());
      candidate.write_copy(file);
      candidate.finish();
    } catch (const Refused&) {
      throw Error("The ledger is damaged, so no backup was written");
    }
    file.commit_as(target, store::ledger_files(app));
  }

  const std::string today = platform::date_text(app.clock().now());
  store::Connection conn = store::open_app_db(app);
  try {
    store::write_setting(conn, "last_backup", today);
  } catch (const Error&) {
    // The backup itself is complete; the reminder keeps its older date.
  }
  return target;
}

std::int64_t restore_database(const platform::App& app, const std::string& src_path) {
  const std::filesystem::path source_path(src_path);
  {
    platform::InputFile source(source_path, kNotValid);
    std::array<std::uint8_t, kSqliteHeader.size()> header{};
    if (source.read(header) != header.size() || header != kSqliteHeader) throw Error(kNotValid);
  }

  Candidate candidate = refusing(kNotValid, [&source_path] {
    // The backup file, read by the engine as it reads any database: with its
    // own write-ahead log when it has one, never written. No URI names: an
    // absolute path is only ever a file name.
    RawDb source = open_raw(std::filesystem::absolute(source_path).string(), SQLITE_OPEN_READONLY);
    sqlite3_busy_timeout(source.get(), 5000);
    return Candidate(source.get());
  });
  const std::int64_t receipts = candidate.finish();

  // Installed through the engine, into the live file under its locks: a
  // second instance waits for the write lock like for any commit and then
  // reads the restored ledger, and no journal of anybody's is touched by
  // hand. A copy that fails part-way is rolled back by the engine.
  const std::filesystem::path db = store::db_path(app);
  // The engine opens a file it may not write read-only without a word; the
  // file system's reason is the clearer answer.
  if (const int fd = ::open(db.c_str(), O_RDWR | O_CLOEXEC); fd >= 0) {
    ::close(fd);
  } else if (errno != ENOENT) {
    throw Error(platform::os_error_text(errno));
  }
  store::Connection live = store::Connection::open(db.string());
  copy_database(candidate.ledger().handle(), live.handle());
  return receipts;
}

}  // namespace quorvi::files

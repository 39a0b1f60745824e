#include "files/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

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
// The tables the program reads and writes; a file may hold others, which
// nothing of the program ever touches.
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

// Copies all of `source` into `copy` with the engine's online backup, in one
// step: the whole copy is read under one read lock of the source and written
// under the write lock of the copy, so a commit of another instance waits for
// it instead of tearing it, and whoever else uses either file waits for the
// locks (their busy timeouts). The first read also rolls back a journal left
// by a crash; commits still in a write-ahead log are read from there.
// A failed copy leaves the destination as it was (its own transaction).
void copy_database(sqlite3* source, sqlite3* copy) {
  // An empty in-memory copy cannot change its page size during the copy, so
  // it is given the source's first.
  sqlite3_stmt* size = nullptr;
  if (sqlite3_prepare_v2(source, "PRAGMA main.page_size", -1, &size, nullptr) == SQLITE_OK &&
      sqlite3_step(size) == SQLITE_ROW) {
    const std::string set =
        "PRAGMA main.page_size = " + std::to_string(sqlite3_column_int(size, 0));
    sqlite3_exec(copy, set.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(size);
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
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

// The backup file, read by the engine as it reads any database: with its
// own write-ahead log when it has one, never written. Its pages go into a
// private temporary database of the engine's (deleted by the system the
// moment it is made, so no copy survives a killed restore) with everything
// that could run SQL by itself switched off: triggers, views, and functions
// with side effects in the schema.
store::Connection load_candidate(const std::filesystem::path& source_path) {
  // No URI names: an absolute path is only ever a file name.
  RawDb source = open_raw(std::filesystem::absolute(source_path).string(), SQLITE_OPEN_READONLY);
  sqlite3_busy_timeout(source.get(), 5000);
  store::Connection candidate = store::Connection::open("");
  sqlite3* raw = candidate.handle();
  for (const auto& [option, value] :
       {std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0},
        std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}}) {
    candidate.check(sqlite3_db_config(raw, option, value, nullptr));
  }
  copy_database(source.get(), raw);
  return candidate;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_program_table(std::string_view name) {
  const std::string lower = lower_ascii(name);
  for (const char* table : kProgramTables) {
    if (lower == table) return true;
  }
  return false;
}

// Nothing in the file may run SQL of its own: only ordinary tables and
// their indexes, no triggers, views or virtual tables; no generated columns
// in the program's tables. The program's own indexes are dropped, to be made
// again by the migrations, so an index of the file's (a UNIQUE one, or one
// over an expression) cannot refuse or slow the program's writes.
void check_objects(store::Connection& conn) {
  std::vector<std::string> indexes;
  {
    store::Statement objects = conn.prepare("SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (objects.step()) {
      const std::string type = objects.text(0);
      const std::optional<std::string> sql = objects.optional_text(3);
      if (type == "table") {
        if (sql && lower_ascii(sql->substr(0, 20)).starts_with("create virtual")) {
          throw Error(kNotValid);
        }
      } else if (type == "index") {
        if (sql && is_program_table(objects.text(2))) indexes.push_back(objects.text(1));
      } else {
        throw Error(kNotValid);
      }
    }
  }
  for (const char* table : kProgramTables) {
    store::Statement columns = conn.prepare(
        std::string("SELECT COUNT(*) FROM pragma_table_xinfo('") + table + "') WHERE hidden != 0");
    if (columns.step() && columns.integer(0) != 0) throw Error(kNotValid);
  }
  for (const std::string& index : indexes) {
    store::Statement drop = conn.prepare("SELECT printf('DROP INDEX \"%w\"', ?1)");
    drop.bind(1, index);
    drop.step();
    conn.exec(drop.text(0).c_str());
  }
}

// Every row the program will read, read by the program's own readers: a
// value of the wrong type (a number where a name belongs, a blob anywhere)
// fails here and not in a later list or export.
void read_everything(store::Connection& conn) {
  receipts::list_receipts(conn, receipts::ReceiptQuery{});
  directory::list_clients(conn);
  directory::list_orgs(conn);
  directory::list_places(conn);
  store::Statement settings = conn.prepare("SELECT key, value FROM settings");
  while (settings.step()) {
    settings.text_view(0);
    settings.text_view(1);
  }
}

std::int64_t count_receipts(store::Connection& conn) {
  try {
    store::Statement count = conn.prepare("SELECT COUNT(*) FROM receipts");
    if (count.step()) return count.integer(0);
  } catch (const Error&) {
    // The engine's own reason is not shown: to the user the file simply
    // holds no usable receipts.
  }
  throw Error("Backup file has no receipt data");
}

// Proves the candidate usable by the program before anything is replaced,
// then brings it up to date as the next opening would; gives its receipts.
std::int64_t prepare_candidate(store::Connection& conn) {
  try {
    {
      store::Statement integrity = conn.prepare("PRAGMA integrity_check(1)");
      if (!integrity.step() || integrity.optional_text_view(0) != "ok") throw Error(kNotValid);
    }
    check_objects(conn);
    store::bring_up_to_date(conn);
    read_everything(conn);
  } catch (const Error& e) {
    if (!is_about_the_file(e)) throw;
    throw Error(kNotValid);
  }
  const std::int64_t receipts = count_receipts(conn);
  // Rewritten whole: this also leaves it in the rollback-journal format, so a
  // candidate that came in write-ahead-log mode does not switch the ledger.
  conn.exec("VACUUM");
  return receipts;
}

}  // namespace

std::filesystem::path backup_database(const platform::App& app, const std::string& dest_dir) {
  const std::filesystem::path db = store::db_path(app);
  if (!platform::file_exists(db)) throw Error("No data to back up yet");

  const std::filesystem::path folder = dest_dir.empty() ? "." : std::filesystem::path(dest_dir);
  const std::string name = backup_file_name(platform::file_stamp(app.clock().now()));
  const std::filesystem::path target = std::filesystem::path(dest_dir) / name;
  platform::check_replaceable(target);
  {
    // The copy is taken into memory and written out by us: the file on disk
    // is then a PendingFile with no name until it is whole (O_TMPFILE), so a
    // killed backup leaves nothing in the user's folder. Every backup's
    // temporary name has one prefix, so the next backup into the folder
    // removes what a backup killed just before its rename left.
    platform::PendingFile file(folder, "." + std::string(kBackupPrefix));
    store::Connection source = store::Connection::open(db.string());
    RawDb copy = open_raw(":memory:", SQLITE_OPEN_READWRITE);
    copy_database(source.handle(), copy.get());
    sqlite3_int64 size = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> bytes(
        sqlite3_serialize(copy.get(), "main", &size, 0), sqlite3_free);
    if (bytes == nullptr) throw Error(sqlite3_errstr(SQLITE_NOMEM));
    file.write({bytes.get(), static_cast<std::size_t>(size)});
    file.commit_as(target);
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

  store::Connection candidate = [&source_path] {
    try {
      return load_candidate(source_path);
    } catch (const Error& e) {
      if (!is_about_the_file(e)) throw;
      throw Error(kNotValid);
    }
  }();
  const std::int64_t receipts = prepare_candidate(candidate);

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
  copy_database(candidate.handle(), live.handle());
  return receipts;
}

}  // namespace quorvi::files

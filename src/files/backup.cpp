#include "files/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/values.h"
#include "files/pending_db.h"
#include "platform/calendar.h"
#include "platform/files.h"
#include "store/database.h"
#include "store/health.h"
#include "store/settings.h"

namespace quorvi::files {

namespace {

constexpr std::string_view kBackupPrefix = "receipts-backup-";
constexpr std::string_view kBackupSuffix = ".db";
constexpr const char* kNotValid = "Not a valid backup file";
constexpr const char* kDamaged = "The ledger is damaged, so no backup was written";
// "SQLite format 3" and its terminating zero byte: the first 16 bytes of
// every SQLite database file.
constexpr std::array<std::uint8_t, 16> kSqliteHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                        'o', 'r', 'm', 'a', 't', ' ', '3', 0};
constexpr std::size_t kHeaderBytes = 100;

std::string backup_file_name(const std::string& stamp) {
  std::string name(kBackupPrefix);
  name += stamp;
  name += kBackupSuffix;
  return name;
}

// The first 100 bytes of a database file (fewer when it is shorter; none
// when it cannot be read).
std::vector<std::uint8_t> read_header(const std::filesystem::path& path) {
  std::vector<std::uint8_t> header(kHeaderBytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  const ssize_t n = ::pread(fd, header.data(), header.size(), 0);
  ::close(fd);
  header.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return header;
}

// The page size of a ledger in write-ahead-log mode, by its header; none for
// any other file. The engine copies into such a file only pages of its own
// size.
std::optional<int> wal_page_size(const std::vector<std::uint8_t>& header) {
  if (header.size() < kHeaderBytes || header[18] != 2 || header[19] != 2) return std::nullopt;
  const int size = header[16] << 8 | header[17];
  if (size == 1) return 65536;
  if (size < 512 || (size & (size - 1)) != 0) return std::nullopt;
  return size;
}

// The text encoding the header names, as PRAGMA encoding spells it.
const char* text_encoding(const std::vector<std::uint8_t>& header) {
  if (header.size() < kHeaderBytes) return nullptr;
  switch (header[59]) {
    case 2:
      return "UTF-16le";
    case 3:
      return "UTF-16be";
    default:
      return nullptr;
  }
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
// step: the whole copy is read under one read lock of the source and
// written under the write lock of the copy, so a commit of another instance
// waits for it instead of tearing it, and whoever else uses either file
// waits for the locks (their busy timeouts). The first read also rolls back
// a journal left by a crash; commits still in a write-ahead log are read
// from there. A failed copy into a file with a journal leaves it as it was.
void copy_database(sqlite3* source, sqlite3* copy) {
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

// Marks a copy taken of a ledger in write-ahead-log mode as an ordinary
// file: its pages are all in it, and a file in that mode can be read only
// where a shared-memory file beside it can be made.
void mark_rollback_journal(const platform::PendingFile& file) {
  const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw Error(platform::os_error_text(errno));
  std::array<std::uint8_t, 2> versions{};
  bool ok = ::pread(fd, versions.data(), 2, 18) == 2;
  if (ok && versions[0] == 2 && versions[1] == 2) {
    versions = {1, 1};
    ok = ::pwrite(fd, versions.data(), 2, 18) == 2;
  }
  const int saved = errno;
  ::close(fd);
  if (!ok) throw Error(platform::os_error_text(saved));
}

// A file the program will not install.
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

std::string quick_check(store::Connection& conn, const std::string& target) {
  store::Statement check = conn.prepare("PRAGMA " + target);
  if (!check.step()) return "";
  return std::string(check.optional_text_view(0).value_or(""));
}

// A file name the engine takes only as a file name: a URI naming it
// byte for byte, opened read-only by the system's own file layer.
std::string read_only_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?mode=ro&vfs=unix";
}

// The program's own rules, as SQL functions of the rebuilt ledger only
// (never callable from a file's schema): blank after the program's trimming,
// and a real calendar date in the program's pattern.
void blank_function(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const std::string_view view(text ? text : "",
                              static_cast<std::size_t>(sqlite3_value_bytes(args[0])));
  sqlite3_result_int(context, trim_view(view).empty() ? 1 : 0);
}

void calendar_date_function(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const std::string_view view(text ? text : "",
                              static_cast<std::size_t>(sqlite3_value_bytes(args[0])));
  sqlite3_result_int(context, platform::parse_date(view) ? 1 : 0);
}

// Rows that no version of the program writes: a value of a type its readers
// do not read there, or a record breaking its own rules (a receipt's amount
// is a finite number above zero, its mode one of the three, its date a real
// day, its name and service not blank; a person's, an organisation's and a
// place's name not blank).
constexpr const char* kRuleChecks[] = {
    "SELECT 1 FROM receipts WHERE typeof(id) != 'text' OR typeof(receipt_number) != 'text' "
    "OR typeof(client_name) != 'text' OR quorvi_blank(client_name) "
    "OR typeof(client_contact) NOT IN ('text', 'null') "
    "OR typeof(service_description) != 'text' OR quorvi_blank(service_description) "
    "OR typeof(amount) NOT IN ('real', 'integer') OR NOT (amount > 0 AND amount < 9e999) "
    "OR typeof(amount_in_words) != 'text' "
    "OR typeof(payment_mode) != 'text' OR payment_mode NOT IN ('Cash', 'UPI', 'Bank Transfer') "
    "OR typeof(date) != 'text' OR NOT quorvi_calendar_date(date) "
    "OR typeof(status) != 'text' OR typeof(created_at) != 'text' "
    "OR typeof(client_id) NOT IN ('text', 'null') OR typeof(paid) != 'integer' LIMIT 1",
    "SELECT 1 FROM clients WHERE typeof(id) != 'text' OR typeof(name) != 'text' "
    "OR quorvi_blank(name) OR typeof(contact) != 'text' OR typeof(pan) != 'text' "
    "OR typeof(notes) != 'text' OR typeof(org_id) NOT IN ('text', 'null') "
    "OR typeof(place_id) NOT IN ('text', 'null') OR typeof(created_at) != 'text' LIMIT 1",
    "SELECT 1 FROM organizations WHERE typeof(id) != 'text' OR typeof(name) != 'text' "
    "OR quorvi_blank(name) OR typeof(contact) != 'text' OR typeof(notes) != 'text' "
    "OR typeof(created_at) != 'text' LIMIT 1",
    "SELECT 1 FROM places WHERE typeof(id) != 'text' OR typeof(name) != 'text' "
    "OR quorvi_blank(name) OR typeof(org_id) NOT IN ('text', 'null') "
    "OR typeof(notes) != 'text' OR typeof(created_at) != 'text' LIMIT 1",
    "SELECT 1 FROM settings WHERE typeof(key) != 'text' OR typeof(value) != 'text' LIMIT 1",
};

// Switches off on `conn` whatever could run SQL by itself (triggers, views,
// functions of a schema with side effects) and gives it the rules'
// functions.
void guard(store::Connection& conn) {
  sqlite3* raw = conn.handle();
  for (const auto& [option, value] :
       {std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0},
        std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}}) {
    conn.check(sqlite3_db_config(raw, option, value, nullptr));
  }
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  conn.check(sqlite3_create_function(raw, "quorvi_blank", 1, kFlags, nullptr, blank_function,
                                     nullptr, nullptr));
  conn.check(sqlite3_create_function(raw, "quorvi_calendar_date", 1, kFlags, nullptr,
                                     calendar_date_function, nullptr, nullptr));
}

void check_rules(store::Connection& conn) {
  for (const char* rule : kRuleChecks) {
    store::Statement broken = conn.prepare(rule);
    if (broken.step()) throw Refused(kNotValid);
  }
}

// The tables the program reads and writes: the only ones a restore carries.
constexpr const char* kProgramTables[] = {"receipts", "organizations", "places", "clients",
                                          "settings"};

std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The ledger a restore installs, built in an unnamed file in the data
// folder with the program's own statements, from the rows of the program's
// tables in the file handed in. The file is attached read-only and only
// read: its rows are carried by the names of the program's columns (what an
// older version lacked takes what its migration gives), so none of its own
// definitions survive, and nothing of it runs: its triggers and views are
// switched off and never carried, its CHECK, default and generated-column
// expressions are never evaluated (a program table with a generated column
// is refused; the engine's structural check of the program's tables runs
// with CHECK constraints ignored), and its other tables are not read. The
// structural check first bounds the reading: every page of those tables
// reached once, so no crafted tree makes a scan run longer than the file.
// Then the program's constraints, the people backfill and the program's
// rules have their say over what was rebuilt.
class Candidate {
 public:
  Candidate(const std::filesystem::path& data_folder, const std::filesystem::path& source,
            const std::vector<std::uint8_t>& source_header, std::optional<int> page_size)
      : file_(data_folder, ".receipts-restore-"), ledger_(open_pending_db(file_)) {
    guard(ledger_);
    // The pages of a ledger in write-ahead-log mode are copied into it only
    // at its own size; the text encoding must be the file's to attach it.
    if (page_size) ledger_.exec(("PRAGMA page_size = " + std::to_string(*page_size)).c_str());
    if (const char* encoding = text_encoding(source_header)) {
      ledger_.exec((std::string("PRAGMA encoding = '") + encoding + "'").c_str());
    }
    // Made before the file is attached, so that the program's statements
    // can only name the program's tables. Their indexes are made after the
    // rows are in.
    store::ensure_tables(ledger_);
    refusing(kNotValid, [&] {
      store::Statement attach = ledger_.prepare("ATTACH ?1 AS incoming");
      attach.bind(1, read_only_uri(source));
      attach.run();
      std::vector<std::string> present = check_file();
      carry_rows(present);
      ledger_.exec("DETACH incoming");
      store::bring_up_to_date(ledger_);
      check_rules(ledger_);
      store::Statement count = ledger_.prepare("SELECT COUNT(*) FROM receipts");
      receipts_ = count.step() ? count.integer(0) : 0;
    });
  }

  std::int64_t receipts() const { return receipts_; }
  platform::PendingFile& file() { return file_; }

  // Lets the connection go: the file holds the whole ledger from here.
  void close() { std::optional<store::Connection>(std::move(ledger_)).reset(); }

 private:
  // The program's tables present in the file, each proved an ordinary
  // table without generated columns and sound by the engine's structural
  // check.
  std::vector<std::string> check_file() {
    std::vector<std::string> present;
    for (const char* table : kProgramTables) {
      store::Statement object = ledger_.prepare(
          "SELECT type, sql FROM incoming.sqlite_schema WHERE name = ?1 COLLATE NOCASE");
      object.bind(1, table);
      if (!object.step()) continue;
      const std::string type = object.text(0);
      const std::string sql(object.optional_text_view(1).value_or(""));
      std::string head = sql.substr(0, 20);
      for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (type != "table" || head.starts_with("create virtual")) throw Refused(kNotValid);
      store::Statement hidden = ledger_.prepare(
          "SELECT COUNT(*) FROM pragma_table_xinfo(?1, 'incoming') WHERE hidden != 0");
      hidden.bind(1, table);
      if (hidden.step() && hidden.integer(0) != 0) throw Refused(kNotValid);
      present.emplace_back(table);
    }
    ledger_.exec("PRAGMA ignore_check_constraints = ON");
    for (const std::string& table : present) {
      if (quick_check(ledger_, "incoming.quick_check(" + identifier(table) + ")") != "ok") {
        throw Refused(kNotValid);
      }
    }
    ledger_.exec("PRAGMA ignore_check_constraints = OFF");
    return present;
  }

  std::vector<std::string> column_names(std::string_view schema, std::string_view table) {
    store::Statement columns = ledger_.prepare("SELECT lower(name) FROM pragma_table_info(?1, ?2)");
    columns.bind(1, table).bind(2, schema);
    std::vector<std::string> names;
    while (columns.step()) names.push_back(columns.text(0));
    return names;
  }

  void carry_rows(const std::vector<std::string>& present) {
    for (const std::string& table : present) {
      const std::vector<std::string> theirs = column_names("incoming", table);
      std::string columns;
      for (const std::string& column : column_names("main", table)) {
        if (std::find(theirs.begin(), theirs.end(), column) == theirs.end()) continue;
        if (!columns.empty()) columns += ", ";
        columns += identifier(column);
      }
      if (columns.empty()) continue;
      // In the file's own order, where it has one: rows of one day keep
      // their order for the reports that keep it. Never through the file's
      // own indexes, whose expressions would run.
      store::Statement rowid = ledger_.prepare(
          "SELECT NOT wr FROM pragma_table_list WHERE schema = 'incoming' AND name = ?1 "
          "COLLATE NOCASE");
      rowid.bind(1, table);
      const bool has_rowid = rowid.step() && rowid.integer(0) != 0;
      const std::string insert = "INSERT INTO main." + table + " (" + columns + ") SELECT " +
                                 columns + " FROM incoming." + identifier(table) + " NOT INDEXED" +
                                 (has_rowid ? " ORDER BY rowid" : "");
      ledger_.exec(insert.c_str());
    }
  }

  platform::PendingFile file_;
  store::Connection ledger_;
  std::int64_t receipts_ = 0;
};

// Takes the lock that every connection of the engine's to the file must
// share (its whole locking range written), waiting for others up to the
// busy timeout as a connection would.
class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno == ENOENT) return;
      throw Error(platform::os_error_text(errno));
    }
    // The engine's lock bytes on every system it runs on: the pending
    // byte, the reserved byte and the shared range.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 512;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::fcntl(fd_, F_SETLK, &lock) != 0) {
      if ((errno != EACCES && errno != EAGAIN) || std::chrono::steady_clock::now() > deadline) {
        ::close(fd_);
        throw Error(sqlite3_errstr(SQLITE_BUSY), SQLITE_BUSY);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  ~ExclusiveFileLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

// Installs the rebuilt ledger in place of one the engine cannot write into:
// renamed over it while no connection of the engine's holds it, the
// engine's files of the old one removed first, so none of them is ever
// taken for the new one's.
void replace_damaged_ledger(const std::filesystem::path& db, platform::PendingFile& rebuilt) {
  ExclusiveFileLock lock(db);
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string side = db.string() + suffix;
    if (::unlink(side.c_str()) != 0 && errno != ENOENT) {
      throw Error(platform::os_error_text(errno));
    }
  }
  // The one name the ledger guard exists for is the target here.
  rebuilt.commit_as(db, platform::ProtectedFiles::none());
}

// The schema objects of a database, as the schema table names them.
std::vector<std::string> schema_of(store::Connection& conn) {
  store::Statement objects = conn.prepare(
      "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || coalesce(sql, '') "
      "FROM sqlite_schema ORDER BY type, name");
  std::vector<std::string> out;
  while (objects.step()) out.push_back(objects.text(0));
  return out;
}

// A backup as this version of the program writes it: its schema is exactly
// what the program's statements make (nothing of the file's own, nothing to
// migrate, the people backfill done), so the ledger rebuilt from it would
// hold the same: it is checked where it is and copied into the ledger
// through the engine in one read of it. Gives none when the file is not of
// that kind (or the ledger cannot take its pages as they are) and the
// ledger stays as it was; else the receipts restored.
std::optional<std::int64_t> restore_own_backup(const std::filesystem::path& source,
                                               const std::filesystem::path& db,
                                               std::optional<int> live_wal_page_size) {
  // The ledger itself, by any name: its read would hold off the copy into
  // it, so it takes the other road.
  struct stat from {};
  struct stat to {};
  if (::stat(source.c_str(), &from) == 0 && ::stat(db.c_str(), &to) == 0 &&
      from.st_dev == to.st_dev && from.st_ino == to.st_ino) {
    return std::nullopt;
  }
  std::vector<std::string> reference;
  {
    store::Connection empty = store::Connection::open(":memory:");
    store::bring_up_to_date(empty);
    reference = schema_of(empty);
  }
  store::Connection file = refusing(kNotValid, [&] {
    store::Connection conn = store::Connection::open(read_only_uri(source));
    guard(conn);
    return conn;
  });
  // One read transaction from the checks to the end of the copy: what was
  // checked is what is copied, whoever else opens the file.
  const std::optional<std::int64_t> receipts =
      refusing(kNotValid, [&]() -> std::optional<std::int64_t> {
        file.exec("BEGIN");
        if (schema_of(file) != reference) return std::nullopt;
        if (live_wal_page_size) {
          store::Statement size = file.prepare("PRAGMA page_size");
          if (!size.step() || size.integer(0) != *live_wal_page_size) return std::nullopt;
        }
        if (!store::read_setting(file, "clients_backfilled")) return std::nullopt;
        if (quick_check(file, "quick_check") != "ok") throw Refused(kNotValid);
        check_rules(file);
        store::Statement count = file.prepare("SELECT COUNT(*) FROM receipts");
        return count.step() ? count.integer(0) : 0;
      });
  if (!receipts) return std::nullopt;
  try {
    store::Connection live = store::Connection::open(db.string());
    copy_database(file.handle(), live.handle());
  } catch (const Error& e) {
    // A damaged ledger is replaced by the other road.
    if (store::is_damage(e.sqlite_code())) return std::nullopt;
    throw;
  }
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
    // The copy is written by the engine straight into a PendingFile with
    // no name until it is whole (O_TMPFILE), so a killed backup leaves
    // nothing in the user's folder. Every backup's temporary name has one
    // prefix, so the next backup into the folder removes what a backup
    // killed just before its rename left.
    platform::PendingFile file(folder, "." + std::string(kBackupPrefix));
    try {
      try {
        store::Connection source = store::Connection::open(db.string());
        store::Connection copy = open_pending_db(file);
        copy_database(source.handle(), copy.handle());
      } catch (const Error& e) {
        // A journal left by a crash on a ledger that may not be written
        // here (a read-only mount): rolled back into a private copy.
        if (e.sqlite_code() != SQLITE_READONLY_ROLLBACK) throw;
        platform::PendingFile ledger_copy(folder, "." + std::string(kBackupPrefix));
        platform::PendingFile journal_copy(folder, "." + std::string(kBackupPrefix));
        {
          platform::InputFile ledger_in(db);
          ledger_copy.copy_from(ledger_in);
          platform::InputFile journal_in(db.string() + "-journal");
          journal_copy.copy_from(journal_in);
        }
        RolledBackCopy source(ledger_copy, journal_copy);
        store::Connection copy = open_pending_db(file);
        copy_database(source.connection().handle(), copy.handle());
      }
    } catch (const Error& e) {
      if (store::is_damage(e.sqlite_code())) throw Error(kDamaged);
      throw;
    }
    // A ledger in write-ahead-log mode is copied with its header saying so;
    // the backup is an ordinary file of its own, readable without a log.
    mark_rollback_journal(file);
    // The engine's own check of the copy says whether the ledger is
    // damaged; a damaged copy never takes the backup's name (nor replaces a
    // good backup of the same second), as it could only mislead whoever
    // finds it later.
    try {
      store::Connection copy = open_pending_db(file, true);
      // A file that lost its schema passes the engine's check (nothing is
      // left to check) yet holds none of the ledger: no backup either.
      if (quick_check(copy, "quick_check") != "ok" || store::holds_pages_without_ledger(copy)) {
        throw Error(kDamaged);
      }
    } catch (const Error& e) {
      if (store::is_damage(e.sqlite_code())) throw Error(kDamaged);
      throw;
    }
    file.commit_as(target, store::ledger_files(app));
  }

  const std::string today = platform::date_text(app.clock().now());
  try {
    store::Connection conn = store::open_app_db(app);
    store::write_setting(conn, "last_backup", today);
  } catch (const Error&) {
    // The backup itself is complete; the reminder keeps its older date (a
    // ledger that may not be written here, or one that cannot be opened
    // for writing now, is still backed up).
  }
  return target;
}

std::int64_t restore_database(const platform::App& app, const std::string& src_path) {
  const std::filesystem::path source_path(src_path);
  std::vector<std::uint8_t> header(kHeaderBytes);
  {
    platform::InputFile source(source_path, kNotValid);
    header.resize(source.read(header));
    if (header.size() < kSqliteHeader.size() ||
        !std::equal(kSqliteHeader.begin(), kSqliteHeader.end(), header.begin())) {
      throw Error(kNotValid);
    }
  }

  const std::filesystem::path db = store::db_path(app);
  // The engine opens a file it may not write read-only without a word; the
  // file system's reason is the clearer answer.
  if (const int fd = ::open(db.c_str(), O_RDWR | O_CLOEXEC); fd >= 0) {
    ::close(fd);
  } else if (errno != ENOENT) {
    throw Error(platform::os_error_text(errno));
  }
  const std::optional<int> live_page_size = wal_page_size(read_header(db));
  if (const std::optional<std::int64_t> receipts =
          restore_own_backup(source_path, db, live_page_size)) {
    return *receipts;
  }
  Candidate candidate(db.parent_path(), source_path, header, live_page_size);
  const std::int64_t receipts = candidate.receipts();
  candidate.close();

  // Installed through the engine, into the live file under its locks: a
  // second instance waits for the write lock like for any commit and then
  // reads the restored ledger, and no journal of anybody's is touched by
  // hand. A copy that fails part-way is rolled back by the engine.
  try {
    store::Connection live = store::Connection::open(db.string());
    store::Connection rebuilt = open_pending_db(candidate.file(), true);
    copy_database(rebuilt.handle(), live.handle());
  } catch (const Error& e) {
    // Only a ledger the engine finds damaged is replaced another way: its
    // pages are not read, so its damage is no fault of the backup's.
    if (!store::is_damage(e.sqlite_code())) throw;
    replace_damaged_ledger(db, candidate.file());
  }
  return receipts;
}

}  // namespace quorvi::files

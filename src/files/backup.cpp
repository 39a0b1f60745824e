#include "files/backup.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/error.h"
#include "platform/files.h"
#include "store/database.h"
#include "store/settings.h"

namespace quorvi {

namespace {

constexpr std::string_view kBackupPrefix = "receipts-backup-";
constexpr std::string_view kBackupSuffix = ".db";
// "SQLite format 3" and its terminating zero byte: the first 16 bytes of
// every SQLite database file.
constexpr std::array<std::uint8_t, 16> kSqliteHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                        'o', 'r', 'm', 'a', 't', ' ', '3', 0};

std::string backup_file_name(const std::string& stamp) {
  std::string name(kBackupPrefix);
  name += stamp;
  name += kBackupSuffix;
  return name;
}

std::filesystem::path sidecar(const std::filesystem::path& db, const char* suffix) {
  return std::filesystem::path(db.string() + suffix);
}

// Lets the engine recover the file: the first read of a connection rolls back
// a hot journal that a crash left beside it, and closing the last connection
// checkpoints and removes a write-ahead log. Writes nothing else.
void settle(const std::filesystem::path& db) {
  db::Connection conn = db::Connection::open(db.string());
  conn.exec("SELECT COUNT(*) FROM sqlite_master;");
}

// A journal or log beside the live database belongs to that database: left in
// place, the next opening would replay it into the restored file and corrupt
// it. Recover the old database where it can be opened, so it is consistent
// if the restore fails after this; remove what is left either way.
void clear_old_journals(const std::filesystem::path& db) {
  const auto journal = sidecar(db, "-journal");
  const auto wal = sidecar(db, "-wal");
  if (!platform::file_exists(journal) && !platform::file_exists(wal)) return;
  if (platform::file_exists(db)) {
    try {
      settle(db);
    } catch (const Error&) {
      // An old database that cannot be opened is about to be replaced; its
      // journal is removed below.
    }
  }
  for (const auto& file : {journal, wal, sidecar(db, "-shm")}) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw Error(platform::os_error_text(errno));
  }
}

void remove_journals(const std::filesystem::path& db) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) ::unlink(sidecar(db, suffix).c_str());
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

// Copies the live database into the (empty) file at `copy_path` with the
// engine's online backup, in one step: the whole copy is read under one read
// lock, so another instance's commit waits for it instead of tearing it. The
// first read also rolls back a journal left by a crash, and commits still in
// a write-ahead log are read from there.
void copy_live_database(const std::filesystem::path& db, const std::filesystem::path& copy_path) {
  db::Connection source = db::Connection::open(db.string());
  sqlite3* raw = nullptr;
  // No URI names and no creation: the copy is the temporary file made for it.
  if (sqlite3_open_v2(copy_path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string text = raw ? sqlite3_errmsg(raw) : "out of memory";
    sqlite3_close_v2(raw);
    throw Error(text);
  }
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> copy(raw, sqlite3_close_v2);
  // Nobody else sees the copy before it is complete and flushed under its
  // name, so it needs no journal of its own.
  if (sqlite3_exec(copy.get(), "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr,
                   nullptr, nullptr) != SQLITE_OK) {
    throw Error(sqlite3_errmsg(copy.get()));
  }
  sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.handle(), "main");
  if (backup == nullptr) throw Error(sqlite3_errmsg(copy.get()));
  const int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw Error(copy_failure_text(rc, source.handle(), copy.get()));
}

std::int64_t count_receipts(db::Connection& conn) {
  try {
    db::Statement count = conn.prepare("SELECT COUNT(*) FROM receipts");
    if (count.step()) return count.integer(0);
  } catch (const Error&) {
    // The engine's own reason is not shown: to the user the file simply
    // holds no usable receipts.
  }
  throw Error("Backup file has no receipt data");
}

}  // namespace

std::filesystem::path backup_database(const platform::App& app, const std::string& dest_dir) {
  const std::filesystem::path db = db::db_path(app);
  if (!platform::file_exists(db)) throw Error("No data to back up yet");

  const std::filesystem::path folder = dest_dir.empty() ? "." : std::filesystem::path(dest_dir);
  const std::string name = backup_file_name(platform::file_stamp(app.clock().now()));
  const std::filesystem::path target = std::filesystem::path(dest_dir) / name;
  {
    platform::PendingFile copy(folder, "." + name + ".");
    copy.finish();
    copy_live_database(db, copy.path());
    copy.commit_as(target);
  }

  const std::string today = platform::date_text(app.clock().now());
  db::Connection conn = db::open_app_db(app);
  try {
    db::write_setting(conn, "last_backup", today);
  } catch (const Error&) {
    // The backup itself is complete; the reminder keeps its older date.
  }
  return target;
}

std::int64_t restore_database(const platform::App& app, const std::string& src_path) {
  platform::InputFile source(src_path);
  std::array<std::uint8_t, kSqliteHeader.size()> header{};
  if (source.read(header) != header.size() || header != kSqliteHeader) {
    throw Error("Not a valid backup file");
  }

  const std::filesystem::path db = db::db_path(app);
  platform::PendingFile restored(db.parent_path(), ".receipts-restore-");
  std::int64_t receipts = 0;
  try {
    restored.write(header);
    restored.copy_from(source);
    restored.finish();
    db::Connection conn = db::open_db(restored.path());
    receipts = count_receipts(conn);
  } catch (...) {
    remove_journals(restored.path());
    throw;
  }
  clear_old_journals(db);
  restored.commit_as(db);
  return receipts;
}

}  // namespace quorvi

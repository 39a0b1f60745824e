#include "lib/backup.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "db/database.h"
#include "db/settings.h"
#include "lib/error.h"
#include "platform/files.h"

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
  settle(db);

  const std::filesystem::path folder = dest_dir.empty() ? "." : std::filesystem::path(dest_dir);
  const std::string name = backup_file_name(platform::file_stamp(app.clock().now()));
  const std::filesystem::path target = std::filesystem::path(dest_dir) / name;
  {
    platform::InputFile source(db);
    platform::PendingFile copy(folder, "." + name + ".");
    copy.copy_from(source);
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

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/app.h"

namespace quorvi {

// Copies "receipts.db" to dest_dir / "receipts-backup-" + stamp + ".db" and
// records today under "last_backup". The copy is the engine's online backup
// of the last committed state, taken under a read lock, so neither a journal
// left by a crash nor another instance writing at the same time can tear it;
// it takes its name only once it is complete and on disk, and replaces an
// earlier backup of the same second. Gives the backup's
// full path. Throws quorvi::Error: "No data to back up yet" when there is no
// database file, else the text of the failing file or database operation.
std::filesystem::path backup_database(const platform::App& app, const std::string& dest_dir);

// Replaces "receipts.db" with the SQLite file at src_path and gives its
// number of receipts. The current database stays exactly as it was unless
// every step succeeded: the file's header is checked, its bytes are written
// to a temporary file in the data folder, which is opened (schema, migrations,
// backfill) and counted, and only then renamed over "receipts.db". Throws
// quorvi::Error: "Not a valid backup file" (header), "Backup file has no
// receipt data" (count), else the text of the failing operation.
std::int64_t restore_database(const platform::App& app, const std::string& src_path);

}  // namespace quorvi

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/app.h"

namespace quorvi::files {

// Copies "receipts.db" to dest_dir / "receipts-backup-" + stamp + ".db" and
// records today under "last_backup". The copy is the engine's online backup
// of the last committed state, taken under a read lock, so neither a journal
// left by a crash nor another instance writing at the same time can tear it;
// it takes its name only once it is complete and on disk (until then it has
// none, where the file system allows), and replaces an earlier backup of the
// same second. Gives the backup's full path. Throws quorvi::Error: "No data
// to back up yet" when there is no database file, else the text of the
// failing file or database operation.
std::filesystem::path backup_database(const platform::App& app, const std::string& dest_dir);

// Replaces the ledger with the SQLite file at src_path and gives its number
// of receipts. The file is read by the engine (its write-ahead log included)
// into a private temporary database and proved usable before anything is
// replaced: its header, the engine's integrity check, no triggers, views or
// virtual tables, the migrations, and every row read by the program's own
// readers. Only then is it copied into "receipts.db" through the engine,
// under the locks every other connection respects. Throws quorvi::Error:
// "Not a valid backup file" (not a regular file, wrong header, or refused by
// the checks), else the text of the failing file or database operation; the
// ledger stays as it was on every error.
std::int64_t restore_database(const platform::App& app, const std::string& src_path);

}  // namespace quorvi::files

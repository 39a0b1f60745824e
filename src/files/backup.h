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
// it goes through every check a restore of it would, takes its name only
// once it passed them and is complete and on disk (until then it has none,
// where the file system allows), and replaces an earlier backup of the same
// second. Gives the backup's full path. Throws quorvi::Error: "No data to
// back up yet" when there is no database file; "That file is part of the
// ledger; choose another file" when the backup's name leads to the ledger
// (store::ledger_files); "The ledger is damaged, so no backup was written"
// when a restore would refuse the copy (no file is written, "last_backup"
// keeps its day); else the text of the failing file or database operation.
std::filesystem::path backup_database(const platform::App& app, const std::string& dest_dir);

// Replaces the ledger with the SQLite file at src_path and gives its number
// of receipts. The file is read by the engine (its write-ahead log included)
// into a private temporary database and proved before anything is replaced:
// its header, the engine's integrity check, no triggers, views or virtual
// tables. The ledger to install is then made afresh with the program's own
// statements, and the file's rows of the program's tables are carried into
// it by the names of the program's columns (what an older version lacked
// takes what its migration gives), so none of the file's own definitions
// survive; the program's constraints, the people backfill and the program's
// own readers of every row then have their say, and the next receipt number
// must exist. Only then is it copied into "receipts.db" through the engine,
// under the locks every other connection respects. Throws quorvi::Error:
// "Not a valid backup file" (not a regular file, wrong header, or refused by
// the checks), "Backup file has a receipt number that is too large" (no next
// number could follow it), else the text of the failing file or database
// operation; the ledger stays as it was on every error.
std::int64_t restore_database(const platform::App& app, const std::string& src_path);

}  // namespace quorvi::files

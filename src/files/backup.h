#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/app.h"

namespace quorvi::files {

// Copies "receipts.db" to dest_dir / "receipts-backup-" + stamp + ".db" and
// records today under "last_backup" (a ledger that cannot be written to now
// keeps its older day; the backup still answers). The copy is the engine's
// online backup of the last committed state, taken under a read lock and
// written by the engine straight into a file without a name in dest_dir, so
// neither a journal left by a crash (rolled back, in a private copy where
// the ledger's mount is read-only) nor another instance writing at the same
// time can tear it, and a killed backup leaves nothing; it takes its name
// only once it is whole, passed the engine's quick check and is on disk,
// and replaces an earlier backup of the same second. Gives the backup's full
// path. Throws quorvi::Error: "No data to back up yet" when there is no
// database file; "That file is part of the ledger; choose another file"
// when the backup's name leads to the ledger (store::ledger_files); "The
// ledger is damaged, so no backup was written" when the engine finds the
// ledger damaged, reading it or checking the copy (no file is written,
// "last_backup" keeps its day); else the text of the failing file or
// database operation.
std::filesystem::path backup_database(const platform::App& app, const std::string& dest_dir);

// Replaces the ledger with the SQLite file at src_path and gives its number
// of receipts. The file is only ever read, by the engine (its write-ahead
// log included), and nothing it carries runs: its triggers and views are
// switched off, its own CHECK, default and generated-column expressions are
// never evaluated. A backup whose schema is exactly this version's own is
// checked where it lies (the engine's quick check, the program's rules)
// and copied into the ledger through the engine within one read of it. Any
// other file is rebuilt: the ledger is made afresh with the program's own
// statements in a file without a name in the data folder, the rows of the
// program's tables are carried into it by the names of the program's
// columns after the engine's structural check of those tables (what an
// older version lacked takes what its migration gives; the file's other
// tables are not read), and the program's constraints, the people backfill
// and its rules have their say over what was rebuilt; that ledger is then
// copied in through the engine. Either way the copy goes into
// "receipts.db" under the locks every other connection respects, and a
// copy that fails part-way is rolled back by the engine. A ledger the engine
// finds damaged (it cannot read its header or its pages) is replaced instead
// by renaming the rebuilt file over it while no connection of the engine's
// holds it, its journal, log and shared memory removed first. The rules:
// every value of a type the program's readers read there; a receipt's
// amount a finite number above zero, its payment mode one of the three, its
// date a real day, its name and service not blank; a person's, an
// organisation's and a place's name not blank. Throws quorvi::Error: "Not a
// valid backup file" (not a regular file, wrong header, or refused by the
// checks), else the text of the failing file or database operation; the
// ledger stays as it was on every error.
std::int64_t restore_database(const platform::App& app, const std::string& src_path);

}  // namespace quorvi::files

#pragma once

#include <filesystem>
#include <string>

#include "platform/app.h"
#include "platform/files.h"
#include "store/sqlite.h"

namespace quorvi::store {

// The database file in the application data folder. Creates the folder and
// any missing parents (an existing folder is fine); neither creates nor opens
// the file. Throws quorvi::Error with the file system's text.
std::filesystem::path db_path(const platform::App& app);

// The same path without creating anything: for looking at a ledger that may
// not exist yet.
std::filesystem::path ledger_file(const platform::App& app);

// The database file and the engine's files beside it (its rollback journal,
// write-ahead log and shared memory), which no file the core writes may
// replace or take the name of: a write aimed at one of them is refused with
// "That file is part of the ledger; choose another file". Creates nothing;
// without a data folder there is no ledger, and nothing is protected.
platform::ProtectedFiles ledger_files(const platform::App& app);

// Whether the database holds pages but no receipts table: a file the
// program wrote always has it (it is the first table made), so such a file
// lost its schema and is damaged, not new.
bool holds_pages_without_ledger(Connection& conn);

// The schema batch and the two column migrations: every table the program
// uses with every column it reads, but not yet its indexes. Creates tables
// only in a database without pages or with the receipts table (an older
// version's file); any other is refused with kLedgerDamaged
// (store/health.h) and left as it was.
void ensure_tables(Connection& conn);

// Brings an open database up to date: ensure_tables, the indexes and the
// one-time people backfill.
void bring_up_to_date(Connection& conn);

// What a command does with the ledger it opens: a write is only let into a
// ledger that the engine's check found healthy in this process.
enum class Access { kRead, kWrite };

// Opens the file and brings it up to date. Every opening does this, so a
// file from an older version or a restored file is usable at once. A ledger
// known to be damaged (store/health.h) is not opened: throws quorvi::Error
// with kLedgerDamaged. A ledger not yet judged is checked first for kWrite,
// and for kRead when the opening itself would write into it.
Connection open_db(const std::filesystem::path& path, Access access = Access::kRead);

// db_path, then open_db: how every database command starts.
Connection open_app_db(const platform::App& app, Access access = Access::kRead);

}  // namespace quorvi::store

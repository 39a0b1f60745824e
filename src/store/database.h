#pragma once

#include <filesystem>
#include <string>

#include "platform/app.h"
#include "store/sqlite.h"

namespace quorvi::store {

// The database file in the application data folder. Creates the folder and
// any missing parents (an existing folder is fine); neither creates nor opens
// the file. Throws quorvi::Error with the file system's text.
std::filesystem::path db_path(const platform::App& app);

// Brings an open database up to date: the schema batch, the two column
// migrations and the one-time people backfill.
void bring_up_to_date(Connection& conn);

// Opens the file and brings it up to date. Every opening does this, so a
// file from an older version or a restored file is usable at once.
Connection open_db(const std::filesystem::path& path);

// db_path, then open_db: how every database command starts.
Connection open_app_db(const platform::App& app);

}  // namespace quorvi::store

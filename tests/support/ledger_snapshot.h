#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/json.h"

namespace quorvi::testing {

// What a database file holds, read directly (no migration, no backfill), to
// hold against what the program answered.
struct LedgerSnapshot {
  std::string integrity;                 // PRAGMA integrity_check, rows joined by "\n"
  std::map<std::string, Json> receipts;  // by id, as serialize_receipt writes them
  std::set<std::string> client_ids;
  std::map<std::string, std::string> settings;
};

LedgerSnapshot read_ledger(const std::filesystem::path& db_file);

// Empty when the receipt numbers are exactly RCP-0001 … RCP-N once each;
// otherwise what is wrong with them.
std::string receipt_number_problems(const std::map<std::string, Json>& receipts);

}  // namespace quorvi::testing

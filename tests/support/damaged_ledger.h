#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorvi::testing {

// The ways a ledger file comes to harm on an unlucky disk or in a hostile
// hand.
enum class Damage {
  kTruncated,               // the second half of its pages gone
  kHeaderNoise,             // the file header after its first 16 bytes overwritten
  kZeroedHeader,            // the first 100 bytes zeroed
  kResetSchemaPage,         // page 1's b-tree header made that of an empty page
  kFreeListNamesPageInUse,  // a free-list page naming a page that holds rows
  kMissingWal,              // in WAL mode with every commit in its -wal, the -wal deleted
};

// Every damage with a printable name, for table-driven tests.
const std::vector<std::pair<Damage, std::string>>& all_damages();

// Damages the ledger file `db` (a healthy ledger holding receipts, written by
// the program) in place. No connection may be open on it.
void damage_ledger(const std::filesystem::path& db, Damage damage);

}  // namespace quorvi::testing

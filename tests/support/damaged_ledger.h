#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorvi::testing {

// The ways a ledger file is found damaged: cut short, its header garbled or
// zeroed, the b-tree header of its schema page lost, its free list naming a
// page still in use, and in write-ahead-log mode with its log (holding
// committed transactions) gone.
enum class Damage {
  kTruncated,
  kHeaderNoise,
  kZeroedHeader,
  kResetSchemaPage,
  kFreeListNamesPageInUse,
  kMissingWal
};

// Every damage with a name for the table tests' traces.
const std::vector<std::pair<Damage, std::string>>& all_damages();

// Damages a healthy ledger file in place (no connection may be open to it).
void damage_ledger(const std::filesystem::path& db, Damage damage);

}  // namespace quorvi::testing

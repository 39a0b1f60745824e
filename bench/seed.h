#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace quorvi::bench {

// One database size of the benchmark.
struct SeedSize {
  std::string name;  // "1k", "10k", "50k", "10kp": the folder it is seeded into
  int receipts = 0;
  int people = 0;
  int orgs = 0;
  int places = 0;
};

const std::vector<SeedSize>& seed_sizes();
const SeedSize* find_seed_size(const std::string& name);

// What a seeding wrote, counted back from the file.
struct SeedCounts {
  std::int64_t receipts = 0;
  std::int64_t voided = 0;
  std::int64_t unpaid = 0;
  std::int64_t people = 0;
  std::int64_t orgs = 0;
  std::int64_t places = 0;
};

// The day the seeded ledger ends, and the clock every benchmark runs under:
// 16 December 2026, 11:00 in India. Receipts run from 1 April 2022, so five
// financial years (2022-23 to 2026-27) hold receipts.
platform::LocalTime seed_today();

// Writes a new database file at `path` (an old file there is replaced)
// through the store's own operations: the real opening, save_org,
// save_place and save_client for the directory, create_receipt for every
// receipt under a clock set to its entry time, void_receipt for the voided
// 3 %. The file keeps the schema's own indexes only (the opening adds the
// others). The same `seed` gives the same names, dates and amounts (ids are
// random, as in the program).
SeedCounts seed_database(const std::filesystem::path& path, const SeedSize& size,
                         std::uint64_t seed = 20261216);

// Counts the records of an existing file (without changing it).
SeedCounts count_records(const std::filesystem::path& path);

// Bumped whenever the seeding changes what it writes, so that files seeded
// by an older seeder are written anew.
inline constexpr int kSeedVersion = 3;

}  // namespace quorvi::bench

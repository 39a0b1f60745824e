// Seeds the benchmark databases.
//
//   quorvi-seed DIR [--force] [SIZE...]
//   quorvi-seed --help
//
// writes DIR/SIZE/receipts.db for each SIZE (1k, 10k, 50k, 10kp; all of them
// when none is named). A size whose file was already seeded by this version of
// the seeder is kept unless --force is given. The arguments are all read
// before anything is written: --help (or -h) prints the usage and exits 0, an
// unknown option prints it and exits 2.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench/seed.h"

namespace {

using quorvi::Json;
namespace fs = std::filesystem;

Json counts_json(const quorvi::bench::SeedCounts& c) {
  Json out = Json::object();
  out["receipts"] = c.receipts;
  out["voided"] = c.voided;
  out["unpaid"] = c.unpaid;
  out["people"] = c.people;
  out["orgs"] = c.orgs;
  out["places"] = c.places;
  return out;
}

// The seed-info file beside a seeded database says which seeder wrote it.
bool up_to_date(const fs::path& dir) {
  std::ifstream in(dir / "seed-info.json");
  if (!in || !fs::exists(dir / "receipts.db")) return false;
  try {
    const Json info = Json::parse(in);
    return info.value("version", 0) == quorvi::bench::kSeedVersion;
  } catch (const Json::exception&) {
    return false;
  }
}

constexpr const char* kUsage =
    "usage: quorvi-seed DIR [--force] [1k|10k|50k|10kp ...]\n"
    "\n"
    "Seeds the benchmark databases: DIR/SIZE/receipts.db for each SIZE named,\n"
    "every size when none is. A size already seeded by this version is kept.\n"
    "\n"
    "  --force     seed every named size again\n"
    "  -h, --help  print this and exit\n";

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> root;
  bool force = false;
  std::vector<const quorvi::bench::SeedSize*> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--force") {
      force = true;
    } else if (arg.starts_with("-")) {
      std::cerr << "unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (!root) {
      root = arg;
    } else if (const auto* size = quorvi::bench::find_seed_size(arg)) {
      sizes.push_back(size);
    } else {
      std::cerr << "unknown size " << arg << " (1k, 10k, 50k or 10kp)\n";
      return 2;
    }
  }
  if (!root) {
    std::cerr << kUsage;
    return 2;
  }
  if (sizes.empty()) {
    for (const auto& size : quorvi::bench::seed_sizes()) sizes.push_back(&size);
  }

  try {
    for (const auto* size : sizes) {
      const fs::path dir = *root / size->name;
      if (!force && up_to_date(dir)) {
        std::cout << "seed " << size->name << ": up to date in " << dir.string() << '\n';
        continue;
      }
      fs::create_directories(dir);
      fs::remove(dir / "seed-info.json");
      const auto start = std::chrono::steady_clock::now();
      // Written under another name first, so an interrupted seeding never
      // leaves a half-filled file that looks finished.
      const fs::path partial = dir / "receipts.db.seeding";
      const auto counts = quorvi::bench::seed_database(partial, *size);
      fs::rename(partial, dir / "receipts.db");
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

      Json info = Json::object();
      info["version"] = quorvi::bench::kSeedVersion;
      info["size"] = size->name;
      info["counts"] = counts_json(counts);
      std::ofstream(dir / "seed-info.json") << info.dump(2) << '\n';
      std::printf(
          "seed %s: %lld receipts (%lld void, %lld unpaid), %lld people, %lld orgs, "
          "%lld places in %.1f s\n",
          size->name.c_str(), static_cast<long long>(counts.receipts),
          static_cast<long long>(counts.voided), static_cast<long long>(counts.unpaid),
          static_cast<long long>(counts.people), static_cast<long long>(counts.orgs),
          static_cast<long long>(counts.places), seconds);
    }
  } catch (const std::exception& e) {
    std::cerr << "seeding failed: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

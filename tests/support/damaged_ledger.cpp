#include "support/damaged_ledger.h"

#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorvi::testing {

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::uint32_t get_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
  }
  return value;
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes.at(at + 3 - i) = static_cast<char>(value & 0xff);
    value >>= 8;
  }
}

std::size_t page_size_of(const std::string& bytes) {
  const std::size_t size =
      (static_cast<std::uint8_t>(bytes.at(16)) << 8) | static_cast<std::uint8_t>(bytes.at(17));
  return size == 1 ? 65536 : size;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK) throw std::runtime_error(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// The free list's first trunk becomes a new last page whose one leaf is the
// page before it, which holds rows: the engine hands that page out for the
// next page it needs and writes over what is there.
void name_page_in_use(std::string& bytes) {
  const std::size_t page_size = page_size_of(bytes);
  const std::uint32_t pages = static_cast<std::uint32_t>(bytes.size() / page_size);
  std::string trunk(page_size, '\0');
  put_u32(trunk, 0, get_u32(bytes, 32));  // the old first trunk, if any, follows
  put_u32(trunk, 4, 1);                   // one leaf on this trunk
  put_u32(trunk, 8, pages);               // the page in use
  bytes += trunk;
  put_u32(bytes, 28, pages + 1);               // the file's size in pages
  put_u32(bytes, 32, pages + 1);               // the first trunk
  put_u32(bytes, 36, get_u32(bytes, 36) + 2);  // trunk and leaf counted as free
}

// Rewrites the ledger in WAL mode, every page of it in the -wal (the main
// file keeps only the header page the mode change wrote), and deletes the
// -wal: what a cleaner that takes "-wal" for litter leaves.
void lose_wal(const fs::path& db) {
  const fs::path source = db.string() + ".source";
  fs::rename(db, source);
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  try {
    check(sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr), from);
    check(sqlite3_open_v2(db.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          to);
    check(sqlite3_db_config(to, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), to);
    check(sqlite3_exec(to, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0", nullptr,
                       nullptr, nullptr),
          to);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) check(sqlite3_errcode(to), to);
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errstr(rc));
  } catch (...) {
    sqlite3_close(to);
    sqlite3_close(from);
    throw;
  }
  sqlite3_close(to);
  sqlite3_close(from);
  fs::remove(source);
  if (!fs::exists(db.string() + "-wal")) throw std::runtime_error("no -wal was kept");
  fs::remove(db.string() + "-wal");
  fs::remove(db.string() + "-shm");
}

}  // namespace

const std::vector<std::pair<Damage, std::string>>& all_damages() {
  static const std::vector<std::pair<Damage, std::string>> all = {
      {Damage::kTruncated, "Truncated"},
      {Damage::kHeaderNoise, "HeaderNoise"},
      {Damage::kZeroedHeader, "ZeroedHeader"},
      {Damage::kResetSchemaPage, "ResetSchemaPage"},
      {Damage::kFreeListNamesPageInUse, "FreeListNamesPageInUse"},
      {Damage::kMissingWal, "MissingWal"},
  };
  return all;
}

void damage_ledger(const fs::path& db, Damage damage) {
  if (damage == Damage::kMissingWal) {
    lose_wal(db);
    return;
  }
  std::string bytes = read_all(db);
  if (bytes.size() < 512) throw std::runtime_error("not a ledger: " + db.string());
  const std::size_t page_size = page_size_of(bytes);
  switch (damage) {
    case Damage::kTruncated:
      bytes.resize((bytes.size() / page_size / 2) * page_size);
      break;
    case Damage::kHeaderNoise:
      for (std::size_t i = 16; i < 100; ++i) bytes[i] = static_cast<char>((i * 151 + 89) & 0xff);
      break;
    case Damage::kZeroedHeader:
      for (std::size_t i = 0; i < 100; ++i) bytes[i] = '\0';
      break;
    case Damage::kResetSchemaPage: {
      // A table leaf with no cells and its content area starting at the end
      // of the page: an empty schema over pages that still hold every row.
      const char header[8] = {0x0d,
                              0,
                              0,
                              0,
                              0,
                              static_cast<char>((page_size >> 8) & 0xff),
                              static_cast<char>(page_size & 0xff),
                              0};
      bytes.replace(100, 8, header, 8);
      break;
    }
    case Damage::kFreeListNamesPageInUse:
      name_page_in_use(bytes);
      break;
    case Damage::kMissingWal:
      break;
  }
  write_all(db, bytes);
}

}  // namespace quorvi::testing

#include "support/damaged_ledger.h"

#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace quorvi::testing {

namespace {

namespace fs = std::filesystem;

void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error(std::string(sql) + ": " + text);
  }
}

std::int64_t single_integer(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK ||
      sqlite3_step(st) != SQLITE_ROW) {
    sqlite3_finalize(st);
    throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
  }
  const std::int64_t value = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return value;
}

sqlite3* open(const fs::path& db) {
  sqlite3* raw = nullptr;
  if (sqlite3_open(db.c_str(), &raw) != SQLITE_OK) {
    sqlite3_close(raw);
    throw std::runtime_error("cannot open " + db.string());
  }
  return raw;
}

void overwrite(const fs::path& db, std::uint64_t offset, const std::string& bytes) {
  std::fstream file(db, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + db.string());
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A free list (the pages of a deleted setting) whose leaf entries all name
// the receipts table's root page: every read still works, and the next page
// the engine allocates is one that holds receipts.
void name_page_in_use_in_free_list(const fs::path& db) {
  sqlite3* raw = open(db);
  std::int64_t trunk = 0;
  std::int64_t page_size = 0;
  std::int64_t in_use = 0;
  try {
    exec(raw,
         "INSERT INTO settings (key, value) VALUES ('damage-filler', printf('%.*c', 60000, 'f'));"
         "DELETE FROM settings WHERE key = 'damage-filler';");
    page_size = single_integer(raw, "PRAGMA page_size");
    in_use = single_integer(raw, "SELECT rootpage FROM sqlite_schema WHERE name = 'receipts'");
    if (single_integer(raw, "PRAGMA freelist_count") < 2) throw std::runtime_error("no free list");
  } catch (...) {
    sqlite3_close(raw);
    throw;
  }
  sqlite3_close(raw);
  std::ifstream in(db, std::ios::binary);
  std::string header(100, '\0');
  in.read(header.data(), 100);
  for (int i = 32; i < 36; ++i) trunk = trunk << 8 | static_cast<unsigned char>(header[i]);
  in.seekg((trunk - 1) * page_size + 4);
  std::string count(4, '\0');
  in.read(count.data(), 4);
  std::uint32_t leaves = 0;
  for (char c : count) leaves = leaves << 8 | static_cast<unsigned char>(c);
  in.close();
  std::string entries;
  for (std::uint32_t i = 0; i < leaves; ++i) entries += be32(static_cast<std::uint32_t>(in_use));
  overwrite(db, static_cast<std::uint64_t>((trunk - 1) * page_size + 8), entries);
}

// Switched to a write-ahead log, a committed transaction left only in the
// log (no checkpoint at the close), and the log then lost.
void lose_write_ahead_log(const fs::path& db) {
  sqlite3* raw = open(db);
  try {
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    exec(raw,
         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
         "INSERT INTO settings (key, value) VALUES ('only-in-the-log', 'lost');");
  } catch (...) {
    sqlite3_close(raw);
    throw;
  }
  sqlite3_close(raw);
  if (!fs::exists(db.string() + "-wal") || fs::file_size(db.string() + "-wal") == 0) {
    throw std::runtime_error("nothing in the log");
  }
  fs::remove(db.string() + "-wal");
  fs::remove(db.string() + "-shm");
}

}  // namespace

const std::vector<std::pair<Damage, std::string>>& all_damages() {
  static const std::vector<std::pair<Damage, std::string>> damages = {
      {Damage::kTruncated, "truncated"},
      {Damage::kHeaderNoise, "header noise"},
      {Damage::kZeroedHeader, "zeroed header"},
      {Damage::kResetSchemaPage, "reset schema page"},
      {Damage::kFreeListNamesPageInUse, "free list names a page in use"},
      {Damage::kMissingWal, "missing write-ahead log"},
  };
  return damages;
}

void damage_ledger(const fs::path& db, Damage damage) {
  switch (damage) {
    case Damage::kTruncated:
      fs::resize_file(db, fs::file_size(db) / 2);
      return;
    case Damage::kHeaderNoise: {
      std::string noise(100, '\0');
      std::uint32_t x = 0x9e3779b9;
      for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
      }
      overwrite(db, 0, noise);
      return;
    }
    case Damage::kZeroedHeader:
      overwrite(db, 0, std::string(100, '\0'));
      return;
    case Damage::kResetSchemaPage:
      overwrite(db, 100, std::string(8, '\0'));
      return;
    case Damage::kFreeListNamesPageInUse:
      name_page_in_use_in_free_list(db);
      return;
    case Damage::kMissingWal:
      lose_write_ahead_log(db);
      return;
  }
}

}  // namespace quorvi::testing

#include "store/health.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "base/error.h"
#include "store/database.h"
#include "store/sqlite.h"

namespace quorvi::store {

namespace {

// What a file is at one moment, as far as a verdict on it holds: replaced,
// rewritten or given another log, it has to be judged again.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size,
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

struct LedgerStamp {
  FileStamp file;
  FileStamp wal;

  bool operator==(const LedgerStamp&) const = default;
};

LedgerStamp ledger_stamp(const std::filesystem::path& db) {
  return {stamp_of(db), stamp_of(db.string() + "-wal")};
}

struct Verdict {
  Health health = Health::kUnknown;
  LedgerStamp stamp;
};

// One verdict for each ledger file this process judged. Commands run one at
// a time, but the lock keeps a check from another thread (a tool's, a
// test's) from tearing the table.
struct Verdicts {
  std::mutex lock;
  std::map<std::string, Verdict> by_file;
};

Verdicts& verdicts() {
  static Verdicts all;
  return all;
}

std::string key_of(const std::filesystem::path& db) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(db, ec);
  return (ec ? db : absolute).lexically_normal().string();
}

Health judge(const std::filesystem::path& db) {
  // Nothing written yet, not even by a log: a new ledger.
  const FileStamp file = stamp_of(db);
  if ((!file.exists || file.size == 0) && !stamp_of(db.string() + "-wal").exists) {
    return Health::kHealthy;
  }
  try {
    Connection conn = Connection::open_existing(db.string());
    // The check reads; nothing it does may write into a file under judgement.
    conn.exec("PRAGMA query_only = 1");
    {
      Statement check = conn.prepare("PRAGMA quick_check(1)");
      if (!check.step() || check.optional_text_view(0) != "ok") return Health::kDamaged;
    }
    return holds_pages_without_ledger(conn) ? Health::kDamaged : Health::kHealthy;
  } catch (const Error& e) {
    if (is_damage(e.sqlite_code())) return Health::kDamaged;
    throw;
  }
}

}  // namespace

bool is_damage(int sqlite_code) {
  switch (sqlite_code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return true;
    default:
      // A file shorter than its header says reads short: the file's fault.
      return sqlite_code == SQLITE_IOERR_SHORT_READ;
  }
}

Health check_ledger(const std::filesystem::path& db) {
  const Health health = judge(db);
  // Taken after the check: the engine may have rolled back a journal a
  // crash left, which is recovery, not a change to judge again.
  const LedgerStamp stamp = ledger_stamp(db);
  Verdicts& all = verdicts();
  const std::lock_guard guard(all.lock);
  all.by_file[key_of(db)] = Verdict{health, stamp};
  return health;
}

Health ledger_health(const std::filesystem::path& db) {
  Verdicts& all = verdicts();
  const std::lock_guard guard(all.lock);
  const auto found = all.by_file.find(key_of(db));
  if (found == all.by_file.end()) return Health::kUnknown;
  // A healthy ledger changes with every write of ours and stays healthy; a
  // damaged one is written by nobody here, so a change means somebody put
  // another file in its place.
  if (found->second.health == Health::kDamaged && found->second.stamp != ledger_stamp(db)) {
    all.by_file.erase(found);
    return Health::kUnknown;
  }
  return found->second.health;
}

void forget_ledger_health(const std::filesystem::path& db) {
  Verdicts& all = verdicts();
  const std::lock_guard guard(all.lock);
  all.by_file.erase(key_of(db));
}

bool may_mean_damage(int sqlite_code) {
  switch (sqlite_code & 0xff) {
    case SQLITE_OK:
    case SQLITE_CONSTRAINT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_AUTH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
    case SQLITE_MISUSE:
      return false;
    default:
      return true;
  }
}

}  // namespace quorvi::store

// Ledgers the engine finds damaged, or that another tool changed in ways the
// program's own tables do not mind: a good backup always replaces the first
// kind, and the second is backed up and restored like any other.
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/database.h"
#include "store/sqlite.h"
#include "support/command_fixture.h"
#include "support/damaged_ledger.h"

namespace quorvi::testing {
namespace {

namespace fs = std::filesystem;

std::string quick_check(const fs::path& db) {
  store::Connection conn = store::Connection::open(db.string());
  store::Statement st = conn.prepare("PRAGMA quick_check");
  return st.step() ? st.text(0) : "";
}

std::int64_t count_of(const fs::path& db, const std::string& sql) {
  store::Connection conn = store::Connection::open(db.string());
  store::Statement st = conn.prepare(sql);
  return st.step() ? st.integer(0) : -1;
}

class DamagedLedgerTest : public CommandTest {
 protected:
  fs::path live_db() const { return data_dir() / "receipts.db"; }

  // A ledger of `receipts` receipts and a person, backed up once.
  std::string ledger_with_backup(int receipts) {
    for (int i = 0; i < receipts; ++i) {
      ok("create_receipt", {{"input", receipt_input("Backed Up " + std::to_string(i))}});
      tick();
    }
    ok("set_setting", {{"key", "business_profile"}, {"value", std::string(6000, 'p')}});
    fs::create_directories(backups_);
    return ok("backup_db", {{"destDir", backups_.string()}}).get<std::string>();
  }

  void expect_restored(int receipts) {
    EXPECT_EQ(quick_check(live_db()), "ok");
    EXPECT_EQ(file_names(data_dir()), std::set<std::string>{"receipts.db"});
    const Json listed = ok("list_receipts", {{"query", Json::object()}});
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(receipts));
    EXPECT_EQ(ok("get_setting", {{"key", "business_profile"}}), std::string(6000, 'p'));
    // The restored ledger takes writes again, numbered after the backup's.
    const Json created = ok("create_receipt", {{"input", receipt_input("After")}});
    EXPECT_EQ(created["receipt_number"],
              "RCP-" + std::string(4 - std::to_string(receipts + 1).size(), '0') +
                  std::to_string(receipts + 1));
  }

  fs::path backups_ = dir_.path() / "backups";
};

TEST_F(DamagedLedgerTest, AGoodBackupRestoresOverEveryDamage) {
  for (const auto& [damage, name] : all_damages()) {
    SCOPED_TRACE(name);
    fs::remove_all(data_dir());
    fs::remove_all(backups_);
    const std::string backup = ledger_with_backup(3);
    for (int i = 0; i < 40; ++i) ok("create_receipt", {{"input", receipt_input("Not Backed Up")}});
    damage_ledger(live_db(), damage);

    const commands::Reply reply = call("restore_db", {{"srcPath", backup}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, 3);
    expect_restored(3);
  }
}

// A damaged ledger gives no backup: a file restore would refuse, or one
// holding none of the receipts (a schema lost), would only mislead whoever
// finds it later, and could replace a good backup of the same second.
TEST_F(DamagedLedgerTest, ADamagedLedgerIsNeverBackedUp) {
  for (const auto& [damage, name] : all_damages()) {
    SCOPED_TRACE(name);
    fs::remove_all(data_dir());
    fs::remove_all(backups_);
    ledger_with_backup(3);
    fs::remove_all(backups_);
    fs::create_directories(backups_);
    damage_ledger(live_db(), damage);

    const commands::Reply reply = call("backup_db", {{"destDir", backups_.string()}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "The ledger is damaged, so no backup was written");
    EXPECT_TRUE(file_names(backups_).empty());
  }
}

// The engine copies into a file in write-ahead-log mode only pages of that
// file's own size: a ledger of any page size takes its own backup and one of
// another size.
TEST_F(DamagedLedgerTest, AWriteAheadLogLedgerOfAnyPageSizeIsBackedUpAndRestored) {
  fs::create_directories(backups_);
  const std::string other_size = [&] {
    ledger_with_backup(2);
    return ok("backup_db", {{"destDir", backups_.string()}}).get<std::string>();
  }();
  fs::rename(other_size, dir_.path() / "default-size.db");
  for (const int page_size : {1024, 8192, 65536}) {
    SCOPED_TRACE(page_size);
    fs::remove_all(data_dir());
    fs::create_directories(data_dir());
    {
      // The page size is taken by the first write, the program's tables;
      // a file holding pages but not them would be a damaged ledger.
      store::Connection conn = store::Connection::open(live_db().string());
      conn.exec(("PRAGMA page_size = " + std::to_string(page_size)).c_str());
      store::bring_up_to_date(conn);
      conn.exec("PRAGMA journal_mode = WAL");
    }
    const std::string own = ledger_with_backup(3);
    ASSERT_EQ(count_of(live_db(), "PRAGMA page_size"), page_size);

    EXPECT_EQ(ok("restore_db", {{"srcPath", (dir_.path() / "default-size.db").string()}}), 2);
    EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}}).size(), 2u);
    EXPECT_EQ(ok("restore_db", {{"srcPath", own}}), 3);
    expect_restored(3);
  }
}

// Changes another tool may make that leave the program's tables as they
// were: the engine's check finds nothing, so the ledger is backed up, and
// the backup restores (without the tool's additions).
TEST_F(DamagedLedgerTest, ALedgerAnotherToolTouchedIsBackedUpAndRestored) {
  const struct {
    const char* name;
    const char* before;  // run on the new, empty file
    const char* after;   // run on the ledger the program made
  } cases[] = {
      {"a view added", "", "CREATE VIEW paid_receipts AS SELECT * FROM receipts WHERE paid = 1;"},
      {"a trigger added", "", "CREATE TRIGGER stamp AFTER INSERT ON receipts BEGIN SELECT 1; END;"},
      {"a table of its own with a CHECK", "",
       "CREATE TABLE tool_notes (n TEXT CHECK (length(n) < 100)); "
       "INSERT INTO tool_notes VALUES ('seen');"},
      {"UTF-16 text", "PRAGMA encoding = 'UTF-16le';", ""},
      {"write-ahead log", "", "PRAGMA journal_mode = WAL;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data_dir());
    fs::remove_all(backups_);
    fs::create_directories(data_dir());
    {
      store::Connection conn = store::Connection::open(live_db().string());
      conn.exec(c.before);
    }
    const std::string backup = ledger_with_backup(3);
    {
      store::Connection conn = store::Connection::open(live_db().string());
      conn.exec(c.after);
    }
    const commands::Reply second = call("backup_db", {{"destDir", backups_.string()}});
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(quick_check(second.value.get<std::string>()), "ok");

    const commands::Reply restored = call("restore_db", {{"srcPath", second.value}});
    ASSERT_TRUE(restored.ok) << restored.error;
    EXPECT_EQ(restored.value, 3);
    EXPECT_EQ(count_of(live_db(),
                       "SELECT COUNT(*) FROM sqlite_schema WHERE type IN ('view', 'trigger') "
                       "OR name = 'tool_notes'"),
              0);
    expect_restored(3);
  }
}

// A ledger on a mount that may not be written, with the journal of a
// transaction a crash cut off beside it: the engine cannot roll it back
// there, so the backup rolls it back in a copy of its own, and holds the
// last committed state.
TEST_F(DamagedLedgerTest, AHotJournalOnAReadOnlyMountIsBackedUpAsLastCommitted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
  const fs::path mount_point = dir_.path() / "ro";
  fs::create_directories(mount_point);
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0) {
    GTEST_SKIP() << "mount: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  const platform::App ro_app(mount_point / "data", clock_);
  const fs::path db = mount_point / "data" / "receipts.db";
  auto run = [&](std::string_view name, const Json& args) {
    commands::CallBody body;
    body.object = args;
    return commands::invoke_command(ro_app, name, body);
  };
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(run("create_receipt", {{"input", receipt_input("Committed")}}).ok);
  }
  {
    store::Connection conn = store::Connection::open(db.string());
    conn.exec(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 300) "
        "INSERT INTO settings SELECT 'bulk' || i, hex(randomblob(300)) FROM k;");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_exec(raw,
                 "PRAGMA cache_size = 2; BEGIN; UPDATE receipts SET client_name = 'CRASHED';"
                 "UPDATE settings SET value = hex(randomblob(300));",
                 nullptr, nullptr, nullptr);
    _exit(0);  // no commit, no rollback, no close
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(fs::exists(db.string() + "-journal"));
  ASSERT_EQ(::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const std::string before = read_bytes(db);

  fs::create_directories(backups_);
  const commands::Reply backup = run("backup_db", {{"destDir", backups_.string()}});
  ASSERT_TRUE(backup.ok) << backup.error;

  const fs::path copy = backup.value.get<std::string>();
  EXPECT_EQ(quick_check(copy), "ok");
  EXPECT_EQ(count_of(copy, "SELECT COUNT(*) FROM receipts WHERE client_name = 'Committed'"), 3);
  EXPECT_EQ(file_names(backups_), std::set<std::string>{copy.filename().string()});
  EXPECT_TRUE(read_bytes(db) == before);
  EXPECT_EQ(ok("restore_db", {{"srcPath", copy.string()}}), 3);
}

// Damage the engine's own check finds is the one thing a backup calls
// damaged: no file takes the backup's name.
TEST_F(DamagedLedgerTest, OnlyWhatTheEnginesCheckFindsIsCalledDamaged) {
  for (const auto& [damage, name] : all_damages()) {
    if (damage == Damage::kMissingWal) continue;  // an older state, but a sound one
    SCOPED_TRACE(name);
    fs::remove_all(data_dir());
    fs::remove_all(backups_);
    ledger_with_backup(3);
    for (int i = 0; i < 40; ++i) ok("create_receipt", {{"input", receipt_input("More")}});
    fs::remove_all(backups_);
    fs::create_directories(backups_);
    damage_ledger(live_db(), damage);
    EXPECT_EQ(error("backup_db", {{"destDir", backups_.string()}}),
              "The ledger is damaged, so no backup was written");
    EXPECT_TRUE(fs::is_empty(backups_));
  }
}

}  // namespace
}  // namespace quorvi::testing

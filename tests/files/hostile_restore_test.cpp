// Backup files that the engine opens but the program could not live with:
// damaged pages, SQL that runs by itself, values of the wrong type. Each is
// restored by a real quorvi-invoke (so a restore that never returns fails
// the test instead of hanging it) over a good ledger that must stay byte for
// byte as it was.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>

#include "store/sqlite.h"
#include "support/command_fixture.h"
#include "support/invoke_process.h"

namespace quorvi::testing {
namespace {

namespace fs = std::filesystem;

class HostileRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InvokeProcess p(xdg_);
    for (const char* name : {"Kept One", "Kept Two"}) {
      ASSERT_TRUE(p.call("create_receipt", {{"input", receipt_input(name)}}).contains("ok"));
    }
    ASSERT_TRUE(
        p.call("set_setting", {{"key", "business_profile"}, {"value", "{}"}}).contains("ok"));
    p.finish();
    ledger_ = read_bytes(live_db());
    // The backup every case starts from: a good ledger of its own, with
    // enough receipts that its tables and indexes span many pages.
    store::Connection conn = store::open_db(good_);
    conn.exec(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 300) "
        "INSERT INTO receipts (id, receipt_number, client_name, service_description, "
        "amount, amount_in_words, payment_mode, date, created_at) "
        "SELECT 'g' || i, printf('RCP-%04d', i), 'Person ' || (i % 40), hex(randomblob(60)), "
        "100, 'Rupees One Hundred Only', 'Cash', '2026-11-01', "
        "printf('2026-11-01T10:%02d:%02d+05:30', i / 60, i % 60) FROM k;"
        "INSERT INTO organizations VALUES ('o1', 'Zeta Traders', '', '', '2026-01-01');"
        "INSERT INTO places VALUES ('p1', 'Kochi', 'o1', '', '2026-01-01');");
  }

  fs::path live_db() const { return xdg_ / "com.nalvern.billing" / "receipts.db"; }

  // The answer of restore_db of `file`, or "(no answer)" when none came
  // within 20 s.
  std::string restore(const fs::path& file) {
    InvokeProcess p(xdg_);
    p.send("restore_db", {{"srcPath", file.string()}});
    const std::optional<Json> answer = p.next_answer(std::chrono::seconds(20));
    if (!answer) return "(no answer)";
    p.finish();
    return answer->contains("error") ? (*answer)["error"].get<std::string>()
                                     : "ok " + (*answer)["ok"].dump();
  }

  void expect_ledger_unchanged() {
    EXPECT_TRUE(read_bytes(live_db()) == ledger_) << "the ledger changed";
    EXPECT_EQ(file_names(live_db().parent_path()), std::set<std::string>{"receipts.db"});
  }

  TempDir dir_;
  fs::path xdg_ = dir_.path() / "xdg";
  fs::path good_ = dir_.path() / "good.db";
  std::string ledger_;
};

TEST_F(HostileRestoreTest, TheGoodBackupItselfIsRestored) {
  EXPECT_EQ(restore(good_), "ok 300");
}

// Each case changes a copy of the good backup with the engine, as anybody
// could with the sqlite3 shell.
TEST_F(HostileRestoreTest, FilesTheProgramCannotUseAreRefusedAndTheLedgerStaysAsItWas) {
  const struct {
    const char* name;
    const char* sql;
  } cases[] = {
      {"a trigger that deletes every older receipt at the next create",
       "CREATE TRIGGER wipe AFTER INSERT ON receipts BEGIN "
       "DELETE FROM receipts WHERE id != new.id; END;"},
      {"a trigger that spins when the opening writes a setting",
       "DELETE FROM settings WHERE key = 'clients_backfilled';"
       "CREATE TRIGGER spin AFTER INSERT ON settings BEGIN SELECT max(x) FROM "
       "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;"},
      {"a recursive view in the place of settings",
       "DROP TABLE settings; CREATE VIEW settings(key, value) AS "
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
       "SELECT 'k' || x, 'v' FROM c;"},
      {"a view beside the tables", "CREATE VIEW everything AS SELECT * FROM receipts;"},
      {"a virtual table", "CREATE VIRTUAL TABLE notes USING fts5(body);"},
      {"an amount that is text", "UPDATE receipts SET amount = 'a lot' WHERE id = 'g7';"},
      {"a receipt's name that is a blob",
       "UPDATE receipts SET client_name = X'5065727330' WHERE id = 'g9';"},
      {"a person's name that is a blob",
       "INSERT INTO clients (id, name, created_at) VALUES ('c9', X'00', '2026-01-01');"},
      {"a paid flag that is text", "UPDATE receipts SET paid = 'yes' WHERE id = 'g3';"},
      {"an organisation's name that is a blob", "UPDATE organizations SET name = X'01';"},
      {"a place's notes that are a blob", "UPDATE places SET notes = X'02';"},
      {"a setting that is a blob", "INSERT INTO settings VALUES ('business_profile', X'7B7D');"},
      // Rows the program's own tables would never hold, in tables that let
      // them in: rebuilt as the program's, the ledger cannot take them.
      {"two receipts with one number",
       "CREATE TABLE loose AS SELECT * FROM receipts; DROP TABLE receipts;"
       "ALTER TABLE loose RENAME TO receipts;"
       "UPDATE receipts SET receipt_number = 'RCP-0001' WHERE id = 'g2';"},
      {"two receipts with one id",
       "CREATE TABLE loose AS SELECT * FROM receipts; DROP TABLE receipts;"
       "ALTER TABLE loose RENAME TO receipts; UPDATE receipts SET id = 'g1' WHERE id = 'g2';"},
      {"a status that is neither active nor void",
       "CREATE TABLE loose AS SELECT * FROM receipts; DROP TABLE receipts;"
       "ALTER TABLE loose RENAME TO receipts; UPDATE receipts SET status = 'cancelled';"},
      {"a receipt without a description",
       "CREATE TABLE loose AS SELECT * FROM receipts; DROP TABLE receipts;"
       "ALTER TABLE loose RENAME TO receipts;"
       "UPDATE receipts SET service_description = NULL WHERE id = 'g4';"},
      {"receipts without an amount column",
       "DROP INDEX idx_receipts_fy; DROP INDEX idx_receipts_client_id;"
       "DROP INDEX idx_receipts_name_nocase; ALTER TABLE receipts DROP COLUMN amount;"},
      {"two organisations of one name",
       "CREATE TABLE loose AS SELECT * FROM organizations; DROP TABLE organizations;"
       "ALTER TABLE loose RENAME TO organizations;"
       "INSERT INTO organizations VALUES ('o2', 'Zeta Traders', '', '', '2026-01-02');"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_.path() / "case.db";
    fs::copy_file(good_, file, fs::copy_options::overwrite_existing);
    {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
      char* message = nullptr;
      const int rc = sqlite3_exec(raw, c.sql, nullptr, nullptr, &message);
      const std::string text = message ? message : "";
      sqlite3_free(message);
      sqlite3_close(raw);
      ASSERT_EQ(rc, SQLITE_OK) << text;
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(restore(file), "Not a valid backup file");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    expect_ledger_unchanged();
  }
}

// One damaged page in an index that neither the opening nor the count reads:
// only the engine's integrity check finds it.
TEST_F(HostileRestoreTest, ABackupWithOneDamagedPageIsRefused) {
  std::int64_t page = 0;
  std::int64_t page_size = 0;
  {
    store::Connection conn = store::Connection::open(good_.string());
    store::Statement root =
        conn.prepare("SELECT rootpage FROM sqlite_master WHERE name = 'idx_receipts_name_nocase'");
    ASSERT_TRUE(root.step());
    page = root.integer(0);
    store::Statement size = conn.prepare("PRAGMA page_size");
    ASSERT_TRUE(size.step());
    page_size = size.integer(0);
  }
  {
    std::fstream file(good_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp((page - 1) * page_size + 8);
    file << std::string(64, '\x7f');
  }
  EXPECT_EQ(restore(good_), "Not a valid backup file");
  expect_ledger_unchanged();
}

// A backup in write-ahead-log mode whose last commits live only in its log:
// the restore reads the file as the engine does, log and all.
TEST_F(HostileRestoreTest, AWriteAheadLogCandidateIsReadWithItsLog) {
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* raw = nullptr;
    sqlite3_open(good_.c_str(), &raw);
    sqlite3_exec(raw,
                 "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                 "DELETE FROM receipts WHERE CAST(SUBSTR(id, 2) AS INTEGER) > 5;",
                 nullptr, nullptr, nullptr);
    _exit(0);  // no checkpoint: the delete is only in the log
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GT(fs::file_size(good_.string() + "-wal"), 0u);

  EXPECT_EQ(restore(good_), "ok 5");
  EXPECT_EQ(file_names(live_db().parent_path()), std::set<std::string>{"receipts.db"});
  InvokeProcess p(xdg_);
  EXPECT_EQ(p.call("list_receipts", {{"query", Json::object()}})["ok"].size(), 5u);
}

}  // namespace
}  // namespace quorvi::testing

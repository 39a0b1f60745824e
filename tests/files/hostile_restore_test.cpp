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

// An expression of `column` that takes a tenth of a second and 80 MB for
// every row it is evaluated on; `quote` is how a quote is written where it
// stands (doubled inside an SQL text).
std::string costly(const std::string& column, const std::string& quote = "'") {
  return "length(replace(hex(zeroblob(20000000 + 0 * length(" + column + "))), " + quote + "0" +
         quote + ", " + quote + "00" + quote + ")) > 0";
}

// Each case changes a copy of the good backup with the engine, as anybody
// could with the sqlite3 shell. Nothing the file carries runs: its
// triggers, views and expressions are neither carried nor evaluated, so a
// file whose program tables hold good rows restores whatever else it holds,
// within the bound of a hostile file; rows no version of the program writes
// refuse the file and leave the ledger byte for byte.
TEST_F(HostileRestoreTest, EachFileIsRefusedOrRestoredWithoutRunningAnythingItCarries) {
  constexpr const char* kRefused = "Not a valid backup file";
  constexpr const char* kRestored = "ok 300";
  const std::string loose =
      "CREATE TABLE loose AS SELECT * FROM receipts; DROP TABLE receipts;"
      "ALTER TABLE loose RENAME TO receipts;";
  const struct {
    std::string name;
    std::string sql;
    const char* answer;
  } cases[] = {
      {"a trigger that deletes every older receipt at the next create",
       "CREATE TRIGGER wipe AFTER INSERT ON receipts BEGIN "
       "DELETE FROM receipts WHERE id != new.id; END;",
       kRestored},
      {"a trigger that spins when the opening writes a setting",
       "DELETE FROM settings WHERE key = 'clients_backfilled';"
       "CREATE TRIGGER spin AFTER INSERT ON settings BEGIN SELECT max(x) FROM "
       "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;",
       kRestored},
      {"a recursive view in the place of settings",
       "DROP TABLE settings; CREATE VIEW settings(key, value) AS "
       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
       "SELECT 'k' || x, 'v' FROM c;",
       kRefused},
      {"a view beside the tables", "CREATE VIEW everything AS SELECT * FROM receipts;", kRestored},
      {"a virtual table beside the tables", "CREATE VIRTUAL TABLE notes USING fts5(body);",
       kRestored},
      {"a virtual table in the place of receipts",
       "DROP TABLE receipts; CREATE VIRTUAL TABLE receipts USING fts5(id, receipt_number);",
       kRefused},
      // Expressions of the file's own: the engine's integrity check
      // evaluated every CHECK for every row.
      {"a costly CHECK on a table beside the program's",
       "CREATE TABLE extra (x); WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
       "FROM k LIMIT 40) INSERT INTO extra SELECT i FROM k; PRAGMA writable_schema = ON;"
       "UPDATE sqlite_schema SET sql = 'CREATE TABLE extra (x CHECK (" +
           costly("x", "''") + "))' WHERE name = 'extra';",
       kRestored},
      {"a costly CHECK on the receipts table",
       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
       "'paid INTEGER NOT NULL DEFAULT 1', 'paid INTEGER NOT NULL DEFAULT 1 CHECK (" +
           costly("paid", "''") + ")') WHERE name = 'receipts';",
       kRestored},
      {"a costly generated column in the receipts table",
       "ALTER TABLE receipts ADD COLUMN costly GENERATED ALWAYS AS (" + costly("paid") +
           ") VIRTUAL;",
       kRefused},
      {"an amount that is text", "UPDATE receipts SET amount = 'a lot' WHERE id = 'g7';", kRefused},
      {"an infinite amount", "UPDATE receipts SET amount = 9e999 WHERE id = 'g7';", kRefused},
      {"a negative amount", "UPDATE receipts SET amount = -100 WHERE id = 'g7';", kRefused},
      {"a zero amount", "UPDATE receipts SET amount = 0 WHERE id = 'g7';", kRefused},
      {"a payment mode outside the modes",
       "UPDATE receipts SET payment_mode = 'cash' WHERE id = 'g7';", kRefused},
      {"a date that is no calendar day", "UPDATE receipts SET date = '2025-02-29' WHERE id = 'g7';",
       kRefused},
      {"a date with text after the day",
       "UPDATE receipts SET date = '2026-11-01 10:00' WHERE id = 'g7';", kRefused},
      {"a client name of blanks",
       "UPDATE receipts SET client_name = ' ' || char(160) || char(9) WHERE id = 'g7';", kRefused},
      {"an empty service", "UPDATE receipts SET service_description = '' WHERE id = 'g7';",
       kRefused},
      {"a receipt without an id", loose + "UPDATE receipts SET id = NULL WHERE id = 'g7';",
       kRefused},
      {"a receipt's name that is a blob",
       "UPDATE receipts SET client_name = X'5065727330' WHERE id = 'g9';", kRefused},
      {"a person's name that is a blob",
       "INSERT INTO clients (id, name, created_at) VALUES ('c9', X'00', '2026-01-01');", kRefused},
      {"a person's name of blanks",
       "INSERT INTO clients (id, name, created_at) VALUES ('c9', '   ', '2026-01-01');", kRefused},
      {"a paid flag that is text", "UPDATE receipts SET paid = 'yes' WHERE id = 'g3';", kRefused},
      {"an organisation's name that is a blob", "UPDATE organizations SET name = X'01';", kRefused},
      {"an organisation's empty name", "UPDATE organizations SET name = '';", kRefused},
      {"a place's notes that are a blob", "UPDATE places SET notes = X'02';", kRefused},
      {"a place's name of blanks", "UPDATE places SET name = char(12288);", kRefused},
      {"a setting that is a blob", "INSERT INTO settings VALUES ('business_profile', X'7B7D');",
       kRefused},
      // Rows the program's own tables would never hold, in tables that let
      // them in: rebuilt as the program's, the ledger cannot take them.
      {"two receipts with one number",
       loose + "UPDATE receipts SET receipt_number = 'RCP-0001' WHERE id = 'g2';", kRefused},
      {"two receipts with one id", loose + "UPDATE receipts SET id = 'g1' WHERE id = 'g2';",
       kRefused},
      {"a status that is neither active nor void",
       loose + "UPDATE receipts SET status = 'cancelled';", kRefused},
      {"a receipt without a description",
       loose + "UPDATE receipts SET service_description = NULL WHERE id = 'g4';", kRefused},
      {"receipts without an amount column",
       "DROP INDEX idx_receipts_fy; DROP INDEX idx_receipts_client_id;"
       "DROP INDEX idx_receipts_name_nocase; ALTER TABLE receipts DROP COLUMN amount;",
       kRefused},
      {"two organisations of one name",
       "CREATE TABLE loose AS SELECT * FROM organizations; DROP TABLE organizations;"
       "ALTER TABLE loose RENAME TO organizations;"
       "INSERT INTO organizations VALUES ('o2', 'Zeta Traders', '', '', '2026-01-02');",
       kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_.path() / "case.db";
    fs::copy_file(good_, file, fs::copy_options::overwrite_existing);
    {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
      char* message = nullptr;
      const int rc = sqlite3_exec(raw, c.sql.c_str(), nullptr, nullptr, &message);
      const std::string text = message ? message : "";
      sqlite3_free(message);
      sqlite3_close(raw);
      ASSERT_EQ(rc, SQLITE_OK) << text;
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(restore(file), c.answer);
    // A bound against a hang, far above what a restore of these takes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    if (c.answer == kRefused) {
      expect_ledger_unchanged();
      continue;
    }
    {
      store::Connection conn = store::Connection::open(live_db().string());
      store::Statement foreign = conn.prepare(
          "SELECT COUNT(*) FROM sqlite_schema WHERE type IN ('view', 'trigger') "
          "OR name IN ('extra', 'notes') OR sql LIKE '%zeroblob%'");
      ASSERT_TRUE(foreign.step());
      EXPECT_EQ(foreign.integer(0), 0) << "the file's own definitions were carried";
    }
    InvokeProcess p(xdg_);
    EXPECT_TRUE(p.call("create_receipt", {{"input", receipt_input("After")}}).contains("ok"));
    EXPECT_EQ(p.call("list_receipts", {{"query", Json::object()}})["ok"].size(), 301u);
    p.finish();
    write_bytes(live_db(), ledger_);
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

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "store/sqlite.h"
#include "support/command_fixture.h"

namespace quorvi::testing {

namespace {

namespace fs = std::filesystem;

// A database file of any shape, written with the engine directly.
void make_database(const fs::path& path, const char* sql) {
  store::Connection conn = store::Connection::open(path.string());
  conn.exec(sql);
}

std::int64_t count(const fs::path& db, const std::string& sql) {
  store::Connection conn = store::Connection::open(db.string());
  store::Statement st = conn.prepare(sql);
  EXPECT_TRUE(st.step());
  return st.integer(0);
}

std::string integrity(const fs::path& db) {
  store::Connection conn = store::Connection::open(db.string());
  store::Statement st = conn.prepare("PRAGMA integrity_check");
  EXPECT_TRUE(st.step());
  return st.text(0);
}

// Leaves the file as a process that crashed in the middle of a transaction
// leaves it: pages of the unfinished change already written into the file
// (a tiny page cache makes the engine spill them) and the hot journal that
// undoes them beside it.
void crash_during_rewrite(const fs::path& db) {
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_exec(raw,
                 "PRAGMA cache_size = 2; BEGIN;"
                 "UPDATE receipts SET client_name = 'CRASHED', "
                 "service_description = hex(randomblob(200));",
                 nullptr, nullptr, nullptr);
    _exit(0);  // no commit, no rollback, no close
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(fs::exists(db.string() + "-journal")) << "no journal left behind";
}

class BackupTest : public CommandTest {
 protected:
  BackupTest() { fs::create_directories(backups_); }

  fs::path live_db() const { return data_dir() / "receipts.db"; }

  // 400 receipts with long descriptions, so a rewrite spans many pages.
  void add_bulk_receipts() {
    store::Connection conn = open();
    const std::int64_t before = count(live_db(), "SELECT COUNT(*) FROM receipts");
    conn.exec(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 400) "
        "INSERT INTO receipts (id, receipt_number, client_name, service_description, "
        "amount, amount_in_words, payment_mode, date, created_at) "
        "SELECT 'b' || i, 'RCP-B' || i, 'Bulk ' || i, hex(randomblob(150)), 100, "
        "'Rupees One Hundred Only', 'Cash', '2026-12-01', "
        "'2026-12-01T10:00:00+05:30' FROM k;");
    ASSERT_EQ(count(live_db(), "SELECT COUNT(*) FROM receipts"), before + 400);
  }

  fs::path backups_ = dir_.path() / "backups";
};

TEST_F(BackupTest, WithoutADatabaseFileThereIsNothingToBackUp) {
  EXPECT_EQ(error("backup_db", {{"destDir", backups_.string()}}), "No data to back up yet");
  EXPECT_TRUE(fs::is_empty(backups_));
  EXPECT_FALSE(fs::exists(live_db()));
}

TEST_F(BackupTest, CopiesTheDatabaseUnderItsStampAndRecordsTheDay) {
  ok("create_receipt", {{"input", receipt_input("Rede Zir")}});
  ok("create_receipt", {{"input", receipt_input("Anu Varghese")}});
  clock_.set(local_time(2026, 12, 16, 9, 5, 7));

  const Json answer = ok("backup_db", {{"destDir", backups_.string()}});

  const fs::path expected = backups_ / "receipts-backup-20261216-090507.db";
  EXPECT_EQ(answer, expected.string());
  EXPECT_EQ(file_names(backups_), std::set<std::string>{expected.filename().string()});
  EXPECT_EQ(count(expected, "SELECT COUNT(*) FROM receipts"), 2);
  EXPECT_EQ(integrity(expected), "ok");
  EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), "2026-12-16");
}

TEST_F(BackupTest, FolderWithATrailingSlashIsJoinedOnce) {
  ok("create_receipt", {{"input", receipt_input()}});
  const Json answer = ok("backup_db", {{"destDir", backups_.string() + "/"}});
  EXPECT_EQ(answer, backups_.string() + "/receipts-backup-20261216-100000.db");
}

TEST_F(BackupTest, SecondBackupInTheSameSecondReplacesTheFirst) {
  ok("create_receipt", {{"input", receipt_input("First")}});
  const std::string first = ok("backup_db", {{"destDir", backups_.string()}});
  ok("create_receipt", {{"input", receipt_input("Second")}});
  const std::string second = ok("backup_db", {{"destDir", backups_.string()}});

  EXPECT_EQ(first, second);
  EXPECT_EQ(file_names(backups_).size(), 1u);
  EXPECT_EQ(count(second, "SELECT COUNT(*) FROM receipts"), 2);
}

// A backup killed between linking its copy under a temporary name and
// renaming it over an earlier backup of the same second leaves that name;
// the next backup into the folder removes it, and those of other killed
// backups, unless a living writer holds it. Other hidden files stay.
TEST_F(BackupTest, LeftoversOfKilledBackupsGoWithTheNextBackup) {
  ok("create_receipt", {{"input", receipt_input()}});
  const std::string name = "receipts-backup-20261216-100000.db";
  const fs::path abandoned = backups_ / ".receipts-backup-k1l2e3d4x5.tmp";
  const fs::path older = backups_ / ".receipts-backup-20261215-100000.db.o1l2d3e4r5.tmp";
  const fs::path held = backups_ / ".receipts-backup-h1e2l3d4x5.tmp";
  const fs::path unrelated = backups_ / ".quorvi-u1n2r3e4l5.tmp";
  for (const fs::path& p : {abandoned, older, held, unrelated}) write_bytes(p, "half a copy");
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  ok("backup_db", {{"destDir", backups_.string()}});
  EXPECT_EQ(file_names(backups_),
            (std::set<std::string>{name, held.filename().string(), unrelated.filename().string()}));

  ::close(holder);
  ok("backup_db", {{"destDir", backups_.string()}});
  EXPECT_EQ(file_names(backups_), (std::set<std::string>{name, unrelated.filename().string()}));
}

TEST_F(BackupTest, MissingFolderFailsWithTheFileSystemTextAndKeepsTheLastDate) {
  ok("create_receipt", {{"input", receipt_input()}});
  ok("set_setting", {{"key", "last_backup"}, {"value", "2026-01-01"}});

  EXPECT_EQ(error("backup_db", {{"destDir", (backups_ / "missing").string()}}),
            "No such file or directory");
  EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), "2026-01-01");
  EXPECT_FALSE(fs::exists(backups_ / "missing"));
}

// One page of the ledger overwritten with garbage, in a table that creating
// receipts never reads: creates still succeed, but the copy is what restore
// refuses, so the backup is no success: no file under the backup's name, and
// the day of the last good backup stays.
TEST_F(BackupTest, ADamagedLedgerIsNotBackedUp) {
  ok("set_setting", {{"key", "last_backup"}, {"value", "2026-01-01"}});
  for (int i = 0; i < 3; ++i) {
    ok("save_org", {{"input", {{"name", "Org " + std::to_string(i)}}}});
  }
  const std::int64_t page =
      count(live_db(), "SELECT rootpage FROM sqlite_schema WHERE name = 'organizations'");
  const std::int64_t page_size = count(live_db(), "PRAGMA page_size");
  {
    std::fstream file(live_db(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp((page - 1) * page_size);
    file << std::string(static_cast<std::size_t>(page_size), '\x7f');
  }
  ok("create_receipt", {{"input", receipt_input()}});

  EXPECT_EQ(error("backup_db", {{"destDir", backups_.string()}}),
            "The ledger is damaged, so no backup was written");

  EXPECT_TRUE(fs::is_empty(backups_));
  EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), "2026-01-01");
}

TEST_F(BackupTest, CopyAfterACrashHoldsTheLastCommittedState) {
  add_bulk_receipts();
  crash_during_rewrite(live_db());
  // The file alone is torn: the copy must not be taken from it as it is.
  const fs::path torn = dir_.path() / "torn.db";
  fs::copy_file(live_db(), torn);
  ASSERT_GT(count(torn, "SELECT COUNT(*) FROM receipts WHERE client_name = 'CRASHED'"), 0);

  const std::string backup = ok("backup_db", {{"destDir", backups_.string()}});

  EXPECT_EQ(integrity(backup), "ok");
  EXPECT_EQ(count(backup, "SELECT COUNT(*) FROM receipts WHERE client_name = 'CRASHED'"), 0);
  EXPECT_EQ(count(backup, "SELECT COUNT(*) FROM receipts"), 400);
}

TEST_F(BackupTest, CopyIncludesCommitsStillOnlyInAWriteAheadLog) {
  ok("create_receipt", {{"input", receipt_input("Before The Log")}});
  // A process that switched the file to a write-ahead log, committed, and
  // ended without closing: the commit lives only in the -wal file.
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* raw = nullptr;
    sqlite3_open(live_db().c_str(), &raw);
    sqlite3_exec(raw,
                 "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                 "UPDATE receipts SET client_name = 'Committed In The Log';",
                 nullptr, nullptr, nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GT(fs::file_size(live_db().string() + "-wal"), 0u);

  const std::string backup = ok("backup_db", {{"destDir", backups_.string()}});

  EXPECT_EQ(file_names(backups_), std::set<std::string>{fs::path(backup).filename().string()})
      << "the copy stands alone, with no log beside it";
  EXPECT_EQ(count(backup,
                  "SELECT COUNT(*) FROM receipts WHERE client_name = "
                  "'Committed In The Log'"),
            1);
}

class RestoreTest : public BackupTest {
 protected:
  // The live database holds two receipts; every failed restore must leave
  // them, and nothing but the database file in the data folder.
  void SetUp() override {
    ok("create_receipt", {{"input", receipt_input("Kept One")}});
    tick();
    ok("create_receipt", {{"input", receipt_input("Kept Two")}});
  }

  void expect_live_data_untouched() {
    const Json receipts = ok("list_receipts", {{"query", Json::object()}});
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[0]["client_name"], "Kept Two");
    EXPECT_EQ(receipts[1]["client_name"], "Kept One");
    EXPECT_EQ(file_names(data_dir()), std::set<std::string>{"receipts.db"});
  }

  std::string restore(const fs::path& file) {
    return error("restore_db", {{"srcPath", file.string()}});
  }

  void expect_every_command_taken();

  fs::path fixture_ = dir_.path() / "fixture.db";
};

// After restoring a backup of one receipt (RCP-0007 of Rede Zir, ₹500,
// id "old"): the receipt is there as it was, and creating, a second receipt
// of the same person, voiding, the paid flag, editing, every report and the
// export all succeed.
void RestoreTest::expect_every_command_taken() {
  const Json carried = ok("list_receipts", {{"query", Json::object()}});
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(carried[0]["receipt_number"], "RCP-0007");
  EXPECT_EQ(carried[0]["client_contact"], "98450");
  EXPECT_EQ(carried[0]["amount"], 500);
  EXPECT_EQ(carried[0]["paid"], true);
  ASSERT_TRUE(carried[0]["client_id"].is_string());
  tick();
  const commands::Reply first =
      call("create_receipt", {{"input", receipt_input("Rede Zir", 1500)}});
  ASSERT_TRUE(first.ok) << first.error;
  tick();
  const commands::Reply second =
      call("create_receipt", {{"input", receipt_input("Rede Zir", 2500)}});
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(first.value["receipt_number"], "RCP-0008");
  EXPECT_EQ(second.value["receipt_number"], "RCP-0009");
  EXPECT_EQ(first.value["client_id"], carried[0]["client_id"]);
  EXPECT_EQ(second.value["client_id"], carried[0]["client_id"]);
  ok("void_receipt", {{"id", first.value["id"]}});
  ok("set_receipt_paid", {{"id", "old"}, {"paid", false}});
  Json edit = receipt_input("Rede Zir", 1800);
  edit["id"] = second.value["id"];
  ok("update_receipt", {{"input", edit}});
  EXPECT_EQ(ok("get_stats")["total_count"], 3);
  EXPECT_EQ(ok("get_analytics")["top_clients"][0]["name"], "Rede Zir");
  ok("get_reminders");
  EXPECT_EQ(ok("export_xlsx", {{"path", (dir_.path() / "ledger.xlsx").string()}}), 3);
  EXPECT_EQ(integrity(live_db()), "ok");
}

TEST_F(RestoreTest, RoundTripBringsBackReceiptsAndSettingsOfTheBackup) {
  const std::string id = ok("list_receipts", {{"query", Json::object()}})[0]["id"];
  tick();
  ok("create_receipt", {{"input", receipt_input("Voided Later")}});
  ok("void_receipt", {{"id", ok("list_receipts", {{"query", Json::object()}})[0]["id"]}});
  ok("set_setting", {{"key", "business_profile"}, {"value", "{\"name\":\"Before\"}"}});
  const std::string backup = ok("backup_db", {{"destDir", backups_.string()}});

  tick();
  ok("create_receipt", {{"input", receipt_input("After Backup")}});
  ok("set_receipt_paid", {{"id", id}, {"paid", false}});
  ok("set_setting", {{"key", "business_profile"}, {"value", "{\"name\":\"After\"}"}});

  EXPECT_EQ(ok("restore_db", {{"srcPath", backup}}), 3);

  const Json receipts = ok("list_receipts", {{"query", Json::object()}});
  ASSERT_EQ(receipts.size(), 3u);
  EXPECT_EQ(receipts[0]["client_name"], "Voided Later");
  EXPECT_EQ(receipts[0]["status"], "void");
  EXPECT_EQ(receipts[2]["paid"], true);
  EXPECT_EQ(ok("get_setting", {{"key", "business_profile"}}), "{\"name\":\"Before\"}");
  EXPECT_EQ(file_names(data_dir()), std::set<std::string>{"receipts.db"});
}

TEST_F(RestoreTest, FilesWithoutTheSqliteHeaderAreRefused) {
  const std::string header("SQLite format 3\0", 16);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"15 bytes", header.substr(0, 15)},
      {"text", "Receipt No,Date,Client\nRCP-0001,2026-12-01,Rede Zir\n"},
      {"header without its zero byte", header.substr(0, 15) + "\n" + std::string(100, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(fixture_, c.bytes);
    EXPECT_EQ(restore(fixture_), "Not a valid backup file");
    expect_live_data_untouched();
  }
}

TEST_F(RestoreTest, UnreadableSourceAnswersTheFileSystemText) {
  EXPECT_EQ(restore(dir_.path() / "nope.db"), "No such file or directory");
  EXPECT_EQ(restore(dir_.path()), "Is a directory");
  expect_live_data_untouched();
}

TEST_F(RestoreTest, OlderVersionIsMigratedAndBackfilled) {
  make_database(fixture_,
                "CREATE TABLE receipts (id TEXT PRIMARY KEY, receipt_number TEXT NOT NULL UNIQUE,"
                " client_name TEXT NOT NULL, client_contact TEXT, service_description TEXT NOT "
                "NULL, amount REAL NOT NULL, amount_in_words TEXT NOT NULL, payment_mode TEXT NOT "
                "NULL, date TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'active', created_at TEXT "
                "NOT NULL);"
                "INSERT INTO receipts VALUES ('a', 'RCP-0001', 'Rede Zir', NULL, 'Audit', 500,"
                " 'Rupees Five Hundred Only', 'Cash', '2024-05-01', 'active',"
                " '2024-05-01T10:00:00+05:30');"
                "INSERT INTO receipts VALUES ('b', 'RCP-0002', 'REDE ZIR', '98450', 'GST', 700,"
                " 'Rupees Seven Hundred Only', 'UPI', '2024-06-01', 'void',"
                " '2024-06-01T10:00:00+05:30');");

  EXPECT_EQ(ok("restore_db", {{"srcPath", fixture_.string()}}), 2);

  const Json receipts = ok("list_receipts", {{"query", Json::object()}});
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[0]["paid"], true);
  EXPECT_EQ(receipts[1]["paid"], true);
  EXPECT_FALSE(receipts[0]["client_id"].is_null());
  EXPECT_EQ(receipts[0]["client_id"], receipts[1]["client_id"]);
  EXPECT_EQ(count(live_db(), "SELECT COUNT(*) FROM clients"), 1);
}

// Only the program's own tables are taken over: nothing of the program reads
// another table, and the ledger holds nothing it did not make.
TEST_F(RestoreTest, ForeignDatabaseBecomesAnEmptyLedger) {
  make_database(fixture_, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');");

  EXPECT_EQ(ok("restore_db", {{"srcPath", fixture_.string()}}), 0);

  EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}}), Json::array());
  EXPECT_EQ(count(live_db(), "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'notes'"), 0);
}

// The receipts table of a backup as another program (or an older version)
// may have written it: the columns of ours, with `extra` inside client_name,
// amount or status, or after the table.
struct ReceiptsShape {
  const char* name;
  const char* client_name = "";
  const char* amount = "";
  const char* status = " CHECK (status IN ('active', 'void'))";
  const char* after = "";
  bool older = false;  // without client_id and paid, and without the directory
};

std::string receipts_table(const ReceiptsShape& shape) {
  return std::string(
             "CREATE TABLE receipts (id TEXT PRIMARY KEY, receipt_number TEXT NOT NULL "
             "UNIQUE, client_name TEXT NOT NULL") +
         shape.client_name +
         ", client_contact TEXT, service_description TEXT NOT NULL, amount REAL NOT NULL" +
         shape.amount +
         ", amount_in_words TEXT NOT NULL, payment_mode TEXT NOT NULL, date TEXT NOT NULL, "
         "status TEXT NOT NULL DEFAULT 'active'" +
         shape.status + ", created_at TEXT NOT NULL" +
         (shape.older ? "" : ", client_id TEXT, paid INTEGER NOT NULL DEFAULT 1") + ")" +
         shape.after + ";";
}

// A backup whose tables are not the program's own takes every command after
// the restore that a ledger of the program's own takes: the restored ledger
// is made with the program's statements and only the rows are carried over.
TEST_F(RestoreTest, RestoredLedgerTakesEveryCommandWhateverTheBackupsTableDefinitions) {
  const ReceiptsShape shapes[] = {
      {.name = "a unique client name", .client_name = " UNIQUE"},
      {.name = "a check on the amount", .amount = " CHECK (amount < 1000)"},
      {.name = "a check on the status narrower than ours",
       .status = " CHECK (status IN ('active'))"},
      {.name = "no rowid", .after = " WITHOUT ROWID"},
      {.name = "an older version's, without client_id and paid", .older = true},
  };
  for (const ReceiptsShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    fs::remove(fixture_);
    std::string sql = receipts_table(shape) +
                      "INSERT INTO receipts (id, receipt_number, client_name, client_contact, "
                      "service_description, amount, amount_in_words, payment_mode, date, status, "
                      "created_at) VALUES ('old', 'RCP-0007', 'Rede Zir', '98450', 'Audit', 500, "
                      "'Rupees Five Hundred Only', 'Cash', '2026-11-02', 'active', "
                      "'2026-11-02T10:00:00+05:30');";
    if (shape.older) {
      make_database(fixture_, sql.c_str());
    } else {
      store::Connection conn = store::open_db(fixture_);
      conn.exec(("DROP TABLE receipts;" + sql +
                 "INSERT INTO clients (id, name, created_at) VALUES ('c1', 'Rede Zir', "
                 "'2026-11-01T10:00:00+05:30'); UPDATE receipts SET client_id = 'c1';")
                    .c_str());
    }

    ASSERT_EQ(ok("restore_db", {{"srcPath", fixture_.string()}}), 1);
    expect_every_command_taken();
  }
}

// The numbering's limit, settled once: the program issues every number up
// to the largest 64-bit integer, a restore takes a ledger that holds any of
// them, and only a create past the last is refused, with its own text. The
// whole road: restore near the limit, create the last, backup, restore it.
TEST_F(RestoreTest, TheLastNumberIsIssuedBackedUpAndRestoredAndOnlyTheNextIsRefused) {
  {
    store::Connection conn = store::open_db(fixture_);
    conn.exec(
        "INSERT INTO receipts (id, receipt_number, client_name, service_description, "
        "amount, amount_in_words, payment_mode, date, created_at) VALUES ('far', "
        "'RCP-9223372036854775806', 'Far', 'Audit', 1, 'Rupees One Only', 'Cash', "
        "'2026-01-01', '2026-01-01T10:00:00+05:30')");
  }
  ASSERT_EQ(ok("restore_db", {{"srcPath", fixture_.string()}}), 1);
  EXPECT_EQ(ok("create_receipt", {{"input", receipt_input()}})["receipt_number"],
            "RCP-9223372036854775807");
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input()}}),
            "The ledger's highest receipt number is too large to number another receipt");

  const std::string backup = ok("backup_db", {{"destDir", backups_.string()}});
  EXPECT_EQ(ok("restore_db", {{"srcPath", backup}}), 2);
  EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}})[0]["receipt_number"],
            "RCP-9223372036854775807");
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input()}}),
            "The ledger's highest receipt number is too large to number another receipt");
}

// The ledger itself chosen as the backup, by its own name or another: the
// restore reads it and puts the same ledger back.
TEST_F(RestoreTest, TheLedgerItselfRestoresOntoItself) {
  const fs::path other_name = dir_.path() / "same-ledger.db";
  fs::create_hard_link(live_db(), other_name);
  for (const fs::path& name : {live_db(), other_name}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ok("restore_db", {{"srcPath", name.string()}}), 2);
    expect_live_data_untouched();
  }
}

TEST_F(RestoreTest, FileInWriteAheadLogModeIsRestoredWithoutALogBeside) {
  {
    store::Connection conn = store::open_db(fixture_);
    conn.exec("PRAGMA journal_mode = WAL;");
    conn.exec(
        "INSERT INTO receipts (id, receipt_number, client_name, service_description, "
        "amount, amount_in_words, payment_mode, date, created_at) VALUES ('w', 'RCP-0009', "
        "'Logged', 'B', 1, 'Rupees One Only', 'Cash', '2026-01-01', '2026-01-01T10:00:00Z');");
  }

  EXPECT_EQ(ok("restore_db", {{"srcPath", fixture_.string()}}), 1);

  EXPECT_EQ(file_names(data_dir()), std::set<std::string>{"receipts.db"});
  EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}})[0]["client_name"], "Logged");
}

TEST_F(RestoreTest, DamagedBodyIsRefusedAndKeepsTheOldData) {
  write_bytes(fixture_, std::string("SQLite format 3\0", 16) + std::string(4096, '\x5a'));
  EXPECT_EQ(restore(fixture_), "Not a valid backup file");
  expect_live_data_untouched();
}

TEST_F(RestoreTest, DestroyedReceiptPagesAreRefusedAndKeepTheOldData) {
  // A ledger whose schema and settings read fine but whose receipt pages are
  // destroyed: the opening alone would succeed, the integrity check does not.
  {
    store::Connection conn = store::open_db(fixture_);
    conn.exec(
        "INSERT INTO receipts (id, receipt_number, client_name, service_description, "
        "amount, amount_in_words, payment_mode, date, created_at) VALUES ('x', 'RCP-0001', "
        "'A', 'B', 1, 'Rupees One Only', 'Cash', '2026-01-01', '2026-01-01T10:00:00Z');");
  }
  std::vector<std::int64_t> pages;
  {
    store::Connection conn = store::Connection::open(fixture_.string());
    store::Statement roots =
        conn.prepare("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'receipts'");
    while (roots.step()) pages.push_back(roots.integer(0));
  }
  ASSERT_GE(pages.size(), 2u);
  const std::int64_t page_size = count(fixture_, "PRAGMA page_size");
  {
    std::fstream file(fixture_, std::ios::binary | std::ios::in | std::ios::out);
    for (std::int64_t page : pages) {
      file.seekp((page - 1) * page_size);
      file << std::string(static_cast<std::size_t>(page_size), '\xff');
    }
  }

  EXPECT_EQ(restore(fixture_), "Not a valid backup file");
  expect_live_data_untouched();
}

TEST_F(RestoreTest, JournalOfTheOldDatabaseIsNotReplayedIntoTheRestoredOne) {
  const std::string backup = ok("backup_db", {{"destDir", backups_.string()}});
  add_bulk_receipts();
  crash_during_rewrite(live_db());

  EXPECT_EQ(ok("restore_db", {{"srcPath", backup}}), 2);

  EXPECT_EQ(file_names(data_dir()), std::set<std::string>{"receipts.db"});
  EXPECT_EQ(integrity(live_db()), "ok");
  expect_live_data_untouched();
}

}  // namespace

}  // namespace quorvi::testing

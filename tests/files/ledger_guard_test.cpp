// Every file the core writes, aimed at the open ledger or one of the
// engine's files beside it, by any path that leads there: refused with one
// sentence before the file takes any name, the ledger as it was.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include "base/error.h"
#include "platform/files.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRefusal = "That file is part of the ledger; choose another file";

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// A raw connection of another program on the ledger, closed when dropped.
class OtherConnection {
 public:
  explicit OtherConnection(const fs::path& db) { sqlite3_open(db.c_str(), &db_); }
  ~OtherConnection() { sqlite3_close(db_); }
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;
  void exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
  }

 private:
  sqlite3* db_ = nullptr;
};

class LedgerGuardTest : public CommandTest {
 protected:
  void SetUp() override {
    ok("create_receipt", {{"input", receipt_input("Kept One")}});
    tick();
    ok("create_receipt", {{"input", receipt_input("Kept Two")}});
    fs::create_directories(backups_);
    fs::create_directories(data_dir() / "prints");
    fs::create_directories(elsewhere_);
    // No spooler and no opener: a print that got through would answer their
    // absence instead of the refusal.
    fs::create_directories(dir_.path() / "bin");
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    setenv("PATH", (dir_.path() / "bin").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  fs::path ledger() const { return data_dir() / "receipts.db"; }
  fs::path backup_name() const { return backups_ / "receipts-backup-20261216-100000.db"; }
  fs::path print_name() const { return data_dir() / "prints" / "receipt-20261216-100000.pdf"; }

  // The ways a path reaches `file`: its own path, one through `..`, a
  // symbolic link (dangling when `file` does not exist) and, for a file that
  // exists, a hard link.
  struct Aim {
    std::string name;
    std::function<void(const fs::path& at)> link;  // makes `at` lead to the file
    fs::path path;                                 // the path itself, for a command taking one
  };
  std::vector<Aim> aims_at(const fs::path& file) {
    std::vector<Aim> aims;
    aims.push_back({"its own path", nullptr, file});
    aims.push_back({"a path through ..", nullptr, elsewhere_ / ".." / "data" / file.filename()});
    aims.push_back({"a symbolic link", [file](const fs::path& at) { fs::create_symlink(file, at); },
                    dir_.path() / ("link-" + file.filename().string())});
    if (fs::exists(file)) {
      aims.push_back({"a hard link", [file](const fs::path& at) { fs::create_hard_link(file, at); },
                      dir_.path() / ("hard-" + file.filename().string())});
    }
    return aims;
  }

  // Each file command aimed at `file` every way it can be: export and
  // "Save PDF" by the path they are given, the backup and the print by a
  // link at the name they make. Each is refused and leaves the ledger and
  // every file of the data folder as they were.
  void expect_every_write_refused(const fs::path& file) {
    const std::string before = read_bytes(ledger());
    const std::set<std::string> names = file_names(data_dir());
    const bool existed = fs::exists(file);
    const ino_t inode = existed ? inode_of(file) : 0;
    for (const Aim& aim : aims_at(file)) {
      SCOPED_TRACE(file.filename().string() + " by " + aim.name);
      if (aim.link) aim.link(aim.path);
      EXPECT_EQ(call("export_xlsx", {{"path", aim.path.string()}}).error, kRefusal)
          << "export_xlsx";
      EXPECT_EQ(call("save_pdf", {{"path", aim.path.string()}, {"data", {37, 80, 68, 70}}}).error,
                kRefusal)
          << "save_pdf";
      if (aim.link) {
        fs::remove(aim.path);
        aim.link(backup_name());
        EXPECT_EQ(call("backup_db", {{"destDir", backups_.string()}}).error, kRefusal)
            << "backup_db";
        aim.link(print_name());
        EXPECT_EQ(call("print_pdf", {{"data", {37, 80, 68, 70}}}).error, kRefusal) << "print_pdf";
        fs::remove(backup_name());
        fs::remove(print_name());
      }
      EXPECT_TRUE(read_bytes(ledger()) == before) << "the ledger changed";
      EXPECT_EQ(file_names(data_dir()), names);
      EXPECT_EQ(fs::exists(file), existed);
      if (existed) {
        EXPECT_EQ(inode_of(file), inode) << "the file was replaced";
      }
      EXPECT_TRUE(fs::is_empty(backups_));
      EXPECT_TRUE(fs::is_empty(data_dir() / "prints"));
    }
    EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}}).size(), 2u);
    EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), nullptr);
  }

  fs::path backups_ = dir_.path() / "backups";
  fs::path elsewhere_ = dir_.path() / "elsewhere";
  std::string old_path_;
};

TEST_F(LedgerGuardTest, TheLedgerItselfIsNeverWrittenOver) {
  expect_every_write_refused(ledger());
}

// The engine's journal, log and shared-memory files, when no other program
// has them open: a file of that name would be taken for the ledger's own.
TEST_F(LedgerGuardTest, TheEnginesFilesBesideTheLedgerAreNeverMade) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    expect_every_write_refused(ledger().string() + suffix);
  }
}

// Another program in the middle of a write holds the rollback journal.
TEST_F(LedgerGuardTest, ALiveJournalIsNeverWrittenOver) {
  OtherConnection other(ledger());
  other.exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES ('unfinished', 'write');");
  ASSERT_TRUE(fs::exists(ledger().string() + "-journal"));
  expect_every_write_refused(ledger().string() + "-journal");
  other.exec("ROLLBACK");
}

// Another program that put the ledger into write-ahead-log mode and keeps it
// open holds the log and the shared memory.
TEST_F(LedgerGuardTest, ALiveLogAndSharedMemoryAreNeverWrittenOver) {
  OtherConnection other(ledger());
  other.exec(
      "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
      "SELECT COUNT(*) FROM settings;");
  ASSERT_TRUE(fs::exists(ledger().string() + "-wal"));
  ASSERT_TRUE(fs::exists(ledger().string() + "-shm"));
  for (const char* suffix : {"-wal", "-shm"}) {
    expect_every_write_refused(ledger().string() + suffix);
  }
}

// On a file system that ignores the case of names (a FAT or NTFS drive, a
// case-folded folder) each of these is the ledger or one of the engine's
// files; none of them is made on any file system.
TEST_F(LedgerGuardTest, TheLedgersNamesInAnotherCaseAreNeverMade) {
  for (const char* name : {"RECEIPTS.DB", "Receipts.db", "receipts.db-WAL", "Receipts.DB-Shm",
                           "RECEIPTS.DB-JOURNAL"}) {
    expect_every_write_refused(data_dir() / name);
  }
}

// The guard is kept where a file takes its name, after it was written: a
// folder of the path that became a link to the data folder while the file
// was being written (so the name it is given is now the ledger's) is
// refused there, and nothing takes the name.
TEST_F(LedgerGuardTest, APathThatLeadsToTheLedgerOnlyOnceTheFileIsWrittenIsRefused) {
  const std::string before = read_bytes(ledger());
  for (const char* name : {"receipts.db", "receipts.db-wal"}) {
    SCOPED_TRACE(name);
    const fs::path staging = dir_.path() / "staging";
    fs::create_directories(staging);
    platform::PendingFile pending(staging, ".quorvi-");
    pending.write(std::vector<std::uint8_t>{37, 80});
    fs::rename(staging, dir_.path() / "staging-before");
    fs::create_directory_symlink(data_dir(), staging);
    try {
      pending.commit_as(staging / name, store::ledger_files(app_));
      ADD_FAILURE() << "committed onto the ledger";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), kRefusal);
    }
    fs::remove(staging);
    fs::remove_all(dir_.path() / "staging-before");
    EXPECT_TRUE(read_bytes(ledger()) == before) << "the ledger changed";
    EXPECT_FALSE(fs::exists(ledger().string() + "-wal"));
  }
}

// A name beside the ledger that is none of the engine's, and a copy of the
// ledger elsewhere, are ordinary files.
TEST_F(LedgerGuardTest, OtherFilesBesideAndCopiesOfTheLedgerAreWritten) {
  const fs::path beside = data_dir() / "receipts.db.xlsx";
  EXPECT_EQ(ok("export_xlsx", {{"path", beside.string()}}), 2);
  const fs::path copy = dir_.path() / "copy-of-receipts.db";
  fs::copy_file(ledger(), copy);
  EXPECT_EQ(ok("save_pdf", {{"path", copy.string()}, {"data", {37, 80}}}), nullptr);
  EXPECT_EQ(read_bytes(copy), "%P");
  EXPECT_EQ(ok("backup_db", {{"destDir", data_dir().string()}}),
            (data_dir() / "receipts-backup-20261216-100000.db").string());
  EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}}).size(), 2u);
}

}  // namespace
}  // namespace quorvi::testing

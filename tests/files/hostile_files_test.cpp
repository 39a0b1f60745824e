// Files made to break the file commands: crafted images, and (below) full
// and unwritable destinations.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "store/sqlite.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A backup holds every page of the ledger as it is; the engine's copy only
// counts on in the header: the change counter, the schema cookie and the
// version-valid-for number.
bool same_database(std::string copy, std::string original) {
  for (std::string* bytes : {&copy, &original}) {
    for (const std::size_t counter : {24u, 40u, 92u}) {
      if (bytes->size() >= counter + 4) bytes->replace(counter, 4, 4, '\0');
    }
  }
  return copy == original;
}

std::set<std::string> file_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class HostileImageTest : public CommandTest {};

// A JPEG whose Huffman table claims more codes (here 16 × 32 = 512) than a
// table holds (256): the decoder as shipped wrote past its tables. Under the
// sanitizer build the overrun itself fails the test.
TEST_F(HostileImageTest, JpegHuffmanTableWithTooManyCodesIsRefused) {
  std::string jpeg = "\xFF\xD8";  // start of image
  jpeg += "\xFF\xC4";             // Huffman table segment
  const int length = 2 + 1 + 16 + 512;
  jpeg += static_cast<char>(length >> 8);
  jpeg += static_cast<char>(length & 0xFF);
  jpeg += '\0';                      // DC table 0
  jpeg += std::string(16, '\x20');   // 32 codes of every length
  jpeg += std::string(512, '\x01');  // their symbols
  jpeg += "\xFF\xD9";
  const fs::path path = dir_.path() / "signature.jpg";
  write_bytes(path, jpeg);
  EXPECT_EQ(error("process_signature_image", {{"path", path.string()}}),
            "Could not read that image");
}

// A ledger larger than any free space the cases below leave: a business
// profile with a scanned signature is this big in real use. Each failing
// command must answer an error text and leave the ledger, "last_backup" and
// the destination as they were: in particular no half-written backup that
// could later pass for a good one.
class LedgerOnDiskTest : public CommandTest {
 protected:
  void SetUp() override {
    ok("create_receipt", {{"input", receipt_input("Rede Zir")}});
    ok("create_receipt", {{"input", receipt_input("Anaya Kulkarni", 2500)}});
    ok("set_setting", {{"key", "business_profile"}, {"value", std::string(96 * 1024, 'x')}});
    ok("set_setting", {{"key", "last_backup"}, {"value", "2026-01-01"}});
    ledger_ = read_bytes(live_db());
  }

  Json ok_on(const platform::App& app, std::string_view name, const Json& args = Json::object()) {
    CallBody body;
    body.object = args;
    Reply reply = invoke_command(app, name, body);
    EXPECT_TRUE(reply.ok) << name << ": " << reply.error;
    return reply_json(reply);
  }

  fs::path live_db() const { return data_dir() / "receipts.db"; }

  // The ledger is untouched, byte for byte, and still says the old day.
  void expect_ledger_unchanged() {
    EXPECT_TRUE(read_bytes(live_db()) == ledger_) << "the database file changed";
    EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), "2026-01-01");
    ledger_ = read_bytes(live_db());  // the read above may not change it either
  }

  std::string ledger_;
};

// A small file system of its own (tmpfs, mounted when the test runs as root)
// that fills up, and a read-only one.
class FullDiskTest : public LedgerOnDiskTest {
 protected:
  static constexpr std::size_t kSmallBytes = 512 * 1024;

  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "full-disk cases need root to mount a small tmpfs; skipped";
    }
    small_ = dir_.path() / "small";
    read_only_ = dir_.path() / "read-only";
    if (const std::string why =
            mount_tmpfs(small_, "size=512k", 0) + mount_tmpfs(read_only_, "size=64k", MS_RDONLY);
        !why.empty()) {
      GTEST_SKIP() << "full-disk cases skipped: " << why;
    }
    LedgerOnDiskTest::SetUp();
  }

  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }

  // Empty when mounted, else why not (a container may forbid mounting).
  std::string mount_tmpfs(const fs::path& at, const char* options, unsigned long flags) {
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | flags, options) != 0) {
      return "mount tmpfs on " + at.string() + ": " + std::strerror(errno) + "; ";
    }
    mounts_.push_back(at);
    return {};
  }

  // Leaves exactly `free_bytes` (rounded down to whole pages) of `small_`
  // free, by a filler file.
  void leave_free(std::size_t free_bytes) {
    const fs::path filler = small_ / ".filler";
    fs::remove(filler);
    write_bytes(filler, std::string(kSmallBytes - free_bytes, '\0'));
  }

  fs::path small_;
  fs::path read_only_;
  std::vector<fs::path> mounts_;
};

// The copy runs out of room at every point of the file in turn: each time
// the answer is the file system's text and nothing is left under a name of
// its own; once there is room, the copy is whole and the day is recorded.
TEST_F(FullDiskTest, BackupThatRunsOutOfRoomAnywhereLeavesNoFileAndKeepsTheLastDay) {
  int failures = 0;
  for (std::size_t free = 0;; free += 16 * 1024) {
    ASSERT_LT(free, kSmallBytes) << "the backup never fitted";
    leave_free(free);
    const Reply reply = call("backup_db", {{"destDir", small_.string()}});
    if (reply.ok) {
      const fs::path backup = reply.value.get<std::string>();
      EXPECT_TRUE(same_database(read_bytes(backup), ledger_)) << "the backup is not a whole copy";
      EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), "2026-12-16");
      break;
    }
    ++failures;
    EXPECT_EQ(reply.error, "No space left on device") << free << " bytes free";
    EXPECT_EQ(file_names(small_), std::set<std::string>{".filler"}) << free << " bytes free";
    expect_ledger_unchanged();
  }
  EXPECT_GE(failures, 5) << "the cases did not fill the disk at several points";
}

TEST_F(FullDiskTest, ExportAndPdfIntoAFullDiskAnswerTheErrorAndKeepTheLedger) {
  leave_free(4096);
  const fs::path pdf = small_ / "receipt.pdf";
  EXPECT_EQ(error("save_pdf", {{"path", pdf.string()}, {"data", std::vector<int>(64 * 1024, 37)}}),
            "No space left on device");
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(file_names(small_), std::set<std::string>{".filler"});

  leave_free(0);
  EXPECT_NE(call("export_xlsx", {{"path", (small_ / "ledger.xlsx").string()}}).error, "");
  expect_ledger_unchanged();
}

// A folder nobody may write to: a read-only mount when the test runs as root
// (whom permission bits do not stop), else a folder without write permission.
class UnwritableFolderTest : public LedgerOnDiskTest {
 protected:
  void SetUp() override {
    folder_ = dir_.path() / "unwritable";
    fs::create_directories(folder_);
    if (::geteuid() == 0) {
      if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs: " << std::strerror(errno);
      }
      mounted_ = true;
      expected_ = "Read-only file system";
    } else {
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      expected_ = "Permission denied";
    }
    LedgerOnDiskTest::SetUp();
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  fs::path folder_;
  bool mounted_ = false;
  std::string expected_;
};

TEST_F(UnwritableFolderTest, BackupExportAndPdfAnswerTheErrorAndChangeNothing) {
  const std::string folder = folder_.string();
  EXPECT_EQ(error("backup_db", {{"destDir", folder}}), expected_);
  EXPECT_EQ(error("save_pdf", {{"path", folder + "/r.pdf"}, {"data", {37, 80, 68, 70}}}),
            expected_);
  EXPECT_NE(call("export_xlsx", {{"path", folder + "/ledger.xlsx"}}).error, "");
  EXPECT_TRUE(fs::is_empty(folder_));
  expect_ledger_unchanged();
}

// A restore whose data folder runs out of room at any point (writing the
// copy, or opening it, which writes a journal) keeps the old database
// exactly as it was and leaves no temporary file beside it; so does a data
// folder that cannot be written at all.
TEST_F(FullDiskTest, RestoreIntoAFullOrReadOnlyDataFolderKeepsTheOldDatabase) {
  // A backup from before the directory existed: opening it writes (the
  // people backfill), so the disk can also fill while the restored file is
  // being brought up to date.
  const fs::path backup = dir_.path() / "backup.db";
  write_bytes(backup, ledger_);
  {
    db::Connection conn = db::Connection::open(backup.string());
    conn.exec(
        "DELETE FROM clients; UPDATE receipts SET client_id = NULL;"
        "DELETE FROM settings WHERE key = 'clients_backfilled';");
  }

  // A second ledger whose data folder is the small file system.
  platform::App small_app(small_ / "data", clock_);
  CallBody create;
  create.object = {{"input", receipt_input("Meher & Sons")}};
  ASSERT_TRUE(invoke_command(small_app, "create_receipt", create).ok);
  const fs::path small_db = small_ / "data" / "receipts.db";
  const std::string before = read_bytes(small_db);
  const std::set<std::string> only_the_db = {"receipts.db"};

  CallBody restore;
  restore.object = {{"srcPath", backup.string()}};
  int failures = 0;
  std::map<std::string, int> seen;
  for (std::size_t free = 0;; free += 4096) {
    ASSERT_LT(free, kSmallBytes - before.size()) << "the restore never fitted";
    leave_free(free);
    const Reply reply = invoke_command(small_app, "restore_db", restore);
    if (reply.ok) {
      EXPECT_EQ(reply.value, 2);
      EXPECT_EQ(ok_on(small_app, "list_clients").size(), 2u) << "the backfill did not run";
      break;
    }
    ++failures;
    ++seen[reply.error];
    EXPECT_TRUE(reply.error == "No space left on device" ||
                reply.error == "database or disk is full")
        << reply.error << " with " << free << " bytes free";
    EXPECT_TRUE(read_bytes(small_db) == before) << "the old database changed";
    EXPECT_EQ(file_names(small_ / "data"), only_the_db) << free << " bytes free";
  }
  EXPECT_GE(failures, 5) << "the cases did not fill the disk at several points";
  for (const auto& [text, times] : seen)
    std::printf("restore on a full disk: %d x %s\n", times, text.c_str());

  write_bytes(small_db, before);
  fs::remove(small_ / ".filler");
  ASSERT_EQ(::mount(nullptr, small_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  EXPECT_EQ(invoke_command(small_app, "restore_db", restore).error, "Read-only file system");
  EXPECT_TRUE(read_bytes(small_db) == before) << "the old database changed";
  EXPECT_EQ(file_names(small_ / "data"), only_the_db);
}

}  // namespace
}  // namespace quorvi::testing

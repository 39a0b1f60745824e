/*
 * Implements the test support helpers. TempDir creates a unique folder and removes it on
 * destruction, and the file helpers read, write and list files. local_time builds clock values.
 * CommandTest owns a TempDir, a fixed clock and an App whose data folder is "data" inside the
 * temporary folder. The members are built in declaration order, dir_, then clock_, then app_, so
 * the App receives a path and clock that already exist. call sends commands through the real
 * dispatch and returns each reply as JSON.
 */
#include "support/command_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quorvi::testing {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
  std::string pattern = (base / "quorvi-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the folder. A failure throws, so no test runs
  // without its own folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are restored on the folder itself before removal, so a test that made it
  // read-only is still cleaned up. Errors go into ec so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable or missing file yields an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> file_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::filesystem::path fast_temp_base() {
  const std::filesystem::path shm = "/dev/shm";
  // Needs both write and search permission on /dev/shm. Otherwise the system temporary folder is
  // used.
  if (::access(shm.c_str(), W_OK | X_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

platform::LocalTime local_time(int year, int month, int day, int hour, int minute, int second,
                               std::int64_t nanosecond, int offset) {
  platform::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.nanosecond = nanosecond;
  t.utc_offset_seconds = offset;
  return t;
}

CommandTest::CommandTest()
    : clock_(local_time(2026, 12, 16, 10, 0, 0, 0)), app_(dir_.path() / "data", clock_) {}

void CommandTest::tick() {
  platform::LocalTime t = clock_.now();
  t.nanosecond += 1'000'000;
  // Worked example: a nanosecond value of 999,500,000 becomes 500,000 with one second added. The
  // carry goes into seconds only.
  if (t.nanosecond >= 1'000'000'000) {
    t.nanosecond -= 1'000'000'000;
    t.second += 1;
  }
  clock_.set(t);
}

commands::Reply CommandTest::call(std::string_view name, const Json& args) {
  commands::CallBody body;
  body.object = args;
  commands::Reply reply = commands::invoke_command(app_, name, body);
  // Answers written as text are read back, so tests see every answer the same
  // way; a text that is not JSON fails the parse here.
  reply.value = commands::reply_json(reply);
  return reply;
}

Json CommandTest::ok(std::string_view name, const Json& args) {
  commands::Reply reply = call(name, args);
  // EXPECT rather than ASSERT lets the test continue, so the reply value is returned even after a
  // failure.
  EXPECT_TRUE(reply.ok) << name << " failed: " << reply.error;
  return reply.value;
}

std::string CommandTest::error(std::string_view name, const Json& args) {
  commands::Reply reply = call(name, args);
  EXPECT_FALSE(reply.ok) << name << " succeeded: " << reply.value.dump();
  return reply.error;
}

Json receipt_input(const std::string& name, double amount, const std::string& date) {
  return Json{{"client_name", name},
              {"client_contact", "98450 12345"},
              {"service_description", "ITR filing FY 2025-26"},
              {"amount", amount},
              {"payment_mode", "UPI"},
              {"date", date}};
}

}  // namespace quorvi::testing

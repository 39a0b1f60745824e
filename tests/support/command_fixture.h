#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "commands/dispatch.h"
#include "platform/clock.h"
#include "store/database.h"

namespace quorvi::testing {

// A fresh, empty folder removed again when the test ends.
class TempDir {
 public:
  TempDir();
  // Below `base` instead of the system's temporary folder.
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A whole file's bytes ("" when it cannot be read), and a file made of them.
std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);
// The names of what a folder holds.
std::set<std::string> file_names(const std::filesystem::path& folder);

// A memory-backed folder (/dev/shm) when the machine has one, else the
// temporary folder: tests that run thousands of commits need no disk syncs to
// exercise the same engine paths.
std::filesystem::path fast_temp_base();

platform::LocalTime local_time(int year, int month, int day, int hour = 10, int minute = 0,
                               int second = 0, std::int64_t nanosecond = 0, int offset = 19800);

// Commands through the real dispatch, on a data folder of the test's own and
// a clock the test sets.
class CommandTest : public ::testing::Test {
 protected:
  CommandTest();

  commands::Reply call(std::string_view name, const Json& args = Json::object());
  // The answer of a command that must succeed (fails the test otherwise).
  Json ok(std::string_view name, const Json& args = Json::object());
  // The error text of a command that must fail (fails the test otherwise).
  std::string error(std::string_view name, const Json& args = Json::object());

  // A direct connection to the same database, for arranging and checking.
  store::Connection open() { return store::open_app_db(app_); }
  std::filesystem::path data_dir() const { return dir_.path() / "data"; }
  // Advances the clock by one millisecond, so consecutive records differ.
  void tick();

  TempDir dir_;
  platform::FixedClock clock_;
  platform::App app_;
};

// A receipt input with sensible values; tests override single fields.
Json receipt_input(const std::string& name = "Rede Zir", double amount = 1500,
                   const std::string& date = "2026-12-01");

}  // namespace quorvi::testing

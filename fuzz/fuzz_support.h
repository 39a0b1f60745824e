#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvi::fuzz {

// The fuzzers' own folder (memory-backed when the machine has /dev/shm):
// `data()` is the application data folder of the commands under test, and
// `files()` is the only place where a fuzzed path may point.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& data() const { return data_; }
  const std::filesystem::path& files() const { return files_; }
  // A fuzzed path turned into a name inside files(): separators become "_"
  // and a prefix keeps "." and ".." from naming a folder; the empty text
  // names files() itself, so folder arguments can succeed.
  std::filesystem::path confine(std::string_view fuzzed) const;
  // Back to an empty data folder and files folder, so a long run keeps
  // reaching first openings and does not slow down on a growing database.
  void reset();

 private:
  std::filesystem::path root_;
  std::filesystem::path data_;
  std::filesystem::path files_;
};

// A broken promise of the program: printed and turned into a crash, which
// libFuzzer keeps as a reproducer.
void require(bool holds, std::string_view what, std::string_view detail = {});

}  // namespace quorvi::fuzz

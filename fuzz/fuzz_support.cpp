/*
 * Gives each Scratch a unique folder of its own, on /dev/shm when that is writable, and removes it
 * on destruction. confine maps fuzzed text to names inside files_, and require aborts when a check
 * fails.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quorvi::fuzz {

Scratch::Scratch() {
  const std::filesystem::path base = ::access("/dev/shm", W_OK | X_OK) == 0
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "quorvi-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so the pattern string becomes the created folder's
  // path; without it nothing can run, hence the abort.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  root_ = pattern;
  data_ = root_ / "data";
  files_ = root_ / "files";
  reset();
}

Scratch::~Scratch() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path Scratch::confine(std::string_view fuzzed) const {
  if (fuzzed.empty()) return files_;
  std::string name = "f";
  // Every name starts with "f", so ".." becomes "f.." and "a/b" becomes "fa_b".
  for (char c : fuzzed) name += (c == '/' || c == '\0') ? '_' : c;
  // Longer names only reach the file system's own length error.
  if (name.size() > 200) name.resize(200);
  return files_ / name;
}

void Scratch::reset() {
  std::error_code ec;
  std::filesystem::remove_all(data_, ec);
  std::filesystem::remove_all(files_, ec);
  std::filesystem::create_directories(files_);
}

void require(bool holds, std::string_view what, std::string_view detail) {
  if (holds) return;
  std::fprintf(stderr, "broken: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace quorvi::fuzz

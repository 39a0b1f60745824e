#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvi::platform {

// The file system's display text for an OS error number ("No such file or
// directory"). Every file failure of the core reports this text unchanged.
std::string os_error_text(int error_number);

// Whether the file's metadata can be read (the file exists and is reachable).
bool file_exists(const std::filesystem::path& path);

// The size recorded in the file's metadata, without reading it. Throws
// quorvi::Error with the file system's text.
std::uint64_t file_size(const std::filesystem::path& path);

// Reads the whole file into memory. Throws quorvi::Error with the file
// system's text.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// A file read from its start, for copying without holding it in memory.
class InputFile {
 public:
  // Throws quorvi::Error with the file system's text.
  explicit InputFile(const std::filesystem::path& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to `buffer.size()` bytes, fewer only at the end of the file.
  std::size_t read(std::span<std::uint8_t> buffer);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A new file that only takes its final name once it is complete and on disk,
// so a failure at any point never leaves a half-written file under that name
// and never touches a file that already has it. It is created under a unique
// temporary name in the folder of its final name; dropping it without
// commit_as() removes it again.
class PendingFile {
 public:
  // Creates the temporary file in `folder`, its name starting with `prefix`.
  // Throws quorvi::Error with the file system's text.
  PendingFile(const std::filesystem::path& folder, std::string_view prefix);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  const std::filesystem::path& path() const { return path_; }

  // Gives the file these permission bits instead of those of a new file.
  void set_mode(unsigned mode);
  void write(std::span<const std::uint8_t> bytes);
  // Appends everything that is left to read of `source`.
  void copy_from(InputFile& source);
  // Flushes the content to the disk and closes the file; it keeps its
  // temporary name. Needed before the file is opened by anybody else.
  void finish();
  // Flushes the content to the disk (again, when it was changed after
  // finish()), then renames the file over `target` (same folder)
  // and flushes the folder, so the new name survives a power cut.
  void commit_as(const std::filesystem::path& target);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

// The path a symbolic link finally points to (the path itself when it is no
// link), followed as far as the links exist. Throws quorvi::Error with the
// file system's text.
std::filesystem::path final_link_target(const std::filesystem::path& path);

// Writes the whole of `bytes` to `path`, replacing a file of that name only
// once the new content is complete (a PendingFile in the same folder), with
// the permissions of the file it replaces. A symbolic link at `path` is kept
// and the file it points to is written. The folder must exist.
void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Flushes a folder's entries (a rename or an unlink inside it) to the disk.
void sync_folder(const std::filesystem::path& folder);

}  // namespace quorvi::platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvi::platform {

// The file system's display text for an OS error number ("No such file or
// directory"). Every file failure of the core reports this text unchanged.
std::string os_error_text(int error_number);

// A file name from a command's text must hold no NUL: the system would cut
// the name short there and use another file. Throws quorvi::Error "File
// names cannot hold a NUL character".
void check_file_name(std::string_view text);

// Writes the whole of `bytes` to the open file `fd`, going on after short
// writes and interruptions. Throws quorvi::Error with the file system's text.
void write_all(int fd, std::span<const std::uint8_t> bytes);

// Whether the file's metadata can be read (the file exists and is reachable).
bool file_exists(const std::filesystem::path& path);

// The size recorded in the file's metadata, without reading it. Throws
// quorvi::Error with the file system's text.
std::uint64_t file_size(const std::filesystem::path& path);

// Reads the whole file into memory. Throws quorvi::Error with the file
// system's text.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// A regular file read from its start, for copying without holding it in
// memory. Opening never waits: a FIFO or a device is refused before a byte
// is read.
class InputFile {
 public:
  // Throws quorvi::Error with the file system's text ("Is a directory" for
  // a folder), or `not_regular` for anything else that is no regular file.
  explicit InputFile(const std::filesystem::path& path,
                     std::string_view not_regular = kNotARegularFile);
  static constexpr std::string_view kNotARegularFile = "Not a regular file";
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to `buffer.size()` bytes, fewer only at the end of the file.
  std::size_t read(std::span<std::uint8_t> buffer);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

class ProtectedFiles;

// A new file that only takes its final name once it is complete and on disk,
// so a failure at any point never leaves a half-written file under that name
// and never touches a file that already has it. Where the file system can,
// the file has no name at all until commit_as() links it in (O_TMPFILE), so
// a process killed while writing it leaves nothing behind; elsewhere it is
// created under a unique temporary name in the folder of its final name.
// Dropping it without commit_as() removes it again.
class PendingFile {
 public:
  // Creates the file in `folder`; a temporary name starts with `prefix`.
  // Throws quorvi::Error with the file system's text.
  PendingFile(const std::filesystem::path& folder, std::string_view prefix);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // A name by which another writer (a library that only takes paths) can
  // open this same file while it is pending.
  const std::filesystem::path& path() const { return path_; }
  // The folder it takes its name in.
  const std::filesystem::path& folder() const { return folder_; }

  // Gives the file these permission bits instead of those of a new file.
  void set_mode(unsigned mode);
  void write(std::span<const std::uint8_t> bytes);
  // Appends everything that is left to read of `source`.
  void copy_from(InputFile& source);
  // Flushes the content to the disk (also what was written through path()),
  // then puts the file in place of `target` (same folder) and flushes the
  // folder, so the new name survives a power cut. Just before the name is
  // given, `keep` is checked (ProtectedFiles::check) and so is what stands
  // at `target` (check_replaceable): every file the core writes takes its
  // name here, so this is where no file of the ledger is ever replaced or
  // made, however the path leads there and whatever changed while the file
  // was written.
  void commit_as(const std::filesystem::path& target, const ProtectedFiles& keep);

 private:
  std::filesystem::path folder_;
  std::string prefix_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool unnamed_ = false;  // O_TMPFILE: no name until commit_as()
  bool committed_ = false;
};

// Throws quorvi::Error when something other than a regular file stands at
// `path`, links followed: such a thing is never replaced by a file. A folder
// gets the file system's own text ("Is a directory"), anything else (a
// FIFO, a device, a socket) "Not a regular file".
void check_replaceable(const std::filesystem::path& path);

// The path a symbolic link finally points to (the path itself when it is no
// link), followed as far as the links exist. Throws quorvi::Error with the
// file system's text.
std::filesystem::path final_link_target(const std::filesystem::path& path);

// Files that no file written by the core may replace or take the name of
// (the ledger and the engine's files beside it). Each is judged by the file
// itself at the moment of the check, never by the text of a path: one that
// exists by its device and inode, so that a symbolic link, a hard link or a
// path through ".." that leads to it is caught; one that does not exist now
// by the device and inode of its folder and its name, so that neither a
// dangling link nor a new name makes a file the engine would take for one
// of its own. Names are compared ignoring the case of ASCII letters: on a
// file system that ignores it (a FAT or NTFS drive, a case-folded folder),
// "RECEIPTS.DB-WAL" is the engine's log.
class ProtectedFiles {
 public:
  // `refusal` is the text of the error a write aimed at one of them gets.
  ProtectedFiles(std::vector<std::filesystem::path> files, std::string refusal);
  // No file is protected (a write that cannot reach the ledger).
  static ProtectedFiles none() { return ProtectedFiles({}, {}); }

  // Throws quorvi::Error(refusal) when writing `target`, links followed as
  // far as they exist, would replace or create one of the files.
  void check(const std::filesystem::path& target) const;

 private:
  std::vector<std::filesystem::path> files_;
  std::string refusal_;
};

// Writes the whole of `bytes` to `path`, replacing a file of that name only
// once the new content is complete (a PendingFile in the same folder), with
// the permissions of the file it replaces. A symbolic link at `path` is kept
// and the file it points to is written. The folder must exist; none of
// `keep` is written, and what is not a regular file is not replaced (both
// checked by PendingFile::commit_as, just before the file takes its name).
void write_file_atomically(const std::filesystem::path& path, const ProtectedFiles& keep,
                           std::span<const std::uint8_t> bytes);

// Replaces `path` (links followed, as write_file_atomically does, refused
// as it refuses, and with the permissions of the file replaced) with what
// `write` puts into the PendingFile it is given, once `write` returned.
void replace_file(const std::filesystem::path& path, const ProtectedFiles& keep,
                  const std::function<void(PendingFile&)>& write);

// Flushes a folder's entries (a rename or an unlink inside it) to the disk.
void sync_folder(const std::filesystem::path& folder);

}  // namespace quorvi::platform

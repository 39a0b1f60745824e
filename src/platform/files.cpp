#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "base/error.h"

namespace quorvi::platform {

namespace {

[[noreturn]] void fail_errno(int error_number) {
  throw Error(os_error_text(error_number));
}

std::string random_suffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string out(10, 'a');
  for (char& c : out) c = kAlphabet[pick(engine)];
  return out;
}

// Every name a pending file holds is locked by its writer until the name is
// gone (flock: released by the kernel when the writer dies). A name of the
// prefix that nobody holds was left by a writer killed between linking and
// renaming, or while writing under a name; it is removed.
void remove_abandoned(const std::filesystem::path& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const int fd =
        ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) &&
        ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what stands at `path`, links followed; none when nothing
// does (or it cannot be reached).
std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Whether two file names are the same but for the case of ASCII letters.
bool same_name_ignoring_case(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::string& x = a.native();
  const std::string& y = b.native();
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(),
                                            [&](char p, char q) { return lower(p) == lower(q); });
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

void write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_errno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

std::string os_error_text(int error_number) {
  return std::strerror(error_number);
}

void check_file_name(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    throw Error("File names cannot hold a NUL character");
  }
}

bool file_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::uint64_t file_size(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail_errno(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  InputFile file(path);
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[64 * 1024];
  while (const std::size_t n = file.read(buffer)) out.insert(out.end(), buffer, buffer + n);
  return out;
}

InputFile::InputFile(const std::filesystem::path& path, std::string_view not_regular) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
  // come; for a regular file the flag changes nothing.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) fail_errno(errno);
  struct stat st {};
  const int error_number = ::fstat(fd_, &st) != 0 ? errno : 0;
  if (error_number != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    if (error_number != 0) fail_errno(error_number);
    // Opening a folder succeeds; reading it is what fails, so say so now.
    if (S_ISDIR(st.st_mode)) fail_errno(EISDIR);
    throw Error(std::string(not_regular));
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::read(std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_errno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

PendingFile::PendingFile(const std::filesystem::path& folder, std::string_view prefix)
    : folder_(folder.empty() ? std::filesystem::path(".") : folder), prefix_(prefix) {
  remove_abandoned(folder_, prefix_);
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    // Held from now: the name it may get at commit_as() is then never taken
    // for an abandoned one.
    ::flock(fd_, LOCK_EX);
    unnamed_ = true;
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    return;
  }
  // Kernels and file systems without O_TMPFILE answer one of these; any
  // other failure (a missing folder, no permission, no room) is the answer.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail_errno(errno);
  // O_EXCL with a random name instead of mkstemp: the file gets the mode a
  // newly created file gets (0666 less the umask), not mkstemp's 0600.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = folder_ / (prefix_ + random_suffix() + ".tmp");
    fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_EX);
      path_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) fail_errno(errno);
  }
  fail_errno(EEXIST);
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !unnamed_ && !path_.empty()) ::unlink(path_.c_str());
}

void PendingFile::write(std::span<const std::uint8_t> bytes) {
  write_all(fd_, bytes);
}

void PendingFile::copy_from(InputFile& source) {
  std::vector<std::uint8_t> buffer(1 << 20);
  while (const std::size_t n = source.read(buffer)) write_all(fd_, {buffer.data(), n});
}

void PendingFile::commit_as(const std::filesystem::path& target, const ProtectedFiles& keep) {
  if (::fsync(fd_) != 0) fail_errno(errno);
  keep.check(target);
  check_replaceable(target);
  if (unnamed_) {
    // A name of its own only when the target is taken (link() never
    // replaces), and only from here to the rename just after; a process
    // killed in between leaves it to the next pending file of the prefix.
    if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) fail_errno(errno);
      std::filesystem::path named;
      for (int attempt = 0;; ++attempt) {
        named = folder_ / (prefix_ + random_suffix() + ".tmp");
        if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          break;
        }
        if (errno != EEXIST || attempt == 100) fail_errno(errno);
      }
      if (::rename(named.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(named.c_str());
        fail_errno(saved);
      }
    }
  } else if (::rename(path_.c_str(), target.c_str()) != 0) {
    fail_errno(errno);
  }
  committed_ = true;
  const int fd = fd_;
  fd_ = -1;
  ::close(fd);
  sync_folder(target.parent_path());
}

void PendingFile::set_mode(unsigned mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) fail_errno(errno);
}

void check_replaceable(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) fail_errno(EISDIR);
    throw Error(std::string(InputFile::kNotARegularFile));
  }
}

std::filesystem::path final_link_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  // The system's own limit on links followed in one lookup.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
    if (ec) throw Error(ec.message());
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  fail_errno(ELOOP);
}

ProtectedFiles::ProtectedFiles(std::vector<std::filesystem::path> files, std::string refusal)
    : files_(std::move(files)), refusal_(std::move(refusal)) {}

void ProtectedFiles::check(const std::filesystem::path& target) const {
  if (files_.empty()) return;
  const std::filesystem::path written = final_link_target(target);
  const std::optional<FileIdentity> existing = identity_of(written);
  const std::optional<FileIdentity> folder =
      existing ? std::nullopt : identity_of(folder_of(written));
  for (const std::filesystem::path& file : files_) {
    const std::filesystem::path own = final_link_target(file);
    if (existing) {
      if (identity_of(own) == existing) throw Error(refusal_);
    } else if (folder && same_name_ignoring_case(own.filename(), written.filename()) &&
               identity_of(folder_of(own)) == folder) {
      throw Error(refusal_);
    }
  }
}

void replace_file(const std::filesystem::path& path, const ProtectedFiles& keep,
                  const std::function<void(PendingFile&)>& write) {
  // A link stays a link: the new content goes where it points, as a direct
  // write would put it.
  const std::filesystem::path target = final_link_target(path);
  const std::filesystem::path folder = folder_of(target);
  // A short name of its own, so that it fits beside a target of any length.
  PendingFile file(folder, ".quorvi-");
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    file.set_mode(existing.st_mode & 07777);
  }
  write(file);
  file.commit_as(target, keep);
}

void write_file_atomically(const std::filesystem::path& path, const ProtectedFiles& keep,
                           std::span<const std::uint8_t> bytes) {
  replace_file(path, keep, [bytes](PendingFile& file) { file.write(bytes); });
}

void sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path name = folder.empty() ? "." : folder;
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename itself has happened; a folder that cannot be flushed (some
  // network file systems) leaves it to the system to write it out later.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace quorvi::platform

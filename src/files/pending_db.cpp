#include "files/pending_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "base/error.h"

namespace quorvi::files {

namespace {

constexpr const char* kVfsName = "quorvi-pending";

sqlite3_vfs* system_vfs() {
  static sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
  return vfs;
}

// The system error of this thread's last failed call on a pending file, for
// the engine's sqlite3_system_errno: the file system's words of a failed
// write are the answer the user gets.
thread_local int last_errno = 0;

// The journals handed to pending databases, by the name the engine looks
// them up by (the database's name and "-journal"), each the name of another
// pending file.
std::mutex journals_mutex;
std::map<std::string, std::string>& journals() {
  static std::map<std::string, std::string> map;
  return map;
}

std::optional<std::string> journal_for(const char* name) {
  if (name == nullptr) return std::nullopt;
  const std::lock_guard<std::mutex> lock(journals_mutex);
  const auto it = journals().find(name);
  if (it == journals().end()) return std::nullopt;
  return it->second;
}

struct PendingHandle {
  sqlite3_file base;
  int fd;
};

int fail(int code) {
  last_errno = errno;
  return code;
}

int pending_close(sqlite3_file* file) {
  ::close(reinterpret_cast<PendingHandle*>(file)->fd);
  return SQLITE_OK;
}

int pending_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  const int fd = reinterpret_cast<PendingHandle*>(file)->fd;
  auto* out = static_cast<char*>(buffer);
  int done = 0;
  while (done < amount) {
    const ssize_t n = ::pread(fd, out + done, static_cast<std::size_t>(amount - done),
                              static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(SQLITE_IOERR_READ);
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  if (done < amount) {
    // The engine requires the rest zeroed for a read past the end.
    std::memset(out + done, 0, static_cast<std::size_t>(amount - done));
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int pending_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  const int fd = reinterpret_cast<PendingHandle*>(file)->fd;
  const auto* in = static_cast<const char*>(buffer);
  int done = 0;
  while (done < amount) {
    const ssize_t n = ::pwrite(fd, in + done, static_cast<std::size_t>(amount - done),
                               static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno == ENOSPC || errno == EDQUOT ? SQLITE_FULL : SQLITE_IOERR_WRITE);
    }
    done += static_cast<int>(n);
  }
  return SQLITE_OK;
}

int pending_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (::ftruncate(reinterpret_cast<PendingHandle*>(file)->fd, static_cast<off_t>(size)) != 0) {
    return fail(SQLITE_IOERR_TRUNCATE);
  }
  return SQLITE_OK;
}

int pending_sync(sqlite3_file* file, int) {
  if (::fsync(reinterpret_cast<PendingHandle*>(file)->fd) != 0) return fail(SQLITE_IOERR_FSYNC);
  return SQLITE_OK;
}

int pending_file_size(sqlite3_file* file, sqlite3_int64* size) {
  struct stat st {};
  if (::fstat(reinterpret_cast<PendingHandle*>(file)->fd, &st) != 0) {
    return fail(SQLITE_IOERR_FSTAT);
  }
  *size = st.st_size;
  return SQLITE_OK;
}

// Nobody else can find the file: its locks are always granted.
int pending_lock(sqlite3_file*, int) {
  return SQLITE_OK;
}
int pending_check_reserved(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int pending_file_control(sqlite3_file*, int, void*) {
  return SQLITE_NOTFOUND;
}
int pending_sector_size(sqlite3_file*) {
  return 4096;
}
int pending_device_characteristics(sqlite3_file*) {
  return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

const sqlite3_io_methods kPendingMethods = {
    1,
    pending_close,
    pending_read,
    pending_write,
    pending_truncate,
    pending_sync,
    pending_file_size,
    pending_lock,
    pending_lock,
    pending_check_reserved,
    pending_file_control,
    pending_sector_size,
    pending_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int pending_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  file->pMethods = nullptr;
  const std::optional<std::string> journal =
      (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 ? journal_for(name) : std::nullopt;
  if (((flags & SQLITE_OPEN_MAIN_DB) != 0 && name != nullptr) || journal) {
    // Links followed: the /proc/self/fd name of an unnamed file is one.
    const bool read_only = (flags & SQLITE_OPEN_READONLY) != 0;
    const int fd =
        ::open(journal ? journal->c_str() : name, (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return fail(SQLITE_CANTOPEN);
    auto* handle = reinterpret_cast<PendingHandle*>(file);
    handle->fd = fd;
    handle->base.pMethods = &kPendingMethods;
    if (out_flags != nullptr) *out_flags = flags;
    return SQLITE_OK;
  }
  // The engine's own scratch files (sorting, statement journals) have no
  // name and go to the system's layer; a journal or a log of the pending
  // file would need a name beside it, which it has not.
  if (name == nullptr || (flags & SQLITE_OPEN_DELETEONCLOSE) != 0) {
    return system_vfs()->xOpen(system_vfs(), name, file, flags, out_flags);
  }
  return SQLITE_CANTOPEN;
}

int pending_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (static_cast<int>(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
  std::strcpy(out, name);
  return SQLITE_OK;
}

int pending_last_error(sqlite3_vfs*, int, char*) {
  return last_errno != 0 ? last_errno : errno;
}

int pending_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  {
    // A handed-in journal is let go of: its file has no name to remove.
    const std::lock_guard<std::mutex> lock(journals_mutex);
    if (journals().erase(name) != 0) return SQLITE_OK;
  }
  return system_vfs()->xDelete(system_vfs(), name, sync_dir);
}

int pending_access(sqlite3_vfs*, const char* name, int flags, int* result) {
  if (journal_for(name)) {
    *result = 1;
    return SQLITE_OK;
  }
  return system_vfs()->xAccess(system_vfs(), name, flags, result);
}

void register_vfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    static sqlite3_vfs vfs = *system_vfs();
    vfs.pNext = nullptr;
    vfs.zName = kVfsName;
    vfs.szOsFile = std::max<int>(vfs.szOsFile, sizeof(PendingHandle));
    vfs.xOpen = pending_open;
    vfs.xDelete = pending_delete;
    vfs.xAccess = pending_access;
    vfs.xFullPathname = pending_full_pathname;
    vfs.xGetLastError = pending_last_error;
    sqlite3_vfs_register(&vfs, 0);
  });
}

}  // namespace

namespace {

std::string pending_uri(const platform::PendingFile& file) {
  std::string uri = "file:";
  for (const char c : file.path().string()) {
    // The name is ours (a /proc/self/fd name or a temporary name of our
    // own); only what a URI reads otherwise is escaped.
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?vfs=" + kVfsName;
}

}  // namespace

store::Connection open_pending_db(const platform::PendingFile& file, bool read_only) {
  register_vfs();
  last_errno = 0;
  store::Connection conn =
      store::Connection::open(pending_uri(file) + (read_only ? "&mode=ro" : ""));
  conn.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  return conn;
}

RolledBackCopy::RolledBackCopy(platform::PendingFile& db, platform::PendingFile& journal)
    : name_(db.path().string() + "-journal") {
  register_vfs();
  {
    const std::lock_guard<std::mutex> lock(journals_mutex);
    journals()[name_] = journal.path().string();
  }
  conn_.emplace(store::Connection::open(pending_uri(db)));
  // The first read plays the journal back into the copy.
  conn_->exec("PRAGMA synchronous = OFF; SELECT COUNT(*) FROM sqlite_schema");
}

RolledBackCopy::~RolledBackCopy() {
  conn_.reset();
  const std::lock_guard<std::mutex> lock(journals_mutex);
  journals().erase(name_);
}

}  // namespace quorvi::files

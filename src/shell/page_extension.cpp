#include "shell/page_extension.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/asset_table.h"

namespace quorvi::shell {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderPrefix = "web-extension-";
// Enough of the hash to tell builds apart; the bytes are compared anyway.
constexpr std::size_t kHashDigits = 16;
// A start of another build removing the folder holds it only while it
// removes a file: waiting a second for it is waiting far longer than that.
constexpr int kLockTries = 100;
constexpr auto kLockPause = std::chrono::milliseconds(10);
// The folder made again after another start removed it under us, so often.
constexpr int kHoldRounds = 5;

std::string content_hash(std::string_view bytes) {
  gchar* hex = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string hash(hex, kHashDigits);
  g_free(hex);
  return hash;
}

bool holds(const std::string& path, std::string_view bytes) {
  gchar* held = nullptr;
  gsize size = 0;
  const bool same = g_file_get_contents(path.c_str(), &held, &size, nullptr) &&
                    std::string_view(held, size) == bytes;
  g_free(held);
  return same;
}

std::string failed(const fs::path& path, int error) {
  return path.string() + ": " + g_strerror(error);
}

int open_folder(const fs::path& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool same_file(int fd, const fs::path& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The folder at `path`, made when missing and held with a shared lock (on
// the folder itself, so a folder that can no longer be written is held
// too); gives its descriptor, or -1 and the cause.
int hold_folder(const fs::path& path, std::string& cause) {
  for (int round = 0; round < kHoldRounds; ++round) {
    if (g_mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      cause = failed(path, errno);
      return -1;
    }
    const int fd = open_folder(path);
    if (fd < 0) {
      cause = failed(path, errno);
      return -1;
    }
    // A file system without locks leaves the folder unheld; the starts of
    // other builds cannot lock it either and so leave it alone.
    for (int tries = 1;
         flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK && tries < kLockTries; ++tries) {
      std::this_thread::sleep_for(kLockPause);
    }
    // Another build's start may have removed the folder between its making
    // and the lock: then it is made again.
    if (same_file(fd, path)) return fd;
    close(fd);
  }
  cause = path.string() + ": removed again and again while it was being made";
  return -1;
}

// What other builds wrote and no running program holds: never loaded again.
// A folder whose lock cannot be taken is in use (or on a file system
// without locks) and stays.
void remove_unheld_builds(const fs::path& base, const std::string& ours) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name == ours || !name.starts_with(kFolderPrefix) || !entry.is_directory(error) ||
        entry.is_symlink(error)) {
      continue;
    }
    const int fd = open_folder(entry.path());
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, entry.path())) {
      fs::remove_all(entry.path(), error);
    }
    close(fd);
  }
}

// A place of the user's own for the folders of the builds: made when
// missing. In a folder that others may write to (the temporary folder) it
// is taken only when it is a real folder of this user's that no one else
// may enter.
bool make_base(const fs::path& base, bool among_others, std::string& cause) {
  if (!among_others) {
    if (g_mkdir_with_parents(base.c_str(), 0700) != 0) {
      cause = failed(base, errno);
      return false;
    }
    return true;
  }
  if (g_mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    cause = failed(base, errno);
    return false;
  }
  struct stat info {};
  if (lstat(base.c_str(), &info) != 0) {
    cause = failed(base, errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    cause = base.string() + ": not a private folder of this user's";
    return false;
  }
  return true;
}

// The web process maps the library as code: a mount that forbids it
// (noexec) or a policy that refuses it shows here, as the same loading.
// The library has no constructors; nothing of it runs here.
bool loads(const std::string& file, std::string& cause) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    cause = why != nullptr ? why : file + ": cannot be loaded";
    return false;
  }
  dlclose(handle);
  return true;
}

struct Base {
  const char* what;
  fs::path path;
  bool among_others;
};

std::vector<Base> bases() {
  std::vector<Base> found;
  found.push_back({"the cache folder", fs::path(g_get_user_cache_dir()) / "quorvi", false});
  // GLib answers the cache folder when the runtime folder is not set.
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && g_path_is_absolute(runtime)) {
    found.push_back({"the runtime folder", fs::path(runtime) / "quorvi", false});
  }
  found.push_back({"the temporary folder",
                   fs::path(g_get_tmp_dir()) / ("quorvi-" + std::to_string(geteuid())), true});
  return found;
}

// Held until the program ends: the lock is what keeps other builds' starts
// from removing the folder. Closed on exec, so a restart holds anew.
std::vector<int>& held_folders() {
  static std::vector<int> fds;
  return fds;
}

}  // namespace

PageExtensionPlace place_page_extension() {
  PageExtensionPlace place;
  const AssetTable carried = embedded_extension();
  if (carried.entries().size() != 1) {
    place.passed_over = "the build carries no page extension";
    return place;
  }
  const Asset& extension = carried.entries().front();
  const std::string folder_name = std::string(kFolderPrefix) + content_hash(extension.stored);
  // The key is "/" and the file's name.
  const std::string file_name(extension.key.substr(1));
  std::vector<fs::path> tried;
  for (const Base& base : bases()) {
    if (std::find(tried.begin(), tried.end(), base.path) != tried.end()) continue;
    tried.push_back(base.path);
    std::string cause;
    if (!make_base(base.path, base.among_others, cause)) {
      place.passed_over +=
          (place.passed_over.empty() ? "" : "; ") + std::string(base.what) + " " + cause;
      continue;
    }
    const fs::path folder = base.path / folder_name;
    const std::string file = (folder / file_name).string();
    const int fd = hold_folder(folder, cause);
    bool placed = fd >= 0;
    GError* error = nullptr;
    // Written beside and renamed over: a web process never loads half a file.
    if (placed && !holds(file, extension.stored) &&
        !g_file_set_contents(file.c_str(), extension.stored.data(),
                             static_cast<gssize>(extension.stored.size()), &error)) {
      cause = error->message;
      g_error_free(error);
      placed = false;
    }
    placed = placed && loads(file, cause);
    remove_unheld_builds(base.path, folder_name);
    if (placed) {
      held_folders().push_back(fd);
      place.folder = folder.string();
      return place;
    }
    if (fd >= 0) close(fd);
    place.passed_over +=
        (place.passed_over.empty() ? "" : "; ") + std::string(base.what) + " " + cause;
  }
  return place;
}

}  // namespace quorvi::shell

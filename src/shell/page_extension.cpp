#include "shell/page_extension.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "shell/asset_table.h"

namespace quorvi::shell {

namespace {

constexpr std::string_view kFolderPrefix = "web-extension-";
// Enough of the hash to tell builds apart; the bytes are compared anyway.
constexpr std::size_t kHashDigits = 16;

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

// What earlier builds wrote: they are never loaded again once this one runs.
void remove_other_builds(const std::filesystem::path& base, const std::string& ours) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name != ours && name.starts_with(kFolderPrefix) && entry.is_directory(error)) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

}  // namespace

std::string write_page_extension() {
  const AssetTable carried = embedded_extension();
  if (carried.entries().size() != 1) {
    throw std::runtime_error("the page extension could not be written: the build carries none");
  }
  const Asset& extension = carried.entries().front();
  // Beside the web view's own cache: a place of the user's that keeps the
  // file from one start to the next and allows a library to be loaded from
  // it (a runtime folder may not).
  const std::filesystem::path base = std::filesystem::path(g_get_user_cache_dir()) / "quorvi";
  const std::string folder_name = std::string(kFolderPrefix) + content_hash(extension.stored);
  const std::filesystem::path folder = base / folder_name;
  // The key is "/" and the file's name.
  const std::string file = (folder / std::string(extension.key.substr(1))).string();
  if (!holds(file, extension.stored)) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      throw std::runtime_error("the page extension could not be written: " + folder.string() +
                               ": " + g_strerror(errno));
    }
    GError* error = nullptr;
    // Written beside and renamed over: a web process never loads half a file.
    if (!g_file_set_contents(file.c_str(), extension.stored.data(),
                             static_cast<gssize>(extension.stored.size()), &error)) {
      const std::string cause = error->message;
      g_error_free(error);
      throw std::runtime_error("the page extension could not be written: " + cause);
    }
  }
  remove_other_builds(base, folder_name);
  return folder.string();
}

}  // namespace quorvi::shell

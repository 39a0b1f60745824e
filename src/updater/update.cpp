#include "updater/update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace quorvi::shell {

namespace {

struct Version {
  std::vector<unsigned long> core;  // major, minor, patch
  std::vector<std::string> pre;     // pre-release identifiers
};

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

Version parse_version(std::string_view text) {
  const std::string original(text);
  if (text.starts_with('v')) text.remove_prefix(1);
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    text = text.substr(0, plus);
  }
  Version version;
  std::string_view core = text;
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    version.pre = split(text.substr(dash + 1), '.');
    for (const std::string& id : version.pre) {
      if (id.empty()) throw Error("Invalid version " + original);
    }
  }
  for (const std::string& part : split(core, '.')) {
    if (!all_digits(part) || part.size() > 9 || (part.size() > 1 && part[0] == '0')) {
      throw Error("Invalid version " + original);
    }
    version.core.push_back(std::stoul(part));
  }
  if (version.core.size() != 3) throw Error("Invalid version " + original);
  return version;
}

// <0, 0, >0 as pre-release lists compare; an empty list (a release) is last.
int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return static_cast<int>(a.empty()) - static_cast<int>(b.empty());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool na = all_digits(a[i]), nb = all_digits(b[i]);
    if (na && nb) {
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    } else if (na != nb) {
      return na ? -1 : 1;  // numeric identifiers sort first
    } else if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string text_member(const Json& object, const char* key, bool required) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) throw Error(std::string("The update manifest has no `") + key + "`");
    return {};
  }
  if (!it->is_string()) {
    throw Error(std::string("The update manifest's `") + key + "` is not text");
  }
  return it->get<std::string>();
}

[[noreturn]] void system_failure(const std::string& what) {
  throw Error(what + ": " + std::strerror(errno));
}

}  // namespace

std::string_view update_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

UpdateManifest parse_update_manifest(std::string_view text, std::string_view target) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::exception&) {
    throw Error("The update manifest is not valid JSON");
  }
  if (!json.is_object()) throw Error("The update manifest is not a JSON object");
  UpdateManifest manifest;
  manifest.version = text_member(json, "version", true);
  parse_version(manifest.version);
  manifest.notes = text_member(json, "notes", false);
  manifest.pub_date = text_member(json, "pub_date", false);
  const Json* entry = &json;
  if (auto platforms = json.find("platforms"); platforms != json.end()) {
    auto it = platforms->is_object() ? platforms->find(std::string(target)) : platforms->end();
    if (it == platforms->end() || !it->is_object()) {
      throw Error("The update manifest has no entry for the platform " + std::string(target));
    }
    entry = &*it;
  }
  manifest.url = text_member(*entry, "url", true);
  manifest.signature = text_member(*entry, "signature", true);
  if (!manifest.url.starts_with("https://")) {
    throw Error("The update's address must be an https URL");
  }
  return manifest;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  const Version a = parse_version(candidate);
  const Version b = parse_version(current);
  if (a.core != b.core) return a.core > b.core;
  return compare_pre(a.pre, b.pre) > 0;
}

void install_executable(std::string_view package, const std::filesystem::path& target) {
  if (package.size() < 4 || package.substr(0, 4) !=
                                "\x7f"
                                "ELF") {
    throw Error("invalid updater binary format");
  }
  std::string temp = target.string() + ".update-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) system_failure("Could not write the update beside " + target.string());
  auto fail = [&](const std::string& what) {
    const int saved = errno;
    close(fd);
    unlink(temp.c_str());
    errno = saved;
    system_failure(what);
  };
  std::size_t written = 0;
  while (written < package.size()) {
    const ssize_t n = write(fd, package.data() + written, package.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Could not write the update");
    }
    written += static_cast<std::size_t>(n);
  }
  if (fchmod(fd, 0755) != 0) fail("Could not make the update executable");
  if (fsync(fd) != 0) fail("Could not write the update");
  if (close(fd) != 0) {
    unlink(temp.c_str());
    system_failure("Could not write the update");
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    system_failure("Could not replace " + target.string());
  }
  // The rename itself must survive a power cut too.
  const int dir = open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                       O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace quorvi::shell

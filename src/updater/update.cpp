#include "updater/update.h"

#include <optional>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "platform/files.h"

namespace quorvi::updater {

namespace {

// A version longer than this is refused unread: the card shows the text.
constexpr std::size_t kMaxVersionLength = 64;

// Semantic Versioning 2.0.0: numeric parts as digit texts (no leading zeros,
// so they order by length, then by text, and need no bound on their size).
struct Version {
  std::vector<std::string_view> core;  // major, minor, patch
  std::vector<std::string_view> pre;   // pre-release identifiers
};

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum && c != '-') return false;
  }
  return true;
}

bool is_numeric_without_leading_zero(std::string_view text) {
  return all_digits(text) && (text.size() == 1 || text[0] != '0');
}

// The dot-separated identifiers of `text`; false on an empty one.
bool split_identifiers(std::string_view text, std::vector<std::string_view>& parts) {
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (!is_identifier(part)) return false;
    parts.push_back(part);
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

// `what` names the version in the refusal ("The version", "The update's version").
Version parse_version(std::string_view text, std::string_view what) {
  if (text.size() > kMaxVersionLength) {
    throw Error(std::string(what) + " is longer than " + std::to_string(kMaxVersionLength) +
                " characters");
  }
  auto refuse = [&]() -> Error {
    return Error(std::string(what) + " " +
                 Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace) +
                 " is not a semantic version");
  };
  Version version;
  std::string_view rest = text;
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    std::vector<std::string_view> build;  // checked, then ignored
    if (!split_identifiers(rest.substr(plus + 1), build)) throw refuse();
    rest = rest.substr(0, plus);
  }
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    if (!split_identifiers(rest.substr(dash + 1), version.pre)) throw refuse();
    for (const std::string_view id : version.pre) {
      if (all_digits(id) && !is_numeric_without_leading_zero(id)) throw refuse();
    }
    rest = rest.substr(0, dash);
  }
  if (!split_identifiers(rest, version.core) || version.core.size() != 3) throw refuse();
  for (const std::string_view part : version.core) {
    if (!is_numeric_without_leading_zero(part)) throw refuse();
  }
  return version;
}

// Numeric identifiers without leading zeros: the longer is the larger.
int compare_numbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// <0, 0, >0 as pre-release lists compare; an empty list (a release) is last.
int compare_pre(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  if (a.empty() || b.empty()) return static_cast<int>(a.empty()) - static_cast<int>(b.empty());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool na = all_digits(a[i]), nb = all_digits(b[i]);
    if (na != nb) return na ? -1 : 1;  // numeric identifiers sort first
    const int order = na ? compare_numbers(a[i], b[i]) : a[i].compare(b[i]);
    if (order != 0) return order < 0 ? -1 : 1;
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
    json = parse_outside_json(text);
  } catch (const JsonDepthError& e) {
    throw Error(std::string("The update manifest is ") + e.what());
  } catch (const Json::exception&) {
    throw Error("The update manifest is not valid JSON");
  }
  if (!json.is_object()) throw Error("The update manifest is not a JSON object");
  UpdateManifest manifest;
  manifest.version = text_member(json, "version", true);
  parse_version(manifest.version, "The update's version");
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
  const Version a = parse_version(candidate, "The version");
  const Version b = parse_version(current, "The version");
  for (std::size_t i = 0; i < 3; ++i) {
    if (const int order = compare_numbers(a.core[i], b.core[i]); order != 0) return order > 0;
  }
  return compare_pre(a.pre, b.pre) > 0;
}

void install_executable(std::string_view package, const std::filesystem::path& target) {
  if (package.size() < 4 || package.substr(0, 4) !=
                                "\x7f"
                                "ELF") {
    throw Error("invalid updater binary format");
  }
  // Written beside the program and renamed over it once whole and on disk,
  // so an interrupted install never leaves a broken program in its place.
  auto failed = [](const std::string& what, const Error& error) {
    return Error(what + ": " + error.what());
  };
  std::optional<platform::PendingFile> file;
  try {
    file.emplace(target.parent_path(), target.filename().string() + ".update-");
    file->set_mode(0755);
    file->write({reinterpret_cast<const std::uint8_t*>(package.data()), package.size()});
  } catch (const Error& error) {
    throw failed("Could not write the update beside " + target.string(), error);
  }
  try {
    // The program's own file: nothing of the ledger is where it stands.
    file->commit_as(target, platform::ProtectedFiles::none());
  } catch (const Error& error) {
    throw failed("Could not replace " + target.string(), error);
  }
}

}  // namespace quorvi::updater

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvi::updater {

// The update manifest at the configured endpoint:
//   {"version": "0.7.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// or with url and signature at the top level.
struct UpdateManifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // https only
  std::string signature;  // base64 of a minisign signature file
};

// The manifest key of the platform this program was built for.
std::string_view update_target();

// Throws quorvi::Error when the text is no usable manifest for `target`.
UpdateManifest parse_update_manifest(std::string_view text, std::string_view target);

// Semantic Versioning 2.0.0 precedence (pre-releases before their release,
// build metadata ignored). Throws quorvi::Error on anything outside its
// grammar, or longer than 64 characters.
bool is_newer_version(std::string_view candidate, std::string_view current);

// Replaces the executable at `target` with `package` (an ELF executable):
// written beside it, flushed to disk and renamed over it, so the old program
// stays whole until the new one is complete. Throws quorvi::Error "invalid
// updater binary format" for anything else, or the system's reason.
void install_executable(std::string_view package, const std::filesystem::path& target);

}  // namespace quorvi::updater

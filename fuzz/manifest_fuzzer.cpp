// Arbitrary answers of an update server through the manifest reader, and
// arbitrary texts through the version order: every input is either a
// manifest this program could use (a version of the grammar and at most 64
// characters, an https package address) or one of the reader's own refusals.
// Never a crash, an escaped exception or a stack used up on deep nesting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "fuzz_support.h"
#include "updater/update.h"

namespace {

using quorvi::fuzz::require;

constexpr std::string_view kVersionChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.+-";

// A version the order accepted: short, of the grammar's characters, never
// newer than itself, and never both newer and older than another.
void check_version(const std::string& version) {
  require(!version.empty() && version.size() <= 64, "a version of unbounded length", version);
  require(version.find_first_not_of(kVersionChars) == std::string::npos,
          "a version with characters outside the grammar", version);
  require(!quorvi::updater::is_newer_version(version, version), "a version newer than itself",
          version);
  for (const char* other : {"0.6.0", "0.6.0-rc.1", "1.0.0", "1.0.0-alpha.1", "0.6.0+build"}) {
    require(!(quorvi::updater::is_newer_version(version, other) &&
              quorvi::updater::is_newer_version(other, version)),
            "two versions each newer than the other", version + " / " + other);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const quorvi::updater::UpdateManifest manifest =
        quorvi::updater::parse_update_manifest(text, "linux-x86_64");
    check_version(manifest.version);
    require(manifest.url.starts_with("https://"), "a package address that is not https",
            manifest.url);
  } catch (const quorvi::Error& e) {
    const std::string why = e.what();
    require(why.starts_with("The update manifest") || why.starts_with("The update's"),
            "a refusal that is not the reader's own", why);
  }
  // The same bytes as a version text.
  bool ordered = false;
  try {
    quorvi::updater::is_newer_version(text, "0.6.0");
    ordered = true;
  } catch (const quorvi::Error& e) {
    require(std::string_view(e.what()).starts_with("The version "), "a refusal of another kind",
            e.what());
  }
  if (ordered) check_version(std::string(text));
  return 0;
}

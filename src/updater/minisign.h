#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvi::updater {

// Minisign signatures, as the updater checks every downloaded package.
// Both forms exist: "ED" signs the BLAKE2b-512 hash of the file (what
// minisign writes today), legacy "Ed" signs the file itself. Either way the
// trusted comment is signed too, so it cannot be swapped.

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// `text` is the base64 of a minisign public-key file (comment line, key line),
// the form the configuration carries. Throws quorvi::Error when malformed.
MinisignKey parse_minisign_key(std::string_view text);

// `text` is the base64 of a minisign signature file, the form an update
// manifest carries. Throws quorvi::Error when malformed.
MinisignSignature parse_minisign_signature(std::string_view text);

// Throws quorvi::Error "The signature was created with a different key than
// the one provided" or "The signature verification failed".
void verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                     std::string_view data);

}  // namespace quorvi::updater

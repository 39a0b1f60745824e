/*
 * Parses minisign public keys and signatures that arrive wrapped in base64, and checks signatures
 * with libsodium's Ed25519. Each parser decodes the outer base64 to the file's text and splits it
 * into non-empty lines. It then decodes the key or signature line, whose first two bytes name the
 * algorithm and whose next eight are the key id. verify_minisign requires two signatures to hold:
 * the one over the data, and the global one over the signature bytes plus the trusted comment.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "base/error.h"

namespace quorvi::updater {

namespace {

void ensure_sodium() {
  // sodium_init runs once per process, and later calls reuse its result.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw Error("The signature library could not be initialised");
}

std::string decode_base64(std::string_view text, std::string_view what) {
  // Four base64 characters decode to three bytes; the three extra bytes cover rounding.
  std::vector<unsigned char> out(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Line breaks inside the text are skipped. Decoding stops at the first other invalid character,
  // so the end check refuses any trailing content.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    throw Error(std::string(what) + " is not valid base64");
  }
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= lets a text without a final newline yield its last line. Empty lines, such as the one
  // after a final newline, are dropped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

MinisignKey parse_minisign_key(std::string_view text) {
  ensure_sodium();
  const std::vector<std::string> lines = lines_of(decode_base64(text, "The updater's public key"));
  if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:")) {
    throw Error("The updater's public key is not a minisign public key");
  }
  const std::string key = decode_base64(lines[1], "The updater's public key");
  // 42 bytes: two algorithm bytes, the 8-byte key id and the 32-byte public key, as the copies
  // below read them.
  if (key.size() != 42 || key.compare(0, 2, "Ed") != 0) {
    throw Error("The updater's public key is not a minisign Ed25519 key");
  }
  MinisignKey result;
  std::copy_n(key.begin() + 2, 8, result.key_id.begin());
  std::copy_n(key.begin() + 10, 32, result.public_key.begin());
  return result;
}

MinisignSignature parse_minisign_signature(std::string_view text) {
  ensure_sodium();
  const std::vector<std::string> lines = lines_of(decode_base64(text, "The update's signature"));
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with(kTrusted)) {
    throw Error("The update's signature is not a minisign signature");
  }
  const std::string signature = decode_base64(lines[1], "The update's signature");
  const std::string global = decode_base64(lines[3], "The update's signature");
  // 74 bytes: two algorithm bytes, the 8-byte key id and the 64-byte signature.
  if (signature.size() != 74 || global.size() != 64 ||
      (signature.compare(0, 2, "ED") != 0 && signature.compare(0, 2, "Ed") != 0)) {
    throw Error("The update's signature is not a minisign signature");
  }
  MinisignSignature result;
  result.prehashed = signature.compare(0, 2, "ED") == 0;
  std::copy_n(signature.begin() + 2, 8, result.key_id.begin());
  std::copy_n(signature.begin() + 10, 64, result.signature.begin());
  result.trusted_comment = lines[2].substr(kTrusted.size());
  std::copy_n(global.begin(), 64, result.global_signature.begin());
  return result;
}

void verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                     std::string_view data) {
  ensure_sodium();
  if (key.key_id != signature.key_id) {
    throw Error("The signature was created with a different key than the one provided");
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  bool valid;
  if (signature.prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // With crypto_generichash_BYTES_MAX, the hash is the 64-byte BLAKE2b digest that the ED form
    // signs.
    crypto_generichash(hash, sizeof hash, bytes, data.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(signature.signature.data(), hash, sizeof hash,
                                        key.public_key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(),
                                        key.public_key.data()) == 0;
  }
  // The trusted comment is bound to this very signature.
  std::string global(signature.signature.begin(), signature.signature.end());
  global += signature.trusted_comment;
  valid =
      valid && crypto_sign_verify_detached(signature.global_signature.data(),
                                           reinterpret_cast<const unsigned char*>(global.data()),
                                           global.size(), key.public_key.data()) == 0;
  if (!valid) throw Error("The signature verification failed");
}

}  // namespace quorvi::updater

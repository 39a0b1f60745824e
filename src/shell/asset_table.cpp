/*
 * Looks up embedded assets by exact key and restores their original bytes. find relies on the
 * entries being sorted by key, and decompress checks the Brotli output against the recorded size.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace quorvi::shell {

const Asset* AssetTable::find(std::string_view key) const {
  // lower_bound lands on the first key not less than `key`, so only an equal key there is a hit.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Asset& a, std::string_view k) { return a.key < k; });
  if (it == entries_.end() || it->key != key) return nullptr;
  return &*it;
}

std::string decompress(const Asset& asset) {
  // The buffer is sized to the recorded length and passed as the limit; output of any other length
  // fails the check below.
  std::string out(asset.size, '\0');
  std::size_t decoded = out.size();
  const auto result = BrotliDecoderDecompress(
      asset.stored.size(), reinterpret_cast<const std::uint8_t*>(asset.stored.data()), &decoded,
      reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    throw std::runtime_error("embedded asset " + std::string(asset.key) + " is damaged");
  }
  return out;
}

}  // namespace quorvi::shell

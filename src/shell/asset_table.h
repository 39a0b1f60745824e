#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorvi::shell {

// One file of the page as the executable carries it: Brotli-compressed bytes
// under the absolute path the page requests ("/assets/index-….js").
struct Asset {
  std::string_view key;
  std::string_view stored;  // compressed
  std::size_t size;         // bytes once decompressed
};

// A read-only table of assets, sorted by key in byte order (the generator
// writes it that way), so a lookup is one binary search with exact,
// case-sensitive comparison.
class AssetTable {
 public:
  explicit AssetTable(std::span<const Asset> entries) : entries_(entries) {}

  // The asset stored under exactly `key`, or nullptr.
  const Asset* find(std::string_view key) const;
  std::span<const Asset> entries() const { return entries_; }

 private:
  std::span<const Asset> entries_;
};

// The asset's original bytes. Throws std::runtime_error when the stored bytes
// do not decompress to exactly `size` bytes (a broken build).
std::string decompress(const Asset& asset);

// The page built into this executable (generated at build time).
AssetTable embedded_assets();

// The program icons (PNG, uncompressed) by size: "/16.png" … "/256.png".
AssetTable embedded_icons();

// The page extension, a shared library, uncompressed: "/" + its file name
// (see page_extension.h).
AssetTable embedded_extension();

}  // namespace quorvi::shell

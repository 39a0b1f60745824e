/*
 * Turns a request path into an embedded asset and its response. serve_asset decodes and normalizes
 * the path, tries a fixed list of table keys, decompresses the entry it finds and asks
 * content_type_for. content_type_for looks at the body's leading bytes first and the key's
 * extension second. percent_decode and hex_value handle the URL escapes.
 */
#include "shell/asset_server.h"

#include <array>

namespace quorvi::shell {

namespace {

// Value of one hex digit in either case, or -1 for any other character, which leaves the escape
// undecoded.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file kind recognized by `magic` appearing at byte `offset` of the decompressed body.
struct Signature {
  std::string_view magic;
  std::size_t offset;
  std::string_view type;
};

// File kinds that announce themselves in their first bytes.
constexpr std::array<Signature, 10> kSignatures{{
    {"wOF2", 0, "font/woff2"},
    {"wOFF", 0, "font/woff"},
    {std::string_view("\x00\x01\x00\x00", 4), 0, "font/ttf"},
    {"OTTO", 0, "font/otf"},
    {"\x89PNG\r\n\x1a\n", 0, "image/png"},
    {"\xff\xd8\xff", 0, "image/jpeg"},
    {"GIF87a", 0, "image/gif"},
    {"GIF89a", 0, "image/gif"},
    {"WEBP", 8, "image/webp"},
    {std::string_view("\x00\x00\x01\x00", 4), 0, "image/x-icon"},
}};

struct Extension {
  std::string_view suffix;
  std::string_view type;
};

// Consulted only when no signature matched; the first suffix the key ends with wins, and a key
// with none gets application/octet-stream.
constexpr std::array<Extension, 17> kExtensions{{
    {".html", "text/html"},
    {".htm", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".txt", "text/plain"},
    {".wasm", "application/wasm"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
}};

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist: for "%4" at the end, i is 0 and the size is 2, so the "%" is copied
    // as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits, and the loop's ++i then passes the second one; for "%41b", 4*16+1
        // = 65 gives 'A' and decoding goes on at 'b'.
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
  for (const Signature& s : kSignatures) {
    // The bytes win over the name, so a font stored under another extension still gets its font
    // type.
    if (bytes.size() >= s.offset + s.magic.size() &&
        bytes.substr(s.offset, s.magic.size()) == s.magic) {
      // "RIFF....WEBP": the four bytes at offset 8 alone are not enough.
      if (s.offset == 8 && !bytes.starts_with("RIFF")) continue;
      return std::string(s.type);
    }
  }
  for (const Extension& e : kExtensions) {
    if (key.ends_with(e.suffix)) return std::string(e.type);
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view path, std::string_view origin) {
  // Only one trailing slash goes: "/docs/" becomes "/docs", whose candidates include
  // "/docs/index.html".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = percent_decode(path);
  if (name.empty()) {
    name = "index.html";
  } else if (name.front() == '/') {
    name.erase(0, 1);
  }

  const std::string key = "/" + name;
  const Asset* asset = nullptr;
  // Tried in order; the last, "/index.html", makes any unknown path answer with the page's index
  // rather than 404.
  for (const std::string& candidate :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if ((asset = table.find(candidate)) != nullptr) break;
  }

  AssetResponse response;
  // Added before the lookup, so a 404 carries it too.
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  if (asset == nullptr) {
    response.status = 404;
    response.content_type = "text/plain";
    return response;
  }
  response.key = std::string(asset->key);
  // Throws on a damaged asset; on_asset_request turns that into a request error.
  response.body = decompress(*asset);
  response.content_type = content_type_for(asset->key, response.body);
  response.headers.emplace_back("Content-Type", response.content_type);
  return response;
}

}  // namespace quorvi::shell

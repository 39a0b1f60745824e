#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/asset_table.h"

namespace quorvi::shell {

struct AssetResponse {
  int status = 200;
  std::string key;  // the table entry served
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers one request of the web view for `path` (the URL's path, still
// percent-encoded, without query or fragment):
//   drop one trailing "/", percent-decode; empty means "index.html";
//   try the key, then key + ".html", key + "/index.html", then "/index.html".
// The body is the stored file exactly, with no policy header or nonce added;
// headers carry the content type and Access-Control-Allow-Origin: `origin`.
// Only a table without "/index.html" can answer 404.
AssetResponse serve_asset(const AssetTable& table, std::string_view path, std::string_view origin);

// The content type of a served file: from its bytes where they show their kind
// (fonts, images), else from the name's extension.
std::string content_type_for(std::string_view key, std::string_view bytes);

// "%41b%2F" -> "Ab/". A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace quorvi::shell

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvi::updater {

struct HttpsRequest {
  std::string url;
  std::string accept;  // the Accept header
  std::size_t max_bytes = 1 << 20;
  // Called before the first chunk with the announced size (if any), then
  // once per received chunk with its size. Runs on the calling thread.
  std::function<void(std::optional<std::uint64_t>)> on_start;
  std::function<void(std::size_t)> on_chunk;
};

// One GET over HTTPS only (redirects too), blocking: run it off the GTK
// thread. Gives the body of a 2xx answer. Throws quorvi::Error "Download
// request failed with status: N" for an HTTP error, or the transfer's reason.
std::string https_get(const HttpsRequest& request);

// The user agent the updater announces itself with.
std::string updater_user_agent();

}  // namespace quorvi::updater

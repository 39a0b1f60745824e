/*
 * Performs one blocking HTTPS GET with libcurl and collects the body in memory. https_get
 * configures the handle and points the write callback at a Transfer. on_data then appends each
 * chunk, enforces max_bytes and reports progress. announce_start fires on_start once, either at
 * the first chunk or, for an empty body, after the transfer. Failures become quorvi::Error and are
 * checked in a fixed order after curl_easy_perform.
 */
#include "updater/https.h"

#include <curl/curl.h>

#include <memory>

#include "base/error.h"
#include "config/app_config.h"

namespace quorvi::updater {

namespace {

// State shared between https_get and the write callback for one transfer. started makes on_start
// fire only once, and too_large records that the size limit ended the transfer.
struct Transfer {
  const HttpsRequest* request;
  std::string body;
  bool started = false;
  bool too_large = false;
  CURL* curl;
};

void announce_start(Transfer& transfer) {
  if (transfer.started) return;
  transfer.started = true;
  if (!transfer.request->on_start) return;
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // libcurl reports -1 when no Content-Length was announced, and that becomes nullopt.
  transfer.request->on_start(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  announce_start(transfer);
  // Example: with the default limit of 1048576 bytes, a body of 1048000 bytes followed by a
  // 1000-byte chunk is refused. Returning fewer bytes than given makes libcurl end the transfer
  // with a write error.
  if (transfer.body.size() + bytes > transfer.request->max_bytes) {
    transfer.too_large = true;
    return 0;  // aborts the transfer
  }
  transfer.body.append(data, bytes);
  if (transfer.request->on_chunk) transfer.request->on_chunk(bytes);
  return bytes;
}

}  // namespace

std::string updater_user_agent() {
  return std::string(config::kProductName) + "-updater/" + std::string(config::kVersion);
}

std::string https_get(const HttpsRequest& request) {
  // Global initialisation runs once per process, on the first call. A failure is remembered, so
  // every later call throws.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) throw Error("The network library could not be initialised");
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw Error("The network library could not be initialised");
  Transfer transfer{&request, {}, false, false, curl.get()};
  char error[CURL_ERROR_SIZE] = {};

  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("Accept: " + request.accept).c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_list(headers, curl_slist_free_all);
  const std::string agent = updater_user_agent();

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Nothing but HTTPS, not even after a redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  // Turns a status of 400 or above into CURLE_HTTP_RETURNED_ERROR, which is read below to report
  // the status.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer (under 1 byte/s for a minute) is given up.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  // A shipped build has no test certificate and trusts libcurl's system store.
  const std::string test_ca(config::updater_config().test_ca);
  if (!test_ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, test_ca.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode result = curl_easy_perform(c);
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    throw Error("Download request failed with status: " + std::to_string(status));
  }
  // Checked before the generic failure, because the aborted write would otherwise surface only as
  // libcurl's write error.
  if (transfer.too_large) throw Error("The download is larger than expected");
  if (result != CURLE_OK) {
    throw Error(std::string("Download request failed: ") +
                (error[0] != '\0' ? error : curl_easy_strerror(result)));
  }
  announce_start(transfer);  // an empty body still starts and finishes
  return std::move(transfer.body);
}

}  // namespace quorvi::updater

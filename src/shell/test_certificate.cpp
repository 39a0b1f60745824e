#include <string>

#include "config/app_config.h"
#include "shell/window_parts.h"

namespace quorvi::shell {

// The page fetches the update manifest itself; a test build's own server
// certificate is allowed for the endpoint's host, nothing else changes.
void trust_test_certificate(WebKitWebContext* context) {
  const config::UpdaterConfig& updater = config::updater_config();
  if (updater.test_ca.empty()) return;
  GError* error = nullptr;
  GTlsCertificate* certificate =
      g_tls_certificate_new_from_file(std::string(updater.test_ca).c_str(), &error);
  GUri* uri = g_uri_parse(std::string(updater.endpoint).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (certificate != nullptr && uri != nullptr && g_uri_get_host(uri) != nullptr) {
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));
  } else {
    g_warning("the update server's test certificate is unusable: %s",
              error != nullptr ? error->message : "no host in the endpoint");
  }
  if (uri != nullptr) g_uri_unref(uri);
  if (certificate != nullptr) g_object_unref(certificate);
  if (error != nullptr) g_error_free(error);
}

}  // namespace quorvi::shell

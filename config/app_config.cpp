/*
 * Checks at compile time that the configured identifier equals the platform's, and serves the
 * updater settings taken from build-time macros.
 */
#include "config/app_config.h"

#include "platform/app.h"

namespace quorvi::config {

static_assert(kIdentifier == platform::kAppIdentifier,
              "the data folder must be named after the application identifier");

const UpdaterConfig& updater_config() {
  static constexpr UpdaterConfig config{QUORVI_UPDATER_ENDPOINT, QUORVI_UPDATER_PUBKEY,
                                        QUORVI_UPDATER_TEST_CA};
  return config;
}

}  // namespace quorvi::config

#pragma once

#include <span>

#include "config/app_config.h"
#include "config/grant.h"
#include "shell/asset_table.h"

namespace quorvi::shell {

// Everything the shell is handed at start: the configuration, the page and
// the resolved grant. Built once, before the event loop runs; nothing changes
// it afterwards.
struct ApplicationContext {
  const config::WindowConfig* window = nullptr;
  const config::UpdaterConfig* updater = nullptr;
  AssetTable assets{{}};
  AssetTable icons{{}};
  std::span<const config::GrantEntry> grant;
};

// Throws when the embedded page lacks its start page (a broken build).
ApplicationContext build_application_context();

}  // namespace quorvi::shell

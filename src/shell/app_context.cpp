/*
 * Builds the shell's start-up context from the window and updater configuration, the embedded page
 * and icons and the granted platform commands, and refuses a page without its start page.
 */
#include "shell/app_context.h"

#include <stdexcept>
#include <string>

namespace quorvi::shell {

ApplicationContext build_application_context() {
  ApplicationContext context;
  context.window = &config::kMainWindow;
  context.updater = &config::updater_config();
  context.assets = embedded_assets();
  context.icons = embedded_icons();
  context.grant = config::granted_platform_commands();
  // Checked once at start, so a build missing its start page stops here.
  if (context.assets.find(context.window->start_page) == nullptr) {
    throw std::runtime_error("the embedded page has no " + std::string(context.window->start_page));
  }
  return context;
}

}  // namespace quorvi::shell

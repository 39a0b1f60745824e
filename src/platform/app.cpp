#include "platform/app.h"

#include <cstdlib>

#include "base/error.h"

namespace quorvi::platform {

std::filesystem::path App::app_data_dir() const {
  if (!data_dir_.empty()) return data_dir_;
  // An XDG variable that is set but empty or relative is to be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
  }
  throw Error("Could not find the application data folder: neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace quorvi::platform

#pragma once

#include <filesystem>

#include "platform/clock.h"

namespace quorvi::platform {

inline constexpr const char* kAppIdentifier = "com.nalvern.billing";

// The application handle every command receives: where the user's data lives
// and what time it is. The shell builds one for the window; tests build one
// over a temporary folder and a fixed clock.
class App {
 public:
  // Resolves the data folder from the environment at each use:
  // $XDG_DATA_HOME/com.nalvern.billing, else ~/.local/share/com.nalvern.billing.
  explicit App(const Clock& clock = system_clock()) : clock_(&clock) {}
  // A fixed data folder (tests, tools).
  App(std::filesystem::path data_dir, const Clock& clock)
      : data_dir_(std::move(data_dir)), clock_(&clock) {}

  // The per-user data folder; not created here. Throws quorvi::Error when the
  // environment names no home.
  std::filesystem::path app_data_dir() const;
  const Clock& clock() const { return *clock_; }

 private:
  std::filesystem::path data_dir_;
  const Clock* clock_;
};

}  // namespace quorvi::platform

#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace quorvi::testing {

// A `quorvi-invoke --stdio` process of the build under test, on the data
// folder below `xdg_data_home`: requests go in as lines, answers come back as
// lines. Lets the reliability tests do to the real program what a crash or a
// second instance would do.
class InvokeProcess {
 public:
  explicit InvokeProcess(const std::filesystem::path& xdg_data_home);
  ~InvokeProcess();
  InvokeProcess(const InvokeProcess&) = delete;
  InvokeProcess& operator=(const InvokeProcess&) = delete;

  // Writes one {"cmd":…,"args":…} line. Does not wait for the answer.
  void send(const std::string& cmd, const Json& args);
  // The next answer line, parsed; nothing when none came within `timeout`
  // or the process has closed its output.
  std::optional<Json> next_answer(std::chrono::milliseconds timeout);
  // Sends one request and waits (up to 30 s) for its answer.
  Json call(const std::string& cmd, const Json& args);

  // SIGKILL, then every answer the process had written before it died.
  std::vector<Json> kill_and_drain();
  // Closes the input, collects the remaining answers and waits for the exit;
  // `exit_status` is then the process's exit code (-signal when killed).
  std::vector<Json> finish();
  int exit_status() const { return exit_status_; }

 private:
  std::vector<Json> drain_until_eof();
  void wait_for_exit();

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;  // bytes read past the last complete line
  int exit_status_ = 0;
};

// The quorvi-invoke of the build under test.
std::filesystem::path invoke_tool_path();

}  // namespace quorvi::testing

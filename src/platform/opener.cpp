#include "platform/opener.h"

#include "lib/error.h"
#include "platform/process.h"

namespace quorvi::platform {

namespace {

// xdg-open documents its exit codes; gio open only ever fails with 1.
std::string failure_reason(int exit_code) {
  switch (exit_code) {
    case 2:
      return "the file does not exist";
    case 3:
      return "a tool the desktop needs to open it is missing";
    default:
      return "no application could open it";
  }
}

}  // namespace

void open_with_default_app(const std::filesystem::path& file) {
  const std::string path = file.string();
  int exit_code = 0;
  try {
    exit_code = run_process("gio", {"open", path});
  } catch (const Error&) {
    try {
      exit_code = run_process("xdg-open", {path});
    } catch (const Error& e) {
      throw Error("Could not open " + path +
                  ": no program to open files is installed (gio, xdg-open): " + e.what());
    }
  }
  if (exit_code != 0) throw Error("Could not open " + path + ": " + failure_reason(exit_code));
}

}  // namespace quorvi::platform

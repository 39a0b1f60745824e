#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace quorvi::commands {

// The body of a command call: normally a JSON object of arguments; a raw
// bytes payload is possible on the bridge and reads as no usable argument.
struct CallBody {
  Json object = Json::object();
  bool bytes_payload = false;
};

// Reads one command's arguments by key, for the core's commands and the
// shell's services alike. Every failure throws quorvi::Error with the
// invalid-argument text:
//   invalid args `KEY` for command `NAME`: DETAIL
class Args {
 public:
  Args(std::string_view command, const CallBody& body)
      : command_(command), object_(body.object), bytes_payload_(body.bytes_payload) {}
  // The members of a nested object, reported under the command's name.
  Args(std::string_view command, const Json& object) : command_(command), object_(object) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  // The value of a key that is present and not null, else nullptr; never fails.
  const Json* optional(std::string_view key) const;

  // A record read with its own reader: `Reader` is a callable taking the JSON
  // value and throwing JsonReadError with its reason.
  template <typename Reader>
  auto record(std::string_view key, Reader&& reader) const {
    const Json& value = required(key);
    try {
      return reader(value);
    } catch (const JsonReadError& e) {
      fail(key, e.what());
    }
  }

  [[noreturn]] void fail(std::string_view key, std::string_view detail) const;

 private:
  const Json& required(std::string_view key) const;

  std::string_view command_;
  const Json& object_;
  bool bytes_payload_ = false;
};

}  // namespace quorvi::commands

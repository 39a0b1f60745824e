#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace quorvi {

// The body of a command call: normally a JSON object of arguments; a raw
// bytes payload is possible on the bridge and reads as no usable argument.
struct CallBody {
  Json object = Json::object();
  bool bytes_payload = false;
};

// Reads one command's arguments by key. Every failure throws quorvi::Error
// with the invalid-argument text, built from its six pieces:
//   invalid args `KEY` for command `NAME`: DETAIL
class Args {
 public:
  Args(std::string_view command, const CallBody& body) : command_(command), body_(body) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;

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

 private:
  const Json& required(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, std::string_view detail) const;

  std::string_view command_;
  const CallBody& body_;
};

}  // namespace quorvi

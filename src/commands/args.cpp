/*
 * Every typed reader of Args goes through record. record fetches the value with required and turns
 * a JsonReadError from the value reader into the invalid-argument text through fail.
 */
#include "commands/args.h"

namespace quorvi::commands {

void Args::fail(std::string_view key, std::string_view detail) const {
  std::string text = "invalid args `";
  text.append(key);
  text.append("` for command `");
  text.append(command_);
  text.append("`: ");
  text.append(detail);
  throw Error(text);
}

const Json& Args::required(std::string_view key) const {
  // A bytes payload has no keys, so every required key fails with this detail.
  if (bytes_payload_) {
    fail(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  if (object_.is_object()) {
    auto it = object_.find(key);
    if (it != object_.end()) return *it;
  }
  // Both a body that is not an object and a missing key end here; fail never returns.
  fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

std::string Args::text(std::string_view key) const {
  return record(key, [](const Json& v) { return json_text(v); });
}

bool Args::boolean(std::string_view key) const {
  return record(key, [](const Json& v) { return json_bool(v); });
}

std::vector<std::uint8_t> Args::bytes(std::string_view key) const {
  return record(key, [](const Json& v) { return json_bytes(v); });
}

std::optional<std::string> Args::optional_text(std::string_view key) const {
  // required is called only for the failure it throws.
  if (bytes_payload_) required(key);  // fails with the bytes-payload detail
  if (!object_.is_object()) return std::nullopt;
  auto it = object_.find(key);
  // Absent and null both give nullopt, but a present value that is not a string still fails in
  // text().
  if (it == object_.end() || it->is_null()) return std::nullopt;
  return text(key);
}

// bytes_payload_ is not checked here, so this reads whatever object_ holds instead of failing.
const Json* Args::optional(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace quorvi::commands

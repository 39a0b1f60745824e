#include "commands/dispatch.h"

#include <array>
#include <vector>

#include "base/json_writer.h"

namespace quorvi::commands {

namespace {

const std::vector<Command>& command_table() {
  static const std::vector<Command> table = [] {
    std::vector<Command> all;
    for (auto part : {setting_commands(), receipt_commands(), directory_commands(),
                      report_commands(), file_commands()}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }();
  return table;
}

}  // namespace

std::string unknown_command_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::optional<Reply> dispatch_command(const platform::App& app, std::string_view name,
                                      const CallBody& body) {
  for (const Command& command : command_table()) {
    if (command.name != name) continue;
    Args args(command.name, body);
    return reply_of([&] {
      if (command.write != nullptr) return Reply::written(command.write(app, args));
      return Reply::of(command.run(app, args));
    });
  }
  return std::nullopt;
}

Reply invoke_command(const platform::App& app, std::string_view name, const CallBody& body) {
  if (auto reply = dispatch_command(app, name, body)) return std::move(*reply);
  return Reply::failure(unknown_command_text(name));
}

std::string reply_value_text(const Reply& reply) {
  if (reply.text) return *reply.text;
  return reply.value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json reply_json(const Reply& reply) {
  return reply.text ? Json::parse(*reply.text) : reply.value;
}

void write_reply_value(std::ostream& out, const Reply& reply) {
  if (reply.text) {
    out << *reply.text;
  } else {
    out << reply_value_text(reply);
  }
}

std::string reply_envelope(Reply reply) {
  if (!reply.ok) {
    Json envelope = Json::object();
    envelope["error"] = std::move(reply.error);
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  std::string text = reply.text ? std::move(*reply.text) : reply_value_text(reply);
  reserve_text(text, text.size() + 7);
  text.insert(0, "{\"ok\":");
  text += '}';
  return text;
}

}  // namespace quorvi::commands

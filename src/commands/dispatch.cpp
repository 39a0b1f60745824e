#include "commands/dispatch.h"

#include <array>
#include <vector>

#include "base/json_writer.h"
#include "store/health.h"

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

Reply run_command(const Command& command, const platform::App& app, const Args& args) {
  if (command.write != nullptr) return Reply::written(command.write(app, args));
  return Reply::of(command.run(app, args));
}

// A failure of the engine may be the first sign of a damaged ledger: the
// ledger is checked then, and a damaged one answers what to do about it, to
// this call and every later one. A restore is left out: its failures are
// mostly about the file handed in, and it is the way out of a damaged ledger.
Reply answer_engine_failure(const Command& command, const platform::App& app, const Error& e) {
  if (command.name == "restore_db" || command.name == "check_ledger" ||
      !store::may_mean_damage(e.sqlite_code())) {
    return Reply::failure(e.what());
  }
  try {
    if (store::check_ledger(store::ledger_file(app)) == store::Health::kDamaged) {
      return Reply::failure(store::kLedgerDamaged);
    }
  } catch (const std::exception&) {
    // No verdict (the file locked, the machine failing): the command's own
    // failure is the answer, and the next engine failure checks again.
  }
  return Reply::failure(e.what());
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
      try {
        return run_command(command, app, args);
      } catch (const Error& e) {
        return answer_engine_failure(command, app, e);
      }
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

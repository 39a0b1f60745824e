#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "commands/args.h"
#include "platform/app.h"
#include "store/database.h"

namespace quorvi::commands {

// One answer to one call: a JSON value, or the error text shown to the user.
// A command that writes its answer straight from its rows leaves `value` null
// and gives the value's JSON text in `text` instead.
struct Reply {
  bool ok = true;
  Json value;
  std::string error;
  std::optional<std::string> text;

  static Reply of(Json value) { return Reply{true, std::move(value), {}, std::nullopt}; }
  static Reply written(std::string value_text) {
    return Reply{true, nullptr, {}, std::move(value_text)};
  }
  static Reply failure(std::string text) {
    return Reply{false, nullptr, std::move(text), std::nullopt};
  }
};

// Runs `run`, which gives a Reply; whatever it throws becomes the failure of
// the call with the exception's text (a quorvi::Error's is the user's, a
// library's keeps its own), so no caller is left without an answer.
template <typename Run>
Reply reply_of(Run&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    return Reply::failure(e.what());
  } catch (...) {
    return Reply::failure("unknown failure");
  }
}

// The answer's value as JSON text, as the shell and the tools send it.
std::string reply_value_text(const Reply& reply);
// The answer's value as a document: a written answer is parsed back (for
// tests and tools that look into answers).
Json reply_json(const Reply& reply);
// Writes that text to `out` without a copy of a written answer.
void write_reply_value(std::ostream& out, const Reply& reply);
// The answer as the page and the tools' callers receive it: {"ok": value} or
// {"error": text}. The envelope is written around a written answer's own
// text, in place: copying an answer of years of receipts into an envelope
// object first would cost as much as building it.
std::string reply_envelope(Reply reply);

// A command of the table. The body reads its arguments in their reading
// order through `args`, only then opens the database (open_app_db), and gives
// its answer as JSON, or (`write`, for the long lists) as the JSON text written
// from the rows; any quorvi::Error it throws becomes the call's text.
struct Command {
  std::string_view name;
  Json (*run)(const platform::App& app, const Args& args);
  std::string (*write)(const platform::App& app, const Args& args) = nullptr;
};

// The body of a command that takes a record's `id`, changes it and answers
// null (the deletes, voiding).
template <void (*Change)(store::Connection&, std::string_view)>
Json by_id_command(const platform::App& app, const Args& args) {
  const std::string id = args.text("id");
  store::Connection conn = store::open_app_db(app, store::Access::kWrite);
  Change(conn, id);
  return nullptr;
}

// Tables of each subsystem's commands, joined by the dispatch.
std::span<const Command> setting_commands();
std::span<const Command> receipt_commands();
std::span<const Command> directory_commands();
std::span<const Command> report_commands();
std::span<const Command> file_commands();

// Looks the name up, byte for byte. Gives nothing, without looking at the
// arguments, when the name is none of the program's commands (the shell then
// answers unknown_command_text). Otherwise every path gives exactly one reply,
// and any connection the command opened is closed before it.
std::optional<Reply> dispatch_command(const platform::App& app, std::string_view name,
                                      const CallBody& body);

std::string unknown_command_text(std::string_view name);

// The dispatch as a caller outside the window sees it: unknown names answered
// too. Used by the shell's bridge and the test tool.
Reply invoke_command(const platform::App& app, std::string_view name, const CallBody& body);

}  // namespace quorvi::commands

// Arbitrary command names and arguments through the real dispatch, on a data
// folder of the fuzzer's own. Every call must end in exactly one answer (a
// value or an error text), never a crash, a leak or an escaped exception;
// unknown names are answered by the unknown-name text only, and a call
// refused for its arguments touches nothing on disk.
//
// Input: up to 8 calls, one a line, each NAME, a tab, and the JSON argument
// value. A line without a tab calls with an empty object; arguments that are
// not JSON arrive as a raw bytes payload, as the bridge can deliver them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/dispatch.h"
#include "fuzz_support.h"
#include "platform/clock.h"

namespace {

using quorvi::Json;
using quorvi::fuzz::require;

// The program's 27 commands. Anything else must be unknown to the dispatch.
constexpr std::array<std::string_view, 27> kCommands = {"create_receipt", "list_receipts",
                                                        "void_receipt",   "set_receipt_paid",
                                                        "update_receipt", "get_stats",
                                                        "get_analytics",  "get_reminders",
                                                        "get_setting",    "set_setting",
                                                        "list_orgs",      "save_org",
                                                        "delete_org",     "list_places",
                                                        "save_place",     "delete_place",
                                                        "list_clients",   "save_client",
                                                        "delete_client",  "client_autofill",
                                                        "backup_db",      "restore_db",
                                                        "export_xlsx",    "save_pdf",
                                                        "print_pdf",      "process_signature_image",
                                                        "check_ledger"};

// Commands that never create the data folder: three never open the
// database, and the ledger's check only judges a file that is there.
constexpr std::array<std::string_view, 4> kWithoutDatabase = {
    "save_pdf", "print_pdf", "process_signature_image", "check_ledger"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

quorvi::fuzz::Scratch& scratch() {
  static quorvi::fuzz::Scratch s;
  return s;
}

void run_call(std::string_view line) {
  const std::size_t tab = line.find('\t');
  const std::string name(line.substr(0, tab));
  // Printing starts the print spooler or the desktop's opener: not a thing
  // to do thousands of times a second. Its argument reading is that of
  // save_pdf, which is fuzzed.
  if (name == "print_pdf") return;

  quorvi::commands::CallBody body;
  if (tab != std::string_view::npos) {
    Json args = Json::parse(line.substr(tab + 1), nullptr, false);
    if (args.is_discarded()) {
      body.bytes_payload = true;
    } else {
      body.object = std::move(args);
    }
  }
  if (body.object.is_object()) {
    for (const char* key : {"path", "destDir", "srcPath"}) {
      auto it = body.object.find(key);
      if (it != body.object.end() && it->is_string()) {
        *it = scratch().confine(it->get<std::string>()).string();
      }
    }
  }

  const quorvi::platform::App app(scratch().data(), quorvi::platform::system_clock());
  const bool had_data = std::filesystem::exists(scratch().data());
  std::optional<quorvi::commands::Reply> reply;
  try {
    reply = quorvi::commands::dispatch_command(app, name, body);
  } catch (...) {
    require(false, "an exception escaped the dispatch", name);
  }
  const bool has_data = std::filesystem::exists(scratch().data());

  if (!reply) {
    require(!one_of(kCommands, name), "a command of the table went unanswered", name);
    require(!has_data || had_data, "an unknown name created the data folder", name);
    const quorvi::commands::Reply unknown = quorvi::commands::invoke_command(app, name, body);
    require(!unknown.ok && unknown.error == "Command " + name + " not found",
            "wrong unknown-name answer", unknown.error);
    return;
  }
  require(one_of(kCommands, name), "a name outside the table was answered", name);
  if (reply->ok) {
    require(reply->error.empty(), "a success carried an error text", reply->error);
    // What the bridge does with every answer; must not throw.
    const std::string text = quorvi::commands::reply_value_text(*reply);
    if (reply->text) {
      require(reply->value.is_null(), "a written answer carried a value too", name);
      require(Json::accept(text), "a written answer is not JSON", text.substr(0, 200));
    }
  } else {
    require(!reply->error.empty(), "a failure without text", name);
    require(reply->value.is_null(), "a failure carried a value", reply->value.dump());
    if (reply->error.starts_with("invalid args `")) {
      require(reply->error.find("` for command `" + name + "`: ") != std::string::npos,
              "invalid-argument text without its command", reply->error);
      require(!has_data || had_data, "a refused argument created the data folder", name);
    }
  }
  if (one_of(kWithoutDatabase, name)) {
    require(!has_data || had_data, "a command without database created the data folder", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int runs = 0;
  if (++runs % 500 == 0) scratch().reset();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int calls = 0; calls < 8 && !input.empty(); ++calls) {
    const std::size_t eol = input.find('\n');
    run_call(input.substr(0, eol));
    input = eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
  }
  return 0;
}

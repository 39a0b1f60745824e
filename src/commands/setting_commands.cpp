/*
 * The setting commands: reading a key's stored text and writing one, each reading its arguments
 * before it opens the database.
 */
#include "commands/dispatch.h"
#include "store/database.h"
#include "store/settings.h"

namespace quorvi::commands {

namespace {

Json get_setting_command(const platform::App& app, const Args& args) {
  const std::string key = args.text("key");
  store::Connection conn = store::open_app_db(app);
  const auto value = store::read_setting(conn, key);
  // A key with no stored value answers JSON null rather than an empty text.
  return value ? Json(*value) : Json(nullptr);
}

Json set_setting_command(const platform::App& app, const Args& args) {
  const std::string key = args.text("key");
  const std::string value = args.text("value");
  // Opened for writing only after both arguments have been read.
  store::Connection conn = store::open_app_db(app, store::Access::kWrite);
  store::write_setting(conn, key, value);
  return nullptr;
}

constexpr Command kCommands[] = {
    {"get_setting", get_setting_command},
    {"set_setting", set_setting_command},
};

}  // namespace

std::span<const Command> setting_commands() {
  return kCommands;
}

}  // namespace quorvi::commands

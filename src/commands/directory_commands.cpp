#include "commands/dispatch.h"
#include "directory/directory.h"
#include "receipts/autofill.h"
#include "store/database.h"

namespace quorvi::commands {

namespace {

std::string list_orgs_command(const platform::App& app, const Args&) {
  store::Connection conn = store::open_app_db(app);
  return directory::write_organization_list(conn);
}

Json save_org_command(const platform::App& app, const Args& args) {
  const directory::SaveOrg input = args.record("input", directory::deserialize_save_org);
  store::Connection conn = store::open_app_db(app);
  return directory::save_org(conn, app.clock(), input);
}

std::string list_places_command(const platform::App& app, const Args&) {
  store::Connection conn = store::open_app_db(app);
  return directory::write_place_list(conn);
}

Json save_place_command(const platform::App& app, const Args& args) {
  const directory::SavePlace input = args.record("input", directory::deserialize_save_place);
  store::Connection conn = store::open_app_db(app);
  return directory::save_place(conn, app.clock(), input);
}

std::string list_clients_command(const platform::App& app, const Args& args) {
  const std::optional<std::string> search = args.optional_text("search");
  store::Connection conn = store::open_app_db(app);
  return directory::write_client_list(conn,
                                      search ? std::string_view(*search) : std::string_view());
}

Json save_client_command(const platform::App& app, const Args& args) {
  const directory::SaveClient input = args.record("input", directory::deserialize_save_client);
  store::Connection conn = store::open_app_db(app);
  return directory::save_client(conn, app.clock(), input);
}

Json client_autofill_command(const platform::App& app, const Args& args) {
  const std::string name = args.text("name");
  store::Connection conn = store::open_app_db(app);
  return receipts::client_autofill_to_json(receipts::client_autofill(conn, name));
}

constexpr Command kCommands[] = {
    {"list_orgs", nullptr, list_orgs_command},
    {"save_org", save_org_command},
    {"delete_org", by_id_command<directory::delete_org>},
    {"list_places", nullptr, list_places_command},
    {"save_place", save_place_command},
    {"delete_place", by_id_command<directory::delete_place>},
    {"list_clients", nullptr, list_clients_command},
    {"save_client", save_client_command},
    {"delete_client", by_id_command<directory::delete_client>},
    {"client_autofill", client_autofill_command},
};

}  // namespace

std::span<const Command> directory_commands() {
  return kCommands;
}

}  // namespace quorvi::commands

/*
 * Declares the directory commands for organizations, places and clients, plus client autofill, as
 * a table that directory_commands hands to dispatch. The templates bind free functions at compile
 * time, so each table entry is a plain function pointer. whole_list_command opens the ledger with
 * default access and returns the list text. save_command reads the "input" record first and only
 * then opens the ledger for writing, passing the app's clock to the save.
 */
#include "commands/dispatch.h"
#include "directory/directory.h"
#include "receipts/autofill.h"
#include "store/database.h"

namespace quorvi::commands {

namespace {

// A list answered whole, taking no arguments.
template <std::string (*List)(store::Connection&)>
std::string whole_list_command(const platform::App& app, const Args&) {
  store::Connection conn = store::open_app_db(app);
  return List(conn);
}

// A save of the `input` record, answered with the saved row's id.
template <typename Input, Input (*Read)(const Json&),
          std::string (*Save)(store::Connection&, const platform::Clock&, const Input&)>
Json save_command(const platform::App& app, const Args& args) {
  // The record is read before the database is opened, so a malformed argument fails without
  // opening the ledger for writing.
  const Input input = args.record("input", Read);
  store::Connection conn = store::open_app_db(app, store::Access::kWrite);
  return Save(conn, app.clock(), input);
}

std::string list_clients_command(const platform::App& app, const Args& args) {
  // An absent or null search reaches write_client_list as an empty view.
  const std::optional<std::string> search = args.optional_text("search");
  store::Connection conn = store::open_app_db(app);
  return directory::write_client_list(conn,
                                      search ? std::string_view(*search) : std::string_view());
}

Json client_autofill_command(const platform::App& app, const Args& args) {
  const std::string name = args.text("name");
  store::Connection conn = store::open_app_db(app);
  return receipts::client_autofill_to_json(receipts::client_autofill(conn, name));
}

// Dispatch takes the first entry whose name matches, searching the setting and receipt tables
// before this one. A name repeated in an earlier table would therefore hide the one here.
constexpr Command kCommands[] = {
    {"list_orgs", nullptr, whole_list_command<directory::write_organization_list>},
    {"save_org",
     save_command<directory::SaveOrg, directory::deserialize_save_org, directory::save_org>},
    {"delete_org", by_id_command<directory::delete_org>},
    {"list_places", nullptr, whole_list_command<directory::write_place_list>},
    {"save_place",
     save_command<directory::SavePlace, directory::deserialize_save_place, directory::save_place>},
    {"delete_place", by_id_command<directory::delete_place>},
    {"list_clients", nullptr, list_clients_command},
    {"save_client", save_command<directory::SaveClient, directory::deserialize_save_client,
                                 directory::save_client>},
    {"delete_client", by_id_command<directory::delete_client>},
    {"client_autofill", client_autofill_command},
};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const Command> directory_commands() {
  return kCommands;
}

}  // namespace quorvi::commands

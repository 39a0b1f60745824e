#include "commands/dispatch.h"
#include "directory/directory.h"
#include "receipts/autofill.h"
#include "store/database.h"

namespace quorvi {

namespace {

template <typename Record, typename Writer>
Json json_list(const std::vector<Record>& records, Writer writer) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(records.size());
  for (const Record& r : records) out.push_back(writer(r));
  return out;
}

Json list_orgs_command(const platform::App& app, const Args&) {
  db::Connection conn = db::open_app_db(app);
  return json_list(query_organizations(conn), serialize_organization);
}

Json save_org_command(const platform::App& app, const Args& args) {
  const SaveOrg input = args.record("input", deserialize_save_org);
  db::Connection conn = db::open_app_db(app);
  return save_org(conn, app.clock(), input);
}

Json delete_org_command(const platform::App& app, const Args& args) {
  const std::string id = args.text("id");
  db::Connection conn = db::open_app_db(app);
  delete_org(conn, id);
  return nullptr;
}

Json list_places_command(const platform::App& app, const Args&) {
  db::Connection conn = db::open_app_db(app);
  return json_list(query_places(conn), serialize_place);
}

Json save_place_command(const platform::App& app, const Args& args) {
  const SavePlace input = args.record("input", deserialize_save_place);
  db::Connection conn = db::open_app_db(app);
  return save_place(conn, app.clock(), input);
}

Json delete_place_command(const platform::App& app, const Args& args) {
  const std::string id = args.text("id");
  db::Connection conn = db::open_app_db(app);
  delete_place(conn, id);
  return nullptr;
}

Json list_clients_command(const platform::App& app, const Args& args) {
  const std::optional<std::string> search = args.optional_text("search");
  db::Connection conn = db::open_app_db(app);
  return json_list(list_clients(conn, search), serialize_client);
}

Json save_client_command(const platform::App& app, const Args& args) {
  const SaveClient input = args.record("input", deserialize_save_client);
  db::Connection conn = db::open_app_db(app);
  return save_client(conn, app.clock(), input);
}

Json delete_client_command(const platform::App& app, const Args& args) {
  const std::string id = args.text("id");
  db::Connection conn = db::open_app_db(app);
  delete_client(conn, id);
  return nullptr;
}

Json client_autofill_command(const platform::App& app, const Args& args) {
  const std::string name = args.text("name");
  db::Connection conn = db::open_app_db(app);
  return client_autofill_to_json(client_autofill(conn, name));
}

constexpr Command kCommands[] = {
    {"list_orgs", list_orgs_command},         {"save_org", save_org_command},
    {"delete_org", delete_org_command},       {"list_places", list_places_command},
    {"save_place", save_place_command},       {"delete_place", delete_place_command},
    {"list_clients", list_clients_command},   {"save_client", save_client_command},
    {"delete_client", delete_client_command}, {"client_autofill", client_autofill_command},
};

}  // namespace

std::span<const Command> directory_commands() {
  return kCommands;
}

}  // namespace quorvi

/*
 * Turns the field tables of the directory's records into the rest of the directory's pieces:
 * readers of save inputs, the people's two select texts, row readers, JSON serializers and row
 * writers. Keys, select expressions and members all come from the same tables, so they stay in
 * step. Both client selects emit the own fields and then the figures, in the order kClientFields
 * lists them.
 */
#include "directory/records.h"

#include <type_traits>

#include "base/values.h"

namespace quorvi::directory {

namespace {

// The save inputs' shapes, one line a field.
constexpr auto kSaveOrgInput = store::fields(store::input("id", &SaveOrg::id),               //
                                             store::required_input("name", &SaveOrg::name),  //
                                             store::input("contact", &SaveOrg::contact),     //
                                             store::input("notes", &SaveOrg::notes));

constexpr auto kSavePlaceInput = store::fields(store::input("id", &SavePlace::id),               //
                                               store::required_input("name", &SavePlace::name),  //
                                               store::input("org_id", &SavePlace::org_id),       //
                                               store::input("notes", &SavePlace::notes));

// Only name uses required_input here, as in the two inputs above.
constexpr auto kSaveClientInput =
    store::fields(store::input("id", &SaveClient::id),               //
                  store::required_input("name", &SaveClient::name),  //
                  store::input("contact", &SaveClient::contact),     //
                  store::input("pan", &SaveClient::pan),             //
                  store::input("notes", &SaveClient::notes),         //
                  store::input("org_id", &SaveClient::org_id),       //
                  store::input("place_id", &SaveClient::place_id));

// Left joins, so a person without an organisation or place, or linked to a deleted one, still has
// a row with null names.
constexpr const char* kClientLinks =
    " FROM clients c"
    " LEFT JOIN organizations o ON o.id = c.org_id"
    " LEFT JOIN places p ON p.id = c.place_id";

// A figure as a column: one that is a number is 0 for a person with none.
template <typename Figure>
std::string figure_column(const Figure&, std::string value) {
  // For a person with no active receipts, the receipt count and total billed come out 0 instead of
  // NULL, while last_receipt_date, not a number, stays NULL.
  if constexpr (std::is_arithmetic_v<typename Figure::value_type>) {
    return "COALESCE(" + value + ", 0)";
  }
  return value;
}

}  // namespace

SaveOrg deserialize_save_org(const Json& value) {
  return store::read_input<SaveOrg>(kSaveOrgInput, value, "SaveOrg", 2);
}

SavePlace deserialize_save_place(const Json& value) {
  return store::read_input<SavePlace>(kSavePlaceInput, value, "SavePlace", 3);
}

SaveClient deserialize_save_client(const Json& value) {
  return store::read_input<SaveClient>(kSaveClientInput, value, "SaveClient", 7);
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  // For example, "  Acme " gives "Acme", and a text of only spaces gives nothing.
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_view(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

const std::string& client_select() {
  static const std::string sql = [] {
    std::string out = "SELECT " + store::column_list(kClientOwnFields);
    store::for_each_field(kClientFigures, [&](const auto& f, int) {
      // Each figure becomes a correlated subquery over that person's active receipts, so every row
      // runs one search per figure.
      out += ", " + figure_column(f, std::string("(SELECT ") + f.column +
                                         " FROM receipts r WHERE r.client_id = c.id AND"
                                         " r.status = 'active')");
    });
    return out + kClientLinks;
  }();
  return sql;
}

const std::string& every_client_select() {
  static const std::string sql = [] {
    std::string out = "SELECT " + store::column_list(kClientOwnFields);
    // One grouped pass over the active receipts, each figure aliased by its key so the outer
    // select can read it as a.<key>.
    std::string pass = "SELECT client_id";
    store::for_each_field(kClientFigures, [&](const auto& f, int) {
      out += ", " + figure_column(f, std::string("a.") + f.key);
      pass += std::string(", ") + f.column + " AS " + f.key;
    });
    pass += " FROM receipts WHERE status = 'active' GROUP BY client_id";
    // The pass is left joined so that people with no active receipts keep their row; their figures
    // stay null until figure_column's COALESCE.
    return out + kClientLinks + " LEFT JOIN (" + pass + ") a ON a.client_id = c.id";
  }();
  return sql;
}

Organization read_organization_row(const store::Statement& row) {
  // read_row takes the columns in the field table's order, the same order the select lists them.
  return store::read_row<Organization>(kOrganizationFields, row);
}

Place read_place_row(const store::Statement& row) {
  return store::read_row<Place>(kPlaceFields, row);
}

Client read_client_row(const store::Statement& row) {
  return store::read_row<Client>(kClientFields, row);
}

Json serialize_organization(const Organization& org) {
  return store::to_json(kOrganizationFields, org);
}

Json serialize_place(const Place& place) {
  return store::to_json(kPlaceFields, place);
}

Json serialize_client(const Client& client) {
  return store::to_json(kClientFields, client);
}

void write_organization_row(JsonWriter& out, const store::Statement& row) {
  // Writes the object from the statement's current row without building an Organization first.
  store::write_row(kOrganizationFields, out, row);
}

void write_place_row(JsonWriter& out, const store::Statement& row) {
  store::write_row(kPlaceFields, out, row);
}

void write_client_row(JsonWriter& out, const store::Statement& row) {
  store::write_row(kClientFields, out, row);
}

}  // namespace quorvi::directory

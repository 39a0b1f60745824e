#include "directory/records.h"

#include <type_traits>

#include "base/values.h"

namespace quorvi {

namespace {

// A text field that may be left out (giving "") but never sent as null.
std::string text_or_empty(const RecordFields& fields, std::size_t index) {
  const Json* v = fields.raw_field(index);
  return v ? json_text(*v) : std::string();
}

// An id or link: absent and null both mean none.
std::optional<std::string> optional_id(const RecordFields& fields, std::size_t index) {
  const Json* v = fields.optional_field(index);
  return v ? std::optional<std::string>(json_text(*v)) : std::nullopt;
}

constexpr const char* kClientLinks =
    " FROM clients c"
    " LEFT JOIN organizations o ON o.id = c.org_id"
    " LEFT JOIN places p ON p.id = c.place_id";

// A figure as a column: one that is a number is 0 for a person with none.
template <typename Figure>
std::string figure_column(const Figure&, std::string value) {
  if constexpr (std::is_arithmetic_v<typename Figure::value_type>) {
    return "COALESCE(" + value + ", 0)";
  }
  return value;
}

}  // namespace

SaveOrg deserialize_save_org(const Json& value) {
  RecordFields fields(value, "SaveOrg", {"id", "name", "contact", "notes"}, 2);
  SaveOrg r;
  r.id = optional_id(fields, 0);
  r.name = json_text(fields.required_field(1));
  r.contact = text_or_empty(fields, 2);
  r.notes = text_or_empty(fields, 3);
  return r;
}

SavePlace deserialize_save_place(const Json& value) {
  RecordFields fields(value, "SavePlace", {"id", "name", "org_id", "notes"}, 3);
  SavePlace r;
  r.id = optional_id(fields, 0);
  r.name = json_text(fields.required_field(1));
  r.org_id = optional_id(fields, 2);
  r.notes = text_or_empty(fields, 3);
  return r;
}

SaveClient deserialize_save_client(const Json& value) {
  RecordFields fields(value, "SaveClient",
                      {"id", "name", "contact", "pan", "notes", "org_id", "place_id"}, 7);
  SaveClient r;
  r.id = optional_id(fields, 0);
  r.name = json_text(fields.required_field(1));
  r.contact = text_or_empty(fields, 2);
  r.pan = text_or_empty(fields, 3);
  r.notes = text_or_empty(fields, 4);
  r.org_id = optional_id(fields, 5);
  r.place_id = optional_id(fields, 6);
  return r;
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_view(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

const std::string& client_select() {
  static const std::string sql = [] {
    std::string out = "SELECT " + db::column_list(kClientOwnFields);
    db::for_each_field(kClientFigures, [&](const auto& f, int) {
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
    std::string out = "SELECT " + db::column_list(kClientOwnFields);
    std::string pass = "SELECT client_id";
    db::for_each_field(kClientFigures, [&](const auto& f, int) {
      out += ", " + figure_column(f, std::string("a.") + f.key);
      pass += std::string(", ") + f.column + " AS " + f.key;
    });
    pass += " FROM receipts WHERE status = 'active' GROUP BY client_id";
    return out + kClientLinks + " LEFT JOIN (" + pass + ") a ON a.client_id = c.id";
  }();
  return sql;
}

Organization read_organization_row(const db::Statement& row) {
  return db::read_row<Organization>(kOrganizationFields, row);
}

Place read_place_row(const db::Statement& row) {
  return db::read_row<Place>(kPlaceFields, row);
}

Client read_client_row(const db::Statement& row) {
  return db::read_row<Client>(kClientFields, row);
}

Json serialize_organization(const Organization& org) {
  return db::to_json(kOrganizationFields, org);
}

Json serialize_place(const Place& place) {
  return db::to_json(kPlaceFields, place);
}

Json serialize_client(const Client& client) {
  return db::to_json(kClientFields, client);
}

void write_organization_row(JsonWriter& out, const db::Statement& row) {
  db::write_row(kOrganizationFields, out, row);
}

void write_place_row(JsonWriter& out, const db::Statement& row) {
  db::write_row(kPlaceFields, out, row);
}

void write_client_row(JsonWriter& out, const db::Statement& row) {
  db::write_row(kClientFields, out, row);
}

}  // namespace quorvi

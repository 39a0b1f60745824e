#include "directory/records.h"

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

Json nullable(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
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

Organization read_organization_row(const db::Statement& row) {
  Organization o;
  o.id = row.text(0);
  o.name = row.text(1);
  o.contact = row.text(2);
  o.notes = row.text(3);
  o.created_at = row.text(4);
  o.place_count = row.integer(5);
  o.client_count = row.integer(6);
  return o;
}

Place read_place_row(const db::Statement& row) {
  Place p;
  p.id = row.text(0);
  p.name = row.text(1);
  p.org_id = row.optional_text(2);
  p.org_name = row.optional_text(3);
  p.notes = row.text(4);
  p.created_at = row.text(5);
  p.client_count = row.integer(6);
  return p;
}

Client read_client_row(const db::Statement& row) {
  Client c;
  c.id = row.text(0);
  c.name = row.text(1);
  c.contact = row.text(2);
  c.pan = row.text(3);
  c.notes = row.text(4);
  c.org_id = row.optional_text(5);
  c.org_name = row.optional_text(6);
  c.place_id = row.optional_text(7);
  c.place_name = row.optional_text(8);
  c.created_at = row.text(9);
  c.receipt_count = row.integer(10);
  c.total_billed = row.real(11);
  c.last_receipt_date = row.optional_text(12);
  return c;
}

Json serialize_organization(const Organization& o) {
  Json out = Json::object();
  out["id"] = o.id;
  out["name"] = o.name;
  out["contact"] = o.contact;
  out["notes"] = o.notes;
  out["created_at"] = o.created_at;
  out["place_count"] = o.place_count;
  out["client_count"] = o.client_count;
  return out;
}

Json serialize_place(const Place& p) {
  Json out = Json::object();
  out["id"] = p.id;
  out["name"] = p.name;
  out["org_id"] = nullable(p.org_id);
  out["org_name"] = nullable(p.org_name);
  out["notes"] = p.notes;
  out["created_at"] = p.created_at;
  out["client_count"] = p.client_count;
  return out;
}

Json serialize_client(const Client& c) {
  // Built in place with the room reserved: the people list writes thousands.
  Json out = Json::object();
  auto& fields = out.get_ref<Json::object_t&>();
  fields.reserve(13);
  fields.emplace_back("id", c.id);
  fields.emplace_back("name", c.name);
  fields.emplace_back("contact", c.contact);
  fields.emplace_back("pan", c.pan);
  fields.emplace_back("notes", c.notes);
  fields.emplace_back("org_id", nullable(c.org_id));
  fields.emplace_back("org_name", nullable(c.org_name));
  fields.emplace_back("place_id", nullable(c.place_id));
  fields.emplace_back("place_name", nullable(c.place_name));
  fields.emplace_back("created_at", c.created_at);
  fields.emplace_back("receipt_count", c.receipt_count);
  fields.emplace_back("total_billed", c.total_billed);
  fields.emplace_back("last_receipt_date", nullable(c.last_receipt_date));
  return out;
}

void write_organization_row(JsonWriter& out, const db::Statement& row) {
  out.begin_object();
  out.key("id");
  out.string(row.text_view(0));
  out.key("name");
  out.string(row.text_view(1));
  out.key("contact");
  out.string(row.text_view(2));
  out.key("notes");
  out.string(row.text_view(3));
  out.key("created_at");
  out.string(row.text_view(4));
  out.key("place_count");
  out.integer(row.integer(5));
  out.key("client_count");
  out.integer(row.integer(6));
  out.end_object();
}

void write_place_row(JsonWriter& out, const db::Statement& row) {
  out.begin_object();
  out.key("id");
  out.string(row.text_view(0));
  out.key("name");
  out.string(row.text_view(1));
  out.key("org_id");
  out.optional_string(row.optional_text_view(2));
  out.key("org_name");
  out.optional_string(row.optional_text_view(3));
  out.key("notes");
  out.string(row.text_view(4));
  out.key("created_at");
  out.string(row.text_view(5));
  out.key("client_count");
  out.integer(row.integer(6));
  out.end_object();
}

void write_client_row(JsonWriter& out, const db::Statement& row) {
  out.begin_object();
  out.key("id");
  out.string(row.text_view(0));
  out.key("name");
  out.string(row.text_view(1));
  out.key("contact");
  out.string(row.text_view(2));
  out.key("pan");
  out.string(row.text_view(3));
  out.key("notes");
  out.string(row.text_view(4));
  out.key("org_id");
  out.optional_string(row.optional_text_view(5));
  out.key("org_name");
  out.optional_string(row.optional_text_view(6));
  out.key("place_id");
  out.optional_string(row.optional_text_view(7));
  out.key("place_name");
  out.optional_string(row.optional_text_view(8));
  out.key("created_at");
  out.string(row.text_view(9));
  out.key("receipt_count");
  out.integer(row.integer(10));
  out.key("total_billed");
  out.number(row.real(11));
  out.key("last_receipt_date");
  out.optional_string(row.optional_text_view(12));
  out.end_object();
}

}  // namespace quorvi

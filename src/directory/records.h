#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/json_writer.h"
#include "store/sqlite.h"

namespace quorvi {

// The directory's records as the commands answer them. Absent links and
// names of missing link targets are empty optionals (null in JSON); contact,
// PAN and notes are stored as empty text when there is none.
struct Organization {
  std::string id;
  std::string name;
  std::string contact;
  std::string notes;
  std::string created_at;
  std::int64_t place_count = 0;
  std::int64_t client_count = 0;
};

struct Place {
  std::string id;
  std::string name;
  std::optional<std::string> org_id;
  std::optional<std::string> org_name;
  std::string notes;
  std::string created_at;
  std::int64_t client_count = 0;
};

// A person. The three figures count only active receipts linked by
// client_id; a receipt that merely carries the same name counts for nobody.
struct Client {
  std::string id;
  std::string name;
  std::string contact;
  std::string pan;
  std::string notes;
  std::optional<std::string> org_id;
  std::optional<std::string> org_name;
  std::optional<std::string> place_id;
  std::optional<std::string> place_name;
  std::string created_at;
  std::int64_t receipt_count = 0;
  double total_billed = 0;
  std::optional<std::string> last_receipt_date;
};

// Save inputs, kept as sent: trimming, the name check and the meaning of an
// empty id or link belong to saving.
struct SaveOrg {
  std::optional<std::string> id;
  std::string name;
  std::string contact;
  std::string notes;
};

struct SavePlace {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> org_id;
  std::string notes;
};

struct SaveClient {
  std::optional<std::string> id;
  std::string name;
  std::string contact;
  std::string pan;
  std::string notes;
  std::optional<std::string> org_id;
  std::optional<std::string> place_id;
};

// Readers of the `input` argument, from the object form or the array form.
// They throw JsonReadError naming "struct SaveOrg" (etc.) in their reason.
SaveOrg deserialize_save_org(const Json& value);
SavePlace deserialize_save_place(const Json& value);
SaveClient deserialize_save_client(const Json& value);

// Absent stays absent; a text is trimmed and absent when nothing is left.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text);

// The people query without WHERE or ORDER BY: callers append the rest. Its 13
// columns are those read_client_row reads, in order; the left joins keep
// people whose links are NULL or point at rows that no longer exist.
inline constexpr const char* CLIENT_SELECT =
    "SELECT c.id, c.name, c.contact, c.pan, c.notes,\n"
    "        c.org_id, o.name, c.place_id, p.name, c.created_at,\n"
    "        (SELECT COUNT(*) FROM receipts r WHERE r.client_id = c.id AND r.status = 'active'),\n"
    "        COALESCE((SELECT SUM(r.amount) FROM receipts r WHERE r.client_id = c.id AND r.status "
    "= 'active'), 0),\n"
    "        (SELECT MAX(r.date) FROM receipts r WHERE r.client_id = c.id AND r.status = "
    "'active')\n"
    "     FROM clients c\n"
    "     LEFT JOIN organizations o ON o.id = c.org_id\n"
    "     LEFT JOIN places p ON p.id = c.place_id";

// Row readers: a value of the wrong type fails the whole query with the
// database error's text (quorvi::Error).
Organization read_organization_row(const db::Statement& row);
Place read_place_row(const db::Statement& row);
Client read_client_row(const db::Statement& row);

// JSON objects with the keys in their fixed order; absent values as null.
Json serialize_organization(const Organization& org);
Json serialize_place(const Place& place);
Json serialize_client(const Client& client);

// The rows as the serializers write the records read from them, with the same
// column checks, without the records in between.
void write_organization_row(JsonWriter& out, const db::Statement& row);
void write_place_row(JsonWriter& out, const db::Statement& row);
void write_client_row(JsonWriter& out, const db::Statement& row);

}  // namespace quorvi

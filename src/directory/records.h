#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "base/json.h"
#include "base/json_writer.h"
#include "store/fields.h"
#include "store/sqlite.h"

namespace quorvi::directory {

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

// Each record's shape, one line a field: its key, the expression its list
// selects and its member. The keys of the answers, the select lists, the row
// readers and the JSON writers all come from these.
inline constexpr auto kOrganizationFields = store::fields(
    store::field("id", "o.id", &Organization::id),                 //
    store::field("name", "o.name", &Organization::name),           //
    store::field("contact", "o.contact", &Organization::contact),  //
    store::field("notes", "o.notes", &Organization::notes),        //
    store::field("created_at", "o.created_at", &Organization::created_at),
    store::field("place_count", "(SELECT COUNT(*) FROM places p WHERE p.org_id = o.id)",
                 &Organization::place_count),
    store::field("client_count", "(SELECT COUNT(*) FROM clients c WHERE c.org_id = o.id)",
                 &Organization::client_count));

inline constexpr auto kPlaceFields = store::fields(
    store::field("id", "p.id", &Place::id),                //
    store::field("name", "p.name", &Place::name),          //
    store::field("org_id", "p.org_id", &Place::org_id),    //
    store::field("org_name", "o.name", &Place::org_name),  //
    store::field("notes", "p.notes", &Place::notes),       //
    store::field("created_at", "p.created_at", &Place::created_at),
    store::field("client_count", "(SELECT COUNT(*) FROM clients c WHERE c.place_id = p.id)",
                 &Place::client_count));

// A person's own fields and the names of the links (`c` the person, `o` and
// `p` the linked organisation and place) ...
inline constexpr auto kClientOwnFields =
    store::fields(store::field("id", "c.id", &Client::id),                    //
                  store::field("name", "c.name", &Client::name),              //
                  store::field("contact", "c.contact", &Client::contact),     //
                  store::field("pan", "c.pan", &Client::pan),                 //
                  store::field("notes", "c.notes", &Client::notes),           //
                  store::field("org_id", "c.org_id", &Client::org_id),        //
                  store::field("org_name", "o.name", &Client::org_name),      //
                  store::field("place_id", "c.place_id", &Client::place_id),  //
                  store::field("place_name", "p.name", &Client::place_name),  //
                  store::field("created_at", "c.created_at", &Client::created_at));
// ... then the figures, each an aggregate over the person's active receipts.
// A figure that is a number is 0 for a person with none.
inline constexpr auto kClientFigures =
    store::fields(store::field("receipt_count", "COUNT(*)", &Client::receipt_count),
                  store::field("total_billed", "SUM(amount)", &Client::total_billed),
                  store::field("last_receipt_date", "MAX(date)", &Client::last_receipt_date));
inline constexpr auto kClientFields = std::tuple_cat(kClientOwnFields, kClientFigures);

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

// The people query without WHERE or ORDER BY: callers append the rest. Its
// columns are those read_client_row reads, in order, each figure searched
// for the person in the receipts; the left joins keep people whose links are
// NULL or point at rows that no longer exist.
const std::string& client_select();
// The same answer for everybody, with the figures taken in one pass over the
// receipts' link index instead of one search of it per person and figure.
// The pass walks each person's receipts in the index's order, as the searches
// do, so the sums are the same to the bit. A search keeps client_select():
// the pass would read every receipt for the few people found.
const std::string& every_client_select();

// Row readers: a value of the wrong type fails the whole query with the
// database error's text (quorvi::Error).
Organization read_organization_row(const store::Statement& row);
Place read_place_row(const store::Statement& row);
Client read_client_row(const store::Statement& row);

// JSON objects with the keys in their fixed order; absent values as null.
Json serialize_organization(const Organization& org);
Json serialize_place(const Place& place);
Json serialize_client(const Client& client);

// The rows as the serializers write the records read from them, with the same
// column checks, without the records in between.
void write_organization_row(JsonWriter& out, const store::Statement& row);
void write_place_row(JsonWriter& out, const store::Statement& row);
void write_client_row(JsonWriter& out, const store::Statement& row);

}  // namespace quorvi::directory

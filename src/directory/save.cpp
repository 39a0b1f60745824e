/*
 * Validates and normalises directory records (organisations, places, clients) before storing them:
 * names must be non-blank after trimming, an optional link must name an existing row, and other
 * text is trimmed. write_record then inserts a new row with a fresh UUID and creation time, or
 * updates the row whose id was given, and each save turns "no such row" into an error.
 * resolve_receipt_client finds or makes a client for a receipt. The deletes clear every link to a
 * record before removing it.
 */
#include <string>

#include "base/error.h"
#include "base/values.h"
#include "directory/directory.h"
#include "platform/uuid.h"

namespace quorvi::directory {

namespace {

// A link that is present after trimming must point at an existing row.
std::optional<std::string> checked_link(store::Connection& conn, std::string_view table,
                                        const std::optional<std::string>& link) {
  // An id that trims to empty counts as no link, so it is stored as none and never looked up.
  std::optional<std::string> id = trimmed_or_none(link);
  if (id) ensure_linked_exists(conn, table, *id);
  return id;
}

std::string require_name(std::string_view name, const char* message) {
  // The trimmed text is what gets stored, not only what is tested.
  std::string trimmed = trim(name);
  if (trimmed.empty()) throw Error(message);
  return trimmed;
}

bool record_exists(store::Connection& conn, std::string_view table, std::string_view id) {
  // The table name is joined into the SQL text because it cannot be bound; callers here pass fixed
  // names.
  store::Statement count =
      conn.prepare("SELECT COUNT(*) FROM " + std::string(table) + " WHERE id = ?1");
  count.bind(1, id);
  count.step();
  return count.integer(0) > 0;
}

// What a save writes of each record: its own columns, trimmed and checked
// before. A new row also gets a fresh id and the moment it was saved.
inline constexpr auto kOrgColumns = store::fields(store::field("name", &SaveOrg::name),        //
                                                  store::field("contact", &SaveOrg::contact),  //
                                                  store::field("notes", &SaveOrg::notes));
inline constexpr auto kPlaceColumns = store::fields(store::field("name", &SavePlace::name),      //
                                                    store::field("org_id", &SavePlace::org_id),  //
                                                    store::field("notes", &SavePlace::notes));
inline constexpr auto kClientColumns =
    store::fields(store::field("name", &SaveClient::name),        //
                  store::field("contact", &SaveClient::contact),  //
                  store::field("pan", &SaveClient::pan),          //
                  store::field("notes", &SaveClient::notes),      //
                  store::field("org_id", &SaveClient::org_id),    //
                  store::field("place_id", &SaveClient::place_id));

// Inserts the record as a new row and gives its id, or (with an id) updates
// that row and gives nothing when there is no such row.
template <typename Table, typename Record>
std::optional<std::string> write_record(store::Connection& conn, const platform::Clock& clock,
                                        const char* table_name, const Table& columns,
                                        const Record& record) {
  // The record's columns take placeholders 1..N in order, then the id and created_at follow;
  // kOrgColumns has 3 fields, so the id binds to ?4 and created_at to ?5 on insert, and the id to
  // ?4 on update.
  constexpr int kIdPlace = static_cast<int>(std::tuple_size_v<Table>) + 1;
  if (!record.id) {
    std::string new_id = platform::new_uuid_v4();
    store::Statement insert =
        conn.prepare(store::insert_statement(columns, table_name, {"id", "created_at"}));
    store::bind_record(columns, insert, record)
        .bind(kIdPlace, std::string_view(new_id))
        .bind(kIdPlace + 1, std::string_view(platform::rfc3339(clock.now())))
        .run();
    return new_id;
  }
  store::Statement update = conn.prepare(store::update_statement(columns, table_name));
  store::bind_record(columns, update, record).bind(kIdPlace, std::string_view(*record.id)).run();
  // changes() counts rows the update touched, so zero means no row has that id.
  if (conn.changes() == 0) return std::nullopt;
  return *record.id;
}

void run_each(store::Connection& conn, std::initializer_list<const char*> statements,
              std::string_view id) {
  // Each statement runs in the given order, with the id as its only parameter ?1.
  for (const char* sql : statements) conn.prepare(sql).bind(1, id).run();
}

}  // namespace

void ensure_linked_exists(store::Connection& conn, std::string_view table, std::string_view id) {
  if (!record_exists(conn, table, id)) {
    std::string_view kind = table;
    // Table names are plural, so one trailing s is dropped: "places" gives "Linked place no longer
    // exists".
    if (kind.ends_with('s')) kind.remove_suffix(1);
    throw Error("Linked " + std::string(kind) + " no longer exists");
  }
}

std::string org_save_error_text(const Error& database_error) {
  // A unique-constraint failure is reported as a duplicate name; any other error keeps its own
  // text.
  if (database_error.sqlite_code() == SQLITE_CONSTRAINT_UNIQUE) {
    return "An organisation with this name already exists";
  }
  return database_error.what();
}

std::string save_org(store::Connection& conn, const platform::Clock& clock, const SaveOrg& input) {
  SaveOrg org;
  // The name is checked first, so a blank name fails before the id or any other field is looked
  // at.
  org.name = require_name(input.name, "Organisation name is required");
  org.id = trimmed_or_none(input.id);
  org.contact = trim(input.contact);
  org.notes = trim(input.notes);
  std::optional<std::string> id;
  try {
    id = write_record(conn, clock, "organizations", kOrgColumns, org);
  } catch (const Error& e) {
    // The engine's code is kept on the new error, so callers can still tell what kind of failure
    // it was.
    throw Error(org_save_error_text(e), e.sqlite_code());
  }
  if (!id) throw Error("Organisation not found");
  return *id;
}

std::string save_place(store::Connection& conn, const platform::Clock& clock,
                       const SavePlace& input) {
  SavePlace place;
  place.name = require_name(input.name, "Place name is required");
  // The link is checked before the write, so a missing organisation throws with nothing written.
  place.org_id = checked_link(conn, "organizations", input.org_id);
  place.id = trimmed_or_none(input.id);
  place.notes = trim(input.notes);
  std::optional<std::string> id = write_record(conn, clock, "places", kPlaceColumns, place);
  if (!id) throw Error("Place not found");
  return *id;
}

std::string save_client(store::Connection& conn, const platform::Clock& clock,
                        const SaveClient& input) {
  SaveClient person;
  person.name = require_name(input.name, "Name is required");
  // The PAN is trimmed and upper-cased, so " abcde1234f " is stored as "ABCDE1234F".
  person.pan = upper_case(trim_view(input.pan));
  person.org_id = checked_link(conn, "organizations", input.org_id);
  person.place_id = checked_link(conn, "places", input.place_id);
  person.id = trimmed_or_none(input.id);
  person.contact = trim(input.contact);
  person.notes = trim(input.notes);
  std::optional<std::string> id = write_record(conn, clock, "clients", kClientColumns, person);
  if (!id) throw Error("Person not found");
  return *id;
}

std::string resolve_receipt_client(store::Connection& conn, const platform::Clock& clock,
                                   const std::optional<std::string>& client_id,
                                   std::string_view client_name,
                                   const std::optional<std::string>& contact) {
  // The id is looked up exactly as received; only its emptiness is judged trimmed.
  if (client_id && !trim_view(*client_id).empty() && record_exists(conn, "clients", *client_id)) {
    return *client_id;
  }
  // When the id finds nothing, an existing client with this name is reused; only when both fail is
  // a new client made.
  if (std::optional<std::string> id = find_client_id_by_name(conn, client_name)) return *id;
  SaveClient person;
  person.name = client_name;
  person.contact = contact.value_or("");
  // The record has no id, so write_record inserts and always returns a value; name and contact are
  // stored as given, without save_client's trimming or checks.
  return *write_record(conn, clock, "clients", kClientColumns, person);
}

void delete_org(store::Connection& conn, std::string_view id) {
  // Links are cleared before the delete, so no place or client is left pointing at a removed
  // organisation.
  run_each(conn,
           {"UPDATE places SET org_id = NULL WHERE org_id = ?1",
            "UPDATE clients SET org_id = NULL WHERE org_id = ?1",
            "DELETE FROM organizations WHERE id = ?1"},
           id);
}

void delete_place(store::Connection& conn, std::string_view id) {
  run_each(conn,
           {"UPDATE clients SET place_id = NULL WHERE place_id = ?1",
            "DELETE FROM places WHERE id = ?1"},
           id);
}

void delete_client(store::Connection& conn, std::string_view id) {
  // kDetachClientReceipts runs before the client row is deleted, with the same id bound.
  run_each(conn, {kDetachClientReceipts, "DELETE FROM clients WHERE id = ?1"}, id);
}

}  // namespace quorvi::directory

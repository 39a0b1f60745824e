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
  std::optional<std::string> id = trimmed_or_none(link);
  if (id) ensure_linked_exists(conn, table, *id);
  return id;
}

std::string require_name(std::string_view name, const char* message) {
  std::string trimmed = trim(name);
  if (trimmed.empty()) throw Error(message);
  return trimmed;
}

bool record_exists(store::Connection& conn, std::string_view table, std::string_view id) {
  store::Statement count =
      conn.prepare("SELECT COUNT(*) FROM " + std::string(table) + " WHERE id = ?1");
  count.bind(1, id);
  count.step();
  return count.integer(0) > 0;
}

struct NewClientRow {
  std::string_view name;
  std::string_view contact;
  std::string_view pan;
  std::string_view notes;
  const std::optional<std::string>& org_id;
  const std::optional<std::string>& place_id;
};

std::string insert_client(store::Connection& conn, const platform::Clock& clock,
                          const NewClientRow& row) {
  std::string new_id = platform::new_uuid_v4();
  conn.prepare(
          "INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at)\n"
          "                 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, std::string_view(new_id))
      .bind(2, row.name)
      .bind(3, row.contact)
      .bind(4, row.pan)
      .bind(5, row.notes)
      .bind(6, row.org_id)
      .bind(7, row.place_id)
      .bind(8, std::string_view(platform::rfc3339(clock.now())))
      .run();
  return new_id;
}

void run_each(store::Connection& conn, std::initializer_list<const char*> statements,
              std::string_view id) {
  for (const char* sql : statements) conn.prepare(sql).bind(1, id).run();
}

}  // namespace

void ensure_linked_exists(store::Connection& conn, std::string_view table, std::string_view id) {
  if (!record_exists(conn, table, id)) {
    std::string_view kind = table;
    if (kind.ends_with('s')) kind.remove_suffix(1);
    throw Error("Linked " + std::string(kind) + " no longer exists");
  }
}

std::string org_save_error_text(const Error& database_error) {
  if (database_error.sqlite_code() == SQLITE_CONSTRAINT_UNIQUE) {
    return "An organisation with this name already exists";
  }
  return database_error.what();
}

std::string save_org(store::Connection& conn, const platform::Clock& clock, const SaveOrg& input) {
  const std::string name = require_name(input.name, "Organisation name is required");
  const std::optional<std::string> id = trimmed_or_none(input.id);
  const std::string contact = trim(input.contact);
  const std::string notes = trim(input.notes);
  try {
    if (!id) {
      std::string new_id = platform::new_uuid_v4();
      conn.prepare(
              "INSERT INTO organizations (id, name, contact, notes, created_at)\n"
              "                 VALUES (?1, ?2, ?3, ?4, ?5)")
          .bind(1, new_id)
          .bind(2, name)
          .bind(3, contact)
          .bind(4, notes)
          .bind(5, platform::rfc3339(clock.now()))
          .run();
      return new_id;
    }
    conn.prepare("UPDATE organizations SET name = ?1, contact = ?2, notes = ?3 WHERE id = ?4")
        .bind(1, name)
        .bind(2, contact)
        .bind(3, notes)
        .bind(4, *id)
        .run();
  } catch (const Error& e) {
    throw Error(org_save_error_text(e), e.sqlite_code());
  }
  if (conn.changes() == 0) throw Error("Organisation not found");
  return *id;
}

std::string save_place(store::Connection& conn, const platform::Clock& clock,
                       const SavePlace& input) {
  const std::string name = require_name(input.name, "Place name is required");
  const std::optional<std::string> org_id = checked_link(conn, "organizations", input.org_id);
  const std::optional<std::string> id = trimmed_or_none(input.id);
  const std::string notes = trim(input.notes);
  if (!id) {
    std::string new_id = platform::new_uuid_v4();
    conn.prepare(
            "INSERT INTO places (id, name, org_id, notes, created_at)\n"
            "                 VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, new_id)
        .bind(2, name)
        .bind(3, org_id)
        .bind(4, notes)
        .bind(5, platform::rfc3339(clock.now()))
        .run();
    return new_id;
  }
  conn.prepare("UPDATE places SET name = ?1, org_id = ?2, notes = ?3 WHERE id = ?4")
      .bind(1, name)
      .bind(2, org_id)
      .bind(3, notes)
      .bind(4, *id)
      .run();
  if (conn.changes() == 0) throw Error("Place not found");
  return *id;
}

std::string save_client(store::Connection& conn, const platform::Clock& clock,
                        const SaveClient& input) {
  const std::string name = require_name(input.name, "Name is required");
  const std::string pan = upper_case(trim_view(input.pan));
  const std::optional<std::string> org_id = checked_link(conn, "organizations", input.org_id);
  const std::optional<std::string> place_id = checked_link(conn, "places", input.place_id);
  const std::optional<std::string> id = trimmed_or_none(input.id);
  const std::string contact = trim(input.contact);
  const std::string notes = trim(input.notes);
  if (!id) return insert_client(conn, clock, {name, contact, pan, notes, org_id, place_id});
  conn.prepare(
          "UPDATE clients SET name = ?1, contact = ?2, pan = ?3, notes = ?4,\n"
          "                            org_id = ?5, place_id = ?6 WHERE id = ?7")
      .bind(1, name)
      .bind(2, contact)
      .bind(3, pan)
      .bind(4, notes)
      .bind(5, org_id)
      .bind(6, place_id)
      .bind(7, *id)
      .run();
  if (conn.changes() == 0) throw Error("Person not found");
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
  if (std::optional<std::string> id = find_client_id_by_name(conn, client_name)) return *id;
  const std::optional<std::string> no_link;
  return insert_client(conn, clock,
                       {client_name, contact ? std::string_view(*contact) : std::string_view(""),
                        "", "", no_link, no_link});
}

void delete_org(store::Connection& conn, std::string_view id) {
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
  run_each(conn, {kDetachClientReceipts, "DELETE FROM clients WHERE id = ?1"}, id);
}

}  // namespace quorvi::directory

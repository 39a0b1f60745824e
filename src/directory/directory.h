#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "directory/records.h"
#include "platform/clock.h"
#include "store/sqlite.h"

namespace quorvi::directory {

// The directory's read side. Every list is ordered by name with SQLite's
// NOCASE collation (ASCII letters folded only) and has no limit. A failed
// statement or an unreadable row throws quorvi::Error with the database's
// text; no partial list is returned.
std::vector<Organization> query_organizations(store::Connection& conn);
std::vector<Place> query_places(store::Connection& conn);
// `search` is trimmed; empty after trimming means everybody. Otherwise a
// person is listed when the text occurs (LIKE, unescaped: % and _ are
// wildcards) in the name, PAN, contact, organisation name or place name.
std::vector<Client> query_clients(store::Connection& conn, std::string_view search);

// The same lists as the JSON text of their answers, written straight from the
// rows.
std::string write_organization_list(store::Connection& conn);
std::string write_place_list(store::Connection& conn);
std::string write_client_list(store::Connection& conn, std::string_view search);

// The same lists under the names of the commands that answer them; the
// workbook export reads the people without a search.
inline std::vector<Organization> list_orgs(store::Connection& conn) {
  return query_organizations(conn);
}
inline std::vector<Place> list_places(store::Connection& conn) {
  return query_places(conn);
}
inline std::vector<Client> list_clients(store::Connection& conn,
                                        const std::optional<std::string>& search = std::nullopt) {
  return query_clients(conn, search ? std::string_view(*search) : std::string_view());
}

// The statements of the lists of organisations and places.
const std::string& organization_list_statement();
const std::string& place_list_statement();
// The statements of the people's lists and look-ups: everybody, a search
// (?1 the LIKE pattern), and the newest person of a name (?1), whole or its
// id only.
const std::string& client_list_statement();
const std::string& client_search_statement();
const std::string& client_by_name_statement();
const std::string& client_id_by_name_statement();

// The newest person (by created_at) whose name equals `name` with SQLite's
// NOCASE collation; `name` is used as given.
std::optional<Client> find_client_by_name(store::Connection& conn, std::string_view name);
std::optional<std::string> find_client_id_by_name(store::Connection& conn, std::string_view name);

// The write side. Each save answers the record's id and throws quorvi::Error
// with the first failing check: the blank name, then the organisation link,
// then the place link, then a missing record on update.
std::string save_org(store::Connection& conn, const platform::Clock& clock, const SaveOrg& input);
std::string save_place(store::Connection& conn, const platform::Clock& clock,
                       const SavePlace& input);
std::string save_client(store::Connection& conn, const platform::Clock& clock,
                        const SaveClient& input);

// The person a receipt links to: the given id when that person exists, else
// the newest person of that name, else a new person with only the name and
// the contact (or ''). Takes the trimmed name and contact; an existing person
// is never changed. Runs inside the caller's transaction.
std::string resolve_receipt_client(store::Connection& conn, const platform::Clock& clock,
                                   const std::optional<std::string>& client_id,
                                   std::string_view client_name,
                                   const std::optional<std::string>& contact);

// Fails with "Linked organization no longer exists" / "Linked place no longer
// exists" when `table` ("organizations" or "places", never user input) has no
// row with that id.
void ensure_linked_exists(store::Connection& conn, std::string_view table, std::string_view id);
// The text of a failed organisation insert or update: the name's uniqueness
// is the only constraint a save can break.
std::string org_save_error_text(const Error& database_error);

// The first step of deleting a person (?1): the receipts keep their names
// and lose the link.
inline constexpr const char* kDetachClientReceipts =
    "UPDATE receipts SET client_id = NULL WHERE client_id = ?1";

// Clear the links that point at the record, then delete it; dependants are
// never deleted. `id` is used exactly as given. Each statement commits on its
// own, so a failure part-way leaves the cleared links cleared and a rerun
// completes the job.
void delete_org(store::Connection& conn, std::string_view id);
void delete_place(store::Connection& conn, std::string_view id);
void delete_client(store::Connection& conn, std::string_view id);

}  // namespace quorvi::directory

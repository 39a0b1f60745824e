/*
 * Builds the directory's statements once each and runs them, either reading every row into records
 * or writing the rows straight into the JSON text of the answer. For the people's lists, an empty
 * trimmed search picks the one-pass select for everybody and any other text picks the searching
 * select. Both selects give the columns in the order read_client_row and write_client_row expect.
 */
#include <string>

#include "base/values.h"
#include "directory/directory.h"

namespace quorvi::directory {

namespace {

constexpr const char* kClientsOrder = " ORDER BY c.name COLLATE NOCASE";

// The one parameter ?1 serves all five LIKE tests, so a single bind covers them.
constexpr const char* kClientsSearch =
    " WHERE c.name LIKE ?1 OR c.pan LIKE ?1 OR c.contact LIKE ?1\n"
    "                 OR o.name LIKE ?1 OR p.name LIKE ?1\n"
    "             ORDER BY c.name COLLATE NOCASE";

// Names compare with NOCASE and the newest created_at wins, so of two people saved as ann and Ann
// the later one is found.
constexpr const char* kClientByName =
    " WHERE c.name = ?1 COLLATE NOCASE ORDER BY c.created_at DESC LIMIT 1";

}  // namespace

const std::string& organization_list_statement() {
  // A function-local static: it is built on the first call, and every later call returns the same
  // text.
  static const std::string sql = "SELECT " + store::column_list(kOrganizationFields) +
                                 " FROM organizations o ORDER BY o.name COLLATE NOCASE";
  return sql;
}

const std::string& place_list_statement() {
  static const std::string sql = "SELECT " + store::column_list(kPlaceFields) +
                                 " FROM places p LEFT JOIN organizations o ON o.id = p.org_id"
                                 " ORDER BY p.name COLLATE NOCASE";
  return sql;
}

const std::string& client_list_statement() {
  static const std::string sql = every_client_select() + kClientsOrder;
  return sql;
}

const std::string& client_search_statement() {
  static const std::string sql = client_select() + kClientsSearch;
  return sql;
}

const std::string& client_by_name_statement() {
  static const std::string sql = client_select() + kClientByName;
  return sql;
}

const std::string& client_id_by_name_statement() {
  // Only c.id is read, so the joins of client_select are left out; the WHERE touches nothing but
  // c.
  static const std::string sql = std::string("SELECT c.id FROM clients c") + kClientByName;
  return sql;
}

namespace {

template <typename Record, typename Reader>
std::vector<Record> read_all(store::Statement& select, Reader reader) {
  std::vector<Record> out;
  while (select.step()) out.push_back(reader(select));
  return out;
}

store::Statement select_clients(store::Connection& conn, std::string_view search) {
  // For example, a search of three spaces lists everybody, and " ann " binds %ann%.
  const std::string_view trimmed = trim_view(search);
  if (trimmed.empty()) return conn.prepare(client_list_statement());
  store::Statement select = conn.prepare(client_search_statement());
  select.bind(1, "%" + std::string(trimmed) + "%");
  return select;
}

}  // namespace

std::vector<Organization> query_organizations(store::Connection& conn) {
  store::Statement select = conn.prepare(organization_list_statement());
  return read_all<Organization>(select, read_organization_row);
}

std::vector<Place> query_places(store::Connection& conn) {
  store::Statement select = conn.prepare(place_list_statement());
  return read_all<Place>(select, read_place_row);
}

std::vector<Client> query_clients(store::Connection& conn, std::string_view search) {
  store::Statement select = select_clients(conn, search);
  return read_all<Client>(select, read_client_row);
}

std::string write_organization_list(store::Connection& conn) {
  store::Statement select = conn.prepare(organization_list_statement());
  return write_rows(select, write_organization_row);
}

std::string write_place_list(store::Connection& conn) {
  store::Statement select = conn.prepare(place_list_statement());
  return write_rows(select, write_place_row);
}

std::string write_client_list(store::Connection& conn, std::string_view search) {
  store::Statement select = select_clients(conn, search);
  return write_rows(select, write_client_row);
}

std::optional<Client> find_client_by_name(store::Connection& conn, std::string_view name) {
  store::Statement select = conn.prepare(client_by_name_statement());
  select.bind(1, name);
  // No match gives nothing rather than a failure.
  if (!select.step()) return std::nullopt;
  return read_client_row(select);
}

std::optional<std::string> find_client_id_by_name(store::Connection& conn, std::string_view name) {
  store::Statement select = conn.prepare(client_id_by_name_statement());
  select.bind(1, name);
  if (!select.step()) return std::nullopt;
  return select.text(0);
}

}  // namespace quorvi::directory

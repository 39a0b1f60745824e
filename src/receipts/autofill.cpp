/*
 * Looks up, for a typed client name, the matching directory person and the newest active receipt
 * written under that name. The pair is turned into JSON with null for whichever part was not
 * found. The receipt statement text is built once on first use and reused by every later call.
 */
#include "receipts/autofill.h"

#include <string>

#include "base/values.h"
#include "directory/directory.h"

namespace quorvi::receipts {

const std::string& last_active_receipt_statement() {
  static const std::string sql = "SELECT " + receipt_columns() +
                                 " FROM receipts WHERE client_name = ?1 COLLATE NOCASE AND "
                                 "status = 'active' ORDER BY created_at DESC LIMIT 1";
  return sql;
}

// Only the first row is read; the statement's ORDER BY created_at DESC LIMIT 1 makes it the newest
// active one.
std::optional<Receipt> find_last_active_receipt(store::Connection& conn, std::string_view name) {
  store::Statement select = conn.prepare(last_active_receipt_statement());
  select.bind(1, name);
  if (!select.step()) return std::nullopt;
  return read_receipt_row(select);
}

ClientAutofill client_autofill(store::Connection& conn, std::string_view name) {
  ClientAutofill out;
  const std::string_view trimmed = trim_view(name);
  // A name of only spaces skips both lookups, leaving both parts empty.
  if (trimmed.empty()) return out;
  out.client = directory::find_client_by_name(conn, trimmed);
  out.last_receipt = find_last_active_receipt(conn, trimmed);
  return out;
}

Json client_autofill_to_json(const ClientAutofill& a) {
  Json out = Json::object();
  out["client"] = a.client ? directory::serialize_client(*a.client) : Json(nullptr);
  out["last_receipt"] = a.last_receipt ? serialize_receipt(*a.last_receipt) : Json(nullptr);
  return out;
}

}  // namespace quorvi::receipts

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "directory/records.h"
#include "receipts/receipts.h"
#include "store/sqlite.h"

namespace quorvi::receipts {

// The person of a typed name and the newest active receipt of that name,
// found independently of each other.
struct ClientAutofill {
  std::optional<directory::Client> client;
  std::optional<Receipt> last_receipt;
};

// The newest active receipt written to `name` (ASCII case folded), found by
// the name on the receipt, not through a person's link.
std::optional<Receipt> find_last_active_receipt(store::Connection& conn, std::string_view name);
// Its statement, with the name as ?1.
const std::string& last_active_receipt_statement();
// Both parts empty for a blank name.
ClientAutofill client_autofill(store::Connection& conn, std::string_view name);

Json client_autofill_to_json(const ClientAutofill& autofill);

}  // namespace quorvi::receipts

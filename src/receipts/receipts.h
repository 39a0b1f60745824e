#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "receipts/records.h"
#include "store/sqlite.h"

namespace quorvi::receipts {

// An input after trimming and rounding, checked in the fixed order; throws
// quorvi::Error with the first failing check's sentence.
struct PreparedReceipt {
  std::string client_name;
  std::string service_description;
  double amount = 0;
  std::optional<std::string> client_contact;  // trimmed; empty means none
  const NewReceipt* input = nullptr;
};
PreparedReceipt prepare_receipt_input(const NewReceipt& input);
void validate_receipt_input(const PreparedReceipt& prepared);

// The next number runs on from the highest ever used, void receipts and
// numbers of any width included: "RCP-" and at least four digits.
inline constexpr const char* kNextReceiptNumberQuery =
    "SELECT COALESCE(MAX(CAST(SUBSTR(receipt_number, 5) AS INTEGER)), 0) + 1 FROM receipts";
// The running number of the next receipt, or nothing once the highest
// number is the largest a number can be.
std::optional<std::int64_t> next_running_number(store::Connection& conn);
// "RCP-" and the next running number. Throws quorvi::Error "The ledger's
// highest receipt number is too large to number another receipt" when there
// is none.
std::string next_receipt_number(store::Connection& conn);

Receipt create_receipt(store::Connection& conn, const platform::Clock& clock,
                       const NewReceipt& input);

// The statement of a list: its text and its parameters, numbered from 1.
struct ReceiptListStatement {
  struct Param {
    std::string text;
    double number = 0;
    bool is_text = true;
  };
  std::string sql;
  std::vector<Param> params;
};
ReceiptListStatement receipt_list_statement(const ReceiptQuery& query);
std::vector<Receipt> list_receipts(store::Connection& conn, const ReceiptQuery& query);
// The same list as the JSON text of its answer, written straight from the rows.
std::string write_receipt_list(store::Connection& conn, const ReceiptQuery& query);
Receipt get_receipt(store::Connection& conn, std::string_view id);

Receipt update_receipt(store::Connection& conn, const platform::Clock& clock,
                       const UpdateReceipt& input);
void void_receipt(store::Connection& conn, std::string_view id);
void set_receipt_paid(store::Connection& conn, std::string_view id, bool paid);

}  // namespace quorvi::receipts

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_writer.h"
#include "platform/clock.h"
#include "store/sqlite.h"

namespace quorvi {

inline constexpr const char* kPaymentModes[] = {"Cash", "UPI", "Bank Transfer"};

// A receipt as stored and answered.
struct Receipt {
  std::string id;
  std::string receipt_number;
  std::string client_name;
  std::optional<std::string> client_contact;
  std::string service_description;
  double amount = 0;
  std::string amount_in_words;
  std::string payment_mode;
  std::string date;
  std::string status;
  std::string created_at;
  std::optional<std::string> client_id;
  bool paid = true;
};

// The input of create_receipt, and the fields of an edit.
struct NewReceipt {
  std::string client_name;
  std::optional<std::string> client_contact;
  std::string service_description;
  double amount = 0;
  std::string payment_mode;
  std::string date;
  std::optional<std::string> client_id;
  bool paid = true;
};

struct UpdateReceipt {
  std::string id;
  NewReceipt fields;
};

// Every field optional; null counts as absent.
struct ReceiptQuery {
  std::optional<std::string> search;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<double> amount_min;
  std::optional<double> amount_max;
};

// Readers of the command arguments, from the object form or the array form.
// They throw JsonReadError naming "struct NewReceipt" (etc.) in their reason.
NewReceipt deserialize_new_receipt(const Json& value);
UpdateReceipt deserialize_update_receipt(const Json& value);
ReceiptQuery deserialize_receipt_query(const Json& value);

// The 13 keys, always all present, in their fixed order. Takes the receipt
// by value so that a caller done with it can move it in.
Json serialize_receipt(Receipt receipt);

// The columns every receipt query selects, in the order read_receipt_row reads.
inline constexpr const char* kReceiptColumns =
    "id, receipt_number, client_name, client_contact, service_description, amount, "
    "amount_in_words, payment_mode, date, status, created_at, client_id, paid";
Receipt read_receipt_row(const db::Statement& row);
// The row as serialize_receipt(read_receipt_row(row)) writes it, with the same
// column checks, without the record in between.
void write_receipt_row(JsonWriter& out, const db::Statement& row);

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

Receipt create_receipt(db::Connection& conn, const platform::Clock& clock, const NewReceipt& input);
std::vector<Receipt> list_receipts(db::Connection& conn, const ReceiptQuery& query);
// The same list as the JSON text of its answer, written straight from the rows.
std::string write_receipt_list(db::Connection& conn, const ReceiptQuery& query);
Receipt get_receipt(db::Connection& conn, std::string_view id);
Receipt update_receipt(db::Connection& conn, const platform::Clock& clock,
                       const UpdateReceipt& input);
void void_receipt(db::Connection& conn, std::string_view id);
void set_receipt_paid(db::Connection& conn, std::string_view id, bool paid);

}  // namespace quorvi

#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "base/json_writer.h"
#include "store/fields.h"
#include "store/sqlite.h"

namespace quorvi::receipts {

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

// A receipt's shape, one line a field: its key, column and member. The
// answer's keys, the columns every receipt query selects, the insert of a new
// receipt and the readers and writers below all come from it.
inline constexpr auto kReceiptFields =
    store::fields(store::field("id", &Receipt::id),                                    //
                  store::field("receipt_number", &Receipt::receipt_number),            //
                  store::field("client_name", &Receipt::client_name),                  //
                  store::field("client_contact", &Receipt::client_contact),            //
                  store::field("service_description", &Receipt::service_description),  //
                  store::field("amount", &Receipt::amount),                            //
                  store::field("amount_in_words", &Receipt::amount_in_words),          //
                  store::field("payment_mode", &Receipt::payment_mode),                //
                  store::field("date", &Receipt::date),                                //
                  store::field("status", &Receipt::status),                            //
                  store::field("created_at", &Receipt::created_at),                    //
                  store::field("client_id", &Receipt::client_id),                      //
                  store::field("paid", &Receipt::paid));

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
const std::string& receipt_columns();
Receipt read_receipt_row(const store::Statement& row);
// The row as serialize_receipt(read_receipt_row(row)) writes it, with the same
// column checks, without the record in between.
void write_receipt_row(JsonWriter& out, const store::Statement& row);

}  // namespace quorvi::receipts

/*
 * Turns command arguments into receipt inputs, and receipts into JSON and rows, all through field
 * tables. The input readers pass the raw value and a table to the store helpers, which match keys
 * to members. An edit reuses the new-receipt table behind a leading id. On the output side,
 * kReceiptFields from the header gives the column list, the row reader and the row writer, so a
 * statement that selects receipt_columns() lines up with both readers.
 */
#include "receipts/records.h"

namespace quorvi::receipts {

namespace {

// The inputs' shapes, one line a field; an edit is the id, then these.
constexpr auto kNewReceiptInput =
    store::fields(store::required_input("client_name", &NewReceipt::client_name),
                  store::input("client_contact", &NewReceipt::client_contact),
                  store::required_input("service_description", &NewReceipt::service_description),
                  store::required_input("amount", &NewReceipt::amount),
                  store::required_input("payment_mode", &NewReceipt::payment_mode),
                  store::required_input("date", &NewReceipt::date),
                  store::input("client_id", &NewReceipt::client_id),
                  // Absent means paid; an explicit null is not a boolean and fails.
                  store::input("paid", &NewReceipt::paid));

constexpr auto kReceiptQueryInput =
    store::fields(store::input("search", &ReceiptQuery::search),
                  store::input("date_from", &ReceiptQuery::date_from),
                  store::input("date_to", &ReceiptQuery::date_to),
                  store::input("amount_min", &ReceiptQuery::amount_min),
                  store::input("amount_max", &ReceiptQuery::amount_max));

}  // namespace

NewReceipt deserialize_new_receipt(const Json& value) {
  return store::read_input<NewReceipt>(kNewReceiptInput, value, "NewReceipt", 6);
}

UpdateReceipt deserialize_update_receipt(const Json& value) {
  // The keys are "id" and then the new-receipt keys, so position 0 is the id and new-receipt input
  // n sits at position n+1. Both reads below depend on that offset.
  const RecordFields fields(value, "UpdateReceipt", store::input_keys(kNewReceiptInput, {"id"}), 7);
  UpdateReceipt u;
  u.id = json_text(fields.required_field(0));
  // Starting at 1 skips the id and fills the edit's fields with the same table as a new receipt.
  store::read_input_fields(kNewReceiptInput, fields, 1, u.fields);
  return u;
}

ReceiptQuery deserialize_receipt_query(const Json& value) {
  return store::read_input<ReceiptQuery>(kReceiptQueryInput, value, "ReceiptQuery", 5);
}

Json serialize_receipt(Receipt receipt) {
  return store::to_json(kReceiptFields, std::move(receipt));
}

const std::string& receipt_columns() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. The language runs this initialization once, even with concurrent first callers.
  static const std::string columns = store::column_list(kReceiptFields);
  return columns;
}

Receipt read_receipt_row(const store::Statement& row) {
  // Reads the columns by position in kReceiptFields order, so the statement must select
  // receipt_columns().
  return store::read_row<Receipt>(kReceiptFields, row);
}

void write_receipt_row(JsonWriter& out, const store::Statement& row) {
  store::write_row(kReceiptFields, out, row);
}

}  // namespace quorvi::receipts

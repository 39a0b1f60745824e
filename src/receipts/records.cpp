#include "receipts/records.h"

namespace quorvi {

namespace {

// The inputs' shapes, one line a field; an edit is the id, then these.
constexpr auto kNewReceiptInput = db::fields(
    db::required_input("client_name", &NewReceipt::client_name),
    db::input("client_contact", &NewReceipt::client_contact),
    db::required_input("service_description", &NewReceipt::service_description),
    db::required_input("amount", &NewReceipt::amount),
    db::required_input("payment_mode", &NewReceipt::payment_mode),
    db::required_input("date", &NewReceipt::date), db::input("client_id", &NewReceipt::client_id),
    // Absent means paid; an explicit null is not a boolean and fails.
    db::input("paid", &NewReceipt::paid));

constexpr auto kReceiptQueryInput = db::fields(db::input("search", &ReceiptQuery::search),
                                               db::input("date_from", &ReceiptQuery::date_from),
                                               db::input("date_to", &ReceiptQuery::date_to),
                                               db::input("amount_min", &ReceiptQuery::amount_min),
                                               db::input("amount_max", &ReceiptQuery::amount_max));

}  // namespace

NewReceipt deserialize_new_receipt(const Json& value) {
  return db::read_input<NewReceipt>(kNewReceiptInput, value, "NewReceipt", 6);
}

UpdateReceipt deserialize_update_receipt(const Json& value) {
  const RecordFields fields(value, "UpdateReceipt", db::input_keys(kNewReceiptInput, {"id"}), 7);
  UpdateReceipt u;
  u.id = json_text(fields.required_field(0));
  db::read_input_fields(kNewReceiptInput, fields, 1, u.fields);
  return u;
}

ReceiptQuery deserialize_receipt_query(const Json& value) {
  return db::read_input<ReceiptQuery>(kReceiptQueryInput, value, "ReceiptQuery", 5);
}

Json serialize_receipt(Receipt receipt) {
  return db::to_json(kReceiptFields, std::move(receipt));
}

const std::string& receipt_columns() {
  static const std::string columns = db::column_list(kReceiptFields);
  return columns;
}

Receipt read_receipt_row(const db::Statement& row) {
  return db::read_row<Receipt>(kReceiptFields, row);
}

void write_receipt_row(JsonWriter& out, const db::Statement& row) {
  db::write_row(kReceiptFields, out, row);
}

}  // namespace quorvi

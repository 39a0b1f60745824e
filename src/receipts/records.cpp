#include "receipts/records.h"

namespace quorvi {

namespace {

std::optional<std::string> optional_text_field(const RecordFields& fields, std::size_t index) {
  const Json* v = fields.optional_field(index);
  return v ? std::optional<std::string>(json_text(*v)) : std::nullopt;
}

std::optional<double> optional_number_field(const RecordFields& fields, std::size_t index) {
  const Json* v = fields.optional_field(index);
  return v ? std::optional<double>(json_number(*v)) : std::nullopt;
}

// The eight fields of a receipt input, starting at `first` in `fields`.
NewReceipt read_receipt_fields(const RecordFields& fields, std::size_t first) {
  NewReceipt r;
  r.client_name = json_text(fields.required_field(first + 0));
  r.client_contact = optional_text_field(fields, first + 1);
  r.service_description = json_text(fields.required_field(first + 2));
  r.amount = json_number(fields.required_field(first + 3));
  r.payment_mode = json_text(fields.required_field(first + 4));
  r.date = json_text(fields.required_field(first + 5));
  r.client_id = optional_text_field(fields, first + 6);
  // Absent means paid; an explicit null is not a boolean and fails.
  if (const Json* paid = fields.raw_field(first + 7)) r.paid = json_bool(*paid);
  return r;
}

}  // namespace

NewReceipt deserialize_new_receipt(const Json& value) {
  RecordFields fields(value, "NewReceipt",
                      {"client_name", "client_contact", "service_description", "amount",
                       "payment_mode", "date", "client_id", "paid"},
                      6);
  return read_receipt_fields(fields, 0);
}

UpdateReceipt deserialize_update_receipt(const Json& value) {
  RecordFields fields(value, "UpdateReceipt",
                      {"id", "client_name", "client_contact", "service_description", "amount",
                       "payment_mode", "date", "client_id", "paid"},
                      7);
  UpdateReceipt u;
  u.id = json_text(fields.required_field(0));
  u.fields = read_receipt_fields(fields, 1);
  return u;
}

ReceiptQuery deserialize_receipt_query(const Json& value) {
  RecordFields fields(value, "ReceiptQuery",
                      {"search", "date_from", "date_to", "amount_min", "amount_max"}, 5);
  ReceiptQuery q;
  q.search = optional_text_field(fields, 0);
  q.date_from = optional_text_field(fields, 1);
  q.date_to = optional_text_field(fields, 2);
  q.amount_min = optional_number_field(fields, 3);
  q.amount_max = optional_number_field(fields, 4);
  return q;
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

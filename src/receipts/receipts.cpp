/*
 * Reads receipt inputs and list queries out of JSON, and checks and normalises inputs. Turns
 * receipts into JSON, either from Receipt values or straight from rows. Creates, lists, edits,
 * voids and marks receipts paid through a db connection. Every write first passes its input
 * through prepare_receipt_input and only then opens a transaction. Rows are read and written
 * through one shared column order, index 0 (id) to 12 (paid). A new receipt's number runs on from
 * the highest number already in the table.
 */
#include "receipts/receipts.h"

#include <cmath>
#include <cstdio>

#include "base/error.h"
#include "base/values.h"
#include "directory/directory.h"
#include "platform/calendar.h"
#include "platform/uuid.h"
#include "receipts/amount_words.h"

namespace quorvi {

namespace {

// A null pointer from optional_field becomes an empty optional; any other value is read through
// json_text.
std::optional<std::string> optional_text_field(const RecordFields& fields, std::size_t index) {
  const Json* v = fields.optional_field(index);
  return v ? std::optional<std::string>(json_text(*v)) : std::nullopt;
}

// As above, but the value is read through json_number.
std::optional<double> optional_number_field(const RecordFields& fields, std::size_t index) {
  const Json* v = fields.optional_field(index);
  return v ? std::optional<double>(json_number(*v)) : std::nullopt;
}

// The eight fields of a receipt input, starting at `first` in `fields`.
NewReceipt read_receipt_fields(const RecordFields& fields, std::size_t first) {
  // Offsets are relative to `first`, so one reader serves NewReceipt (fields from 0) and
  // UpdateReceipt (fields from 1, after the id).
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

// Zero padded to at least four digits: 7 gives "RCP-0007", and 12345 gives "RCP-12345" unpadded.
// 32 bytes hold the prefix plus any 64-bit value.
std::string receipt_number_text(std::int64_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "RCP-%04lld", static_cast<long long>(n));
  return buf;
}

// An exact, case-sensitive match against each entry of kPaymentModes.
bool is_payment_mode(std::string_view mode) {
  for (const char* m : kPaymentModes) {
    if (mode == m) return true;
  }
  return false;
}

}  // namespace

NewReceipt deserialize_new_receipt(const Json& value) {
  // Each name's index is the position read_receipt_fields reads, so this order must match that
  // reader.
  RecordFields fields(value, "NewReceipt",
                      {"client_name", "client_contact", "service_description", "amount",
                       "payment_mode", "date", "client_id", "paid"},
                      6);
  return read_receipt_fields(fields, 0);
}

UpdateReceipt deserialize_update_receipt(const Json& value) {
  // The id comes first, so the receipt's own fields start at index 1.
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
  // Every filter is optional; an absent one leaves its member empty, and the list statement then
  // adds no clause for it.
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

// The receipt is taken by value so its strings can be moved into the JSON. The 13 reserved slots
// match the 13 fields placed below.
Json serialize_receipt(Receipt r) {
  // Built in place with the room reserved and the texts moved in: a list of
  // years of receipts is tens of thousands of these.
  Json out = Json::object();
  // Emplacing into the object's storage keeps the keys in the order written here.
  auto& fields = out.get_ref<Json::object_t&>();
  fields.reserve(13);
  // An absent text becomes JSON null rather than an empty string.
  auto optional = [](std::optional<std::string>& text) {
    return text ? Json(std::move(*text)) : Json(nullptr);
  };
  fields.emplace_back("id", std::move(r.id));
  fields.emplace_back("receipt_number", std::move(r.receipt_number));
  fields.emplace_back("client_name", std::move(r.client_name));
  fields.emplace_back("client_contact", optional(r.client_contact));
  fields.emplace_back("service_description", std::move(r.service_description));
  fields.emplace_back("amount", r.amount);
  fields.emplace_back("amount_in_words", std::move(r.amount_in_words));
  fields.emplace_back("payment_mode", std::move(r.payment_mode));
  fields.emplace_back("date", std::move(r.date));
  fields.emplace_back("status", std::move(r.status));
  fields.emplace_back("created_at", std::move(r.created_at));
  fields.emplace_back("client_id", optional(r.client_id));
  fields.emplace_back("paid", r.paid);
  return out;
}

// Column indices follow the column list used by every SELECT here, from 0 (id) to 12 (paid). A
// change to that list must change this reader and write_receipt_row together.
Receipt read_receipt_row(const db::Statement& row) {
  Receipt r;
  r.id = row.text(0);
  r.receipt_number = row.text(1);
  r.client_name = row.text(2);
  // client_contact (3) and client_id (11) may be NULL and come back as empty optionals.
  r.client_contact = row.optional_text(3);
  r.service_description = row.text(4);
  r.amount = row.real(5);
  r.amount_in_words = row.text(6);
  r.payment_mode = row.text(7);
  r.date = row.text(8);
  r.status = row.text(9);
  r.created_at = row.text(10);
  r.client_id = row.optional_text(11);
  // paid is stored as 0 or 1; any non-zero value reads as true.
  r.paid = row.integer(12) != 0;
  return r;
}

// Writes the same keys in the same order as serialize_receipt, but from the row's text views,
// without building a Receipt.
void write_receipt_row(JsonWriter& out, const db::Statement& row) {
  out.begin_object();
  out.key("id");
  out.string(row.text_view(0));
  out.key("receipt_number");
  out.string(row.text_view(1));
  out.key("client_name");
  out.string(row.text_view(2));
  out.key("client_contact");
  out.optional_string(row.optional_text_view(3));
  out.key("service_description");
  out.string(row.text_view(4));
  out.key("amount");
  out.number(row.real(5));
  out.key("amount_in_words");
  out.string(row.text_view(6));
  out.key("payment_mode");
  out.string(row.text_view(7));
  out.key("date");
  out.string(row.text_view(8));
  out.key("status");
  out.string(row.text_view(9));
  out.key("created_at");
  out.string(row.text_view(10));
  out.key("client_id");
  out.optional_string(row.optional_text_view(11));
  out.key("paid");
  out.boolean(row.integer(12) != 0);
  out.end_object();
}

// Trims the name and description and rounds the amount before validating, so a name of only spaces
// fails as empty.
PreparedReceipt prepare_receipt_input(const NewReceipt& input) {
  PreparedReceipt p;
  p.client_name = trim(input.client_name);
  p.service_description = trim(input.service_description);
  p.amount = round_to_paise(input.amount);
  // Points at the caller's input, so the result must not outlive it; validation reads the payment
  // mode and date through this pointer.
  p.input = &input;
  validate_receipt_input(p);
  // The contact is trimmed after validation and dropped if blank, so a contact of only spaces is
  // stored as none.
  if (input.client_contact) {
    std::string contact = trim(*input.client_contact);
    if (!contact.empty()) p.client_contact = std::move(contact);
  }
  return p;
}

// Checks stop at the first failure, in this order: name, description, amount, payment mode, date.
// The amount must be finite, and !(amount > 0) rejects zero and negatives.
void validate_receipt_input(const PreparedReceipt& p) {
  if (p.client_name.empty()) throw Error("Client name is required");
  if (p.service_description.empty()) throw Error("Service description is required");
  if (!std::isfinite(p.amount) || !(p.amount > 0)) throw Error("Amount must be greater than zero");
  if (!is_payment_mode(p.input->payment_mode)) throw Error("Invalid payment mode");
  if (!platform::parse_date(p.input->date)) throw Error("Invalid date");
}

// Validates before opening the transaction. Inside it, reads the next number, resolves the client
// and inserts the row, committing last.
Receipt create_receipt(db::Connection& conn, const platform::Clock& clock,
                       const NewReceipt& input) {
  const PreparedReceipt p = prepare_receipt_input(input);
  db::Transaction tx(conn);

  std::int64_t n = 0;
  {
    // Drops the four-character "RCP-" prefix, takes the highest remaining value as an integer and
    // adds one. An empty table gives 1, so the first receipt is "RCP-0001". A highest number of
    // "RCP-0042" gives 43, void receipts included.
    db::Statement next = conn.prepare(
        "SELECT COALESCE(MAX(CAST(SUBSTR(receipt_number, 5) AS INTEGER)), 0) + 1 FROM receipts");
    next.step();
    n = next.integer(0);
  }

  Receipt r;
  // Resolved inside the same transaction as the insert, with the trimmed name and contact.
  r.client_id =
      resolve_receipt_client(conn, clock, input.client_id, p.client_name, p.client_contact);
  r.id = platform::new_uuid_v4();
  r.receipt_number = receipt_number_text(n);
  r.client_name = p.client_name;
  r.client_contact = p.client_contact;
  r.service_description = p.service_description;
  r.amount = p.amount;
  r.amount_in_words = amount_to_words(p.amount);
  r.payment_mode = input.payment_mode;
  r.date = input.date;
  r.status = "active";
  r.created_at = platform::rfc3339(clock.now());
  r.paid = input.paid;

  // Placeholders follow the column order that read_receipt_row reads. client_contact and client_id
  // are bound as optionals.
  conn.prepare(
          "INSERT INTO receipts (id, receipt_number, client_name, client_contact,\n"
          "service_description, amount, amount_in_words, payment_mode, date, status, created_at, "
          "client_id, paid)\n"
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
      .bind(1, std::string_view(r.id))
      .bind(2, std::string_view(r.receipt_number))
      .bind(3, std::string_view(r.client_name))
      .bind(4, r.client_contact)
      .bind(5, std::string_view(r.service_description))
      .bind(6, r.amount)
      .bind(7, std::string_view(r.amount_in_words))
      .bind(8, std::string_view(r.payment_mode))
      .bind(9, std::string_view(r.date))
      .bind(10, std::string_view(r.status))
      .bind(11, std::string_view(r.created_at))
      .bind(12, r.client_id)
      .bind(13, static_cast<std::int64_t>(r.paid ? 1 : 0))
      .run();
  tx.commit();
  return r;
}

namespace {

// Filters are appended in a fixed order, each taking the next placeholder number. For example,
// with a search and an amount_max, the search is ?1 and the maximum is ?2.
db::Statement select_receipts(db::Connection& conn, const ReceiptQuery& query) {
  std::string sql = std::string("SELECT ") + kReceiptColumns + " FROM receipts WHERE 1=1";
  // Parameters in the order their clauses are added, numbered from 1.
  struct Param {
    std::string text;
    double number = 0;
    bool is_text = true;
  };
  std::vector<Param> params;
  auto next_number = [&] { return std::to_string(params.size() + 1); };

  // When present, the search is always the first parameter, so ?1 is written directly and serves
  // all three LIKE tests.
  if (query.search) {
    const std::string_view search = trim_view(*query.search);
    if (!search.empty()) {
      sql += " AND (client_name LIKE ?1 OR receipt_number LIKE ?1 OR service_description LIKE ?1)";
      params.push_back({"%" + std::string(search) + "%"});
    }
  }
  // An empty date bound counts as no bound.
  if (query.date_from && !query.date_from->empty()) {
    sql += " AND date >= ?" + next_number();
    params.push_back({*query.date_from});
  }
  if (query.date_to && !query.date_to->empty()) {
    sql += " AND date <= ?" + next_number();
    params.push_back({*query.date_to});
  }
  // Amount bounds are inclusive. Their Param has empty text and is_text false, so they are bound
  // as reals.
  if (query.amount_min) {
    sql += " AND amount >= ?" + next_number();
    params.push_back({{}, *query.amount_min, false});
  }
  if (query.amount_max) {
    sql += " AND amount <= ?" + next_number();
    params.push_back({{}, *query.amount_max, false});
  }
  // Newest first by creation time, not by receipt date.
  sql += " ORDER BY created_at DESC";

  db::Statement select = conn.prepare(sql);
  // Parameter i is bound to placeholder i + 1, as text or as a real according to is_text.
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    if (params[i].is_text) {
      select.bind(index, std::string_view(params[i].text));
    } else {
      select.bind(index, params[i].number);
    }
  }
  return select;
}

}  // namespace

std::vector<Receipt> list_receipts(db::Connection& conn, const ReceiptQuery& query) {
  db::Statement select = select_receipts(conn, query);
  std::vector<Receipt> out;
  while (select.step()) out.push_back(read_receipt_row(select));
  return out;
}

std::string write_receipt_list(db::Connection& conn, const ReceiptQuery& query) {
  db::Statement select = select_receipts(conn, query);
  // One static AnswerRoom is shared by every call of this function.
  static AnswerRoom room;
  return write_rows(select, write_receipt_row, room);
}

Receipt get_receipt(db::Connection& conn, std::string_view id) {
  db::Statement select =
      conn.prepare(std::string("SELECT ") + kReceiptColumns + " FROM receipts WHERE id = ?1");
  select.bind(1, id);
  // An unknown id throws rather than returning an empty receipt.
  if (!select.step()) throw Error("Query returned no rows");
  return read_receipt_row(select);
}

Receipt update_receipt(db::Connection& conn, const platform::Clock& clock,
                       const UpdateReceipt& input) {
  // Validation runs before the transaction opens, so bad input fails without touching the ledger.
  const PreparedReceipt p = prepare_receipt_input(input.fields);
  db::Transaction tx(conn);
  {
    db::Statement status = conn.prepare("SELECT status FROM receipts WHERE id = ?1");
    status.bind(1, std::string_view(input.id));
    if (!status.step()) throw Error("Receipt not found");
    if (status.text(0) == "void") throw Error("Voided receipts can't be edited");
  }
  const std::string client_id =
      resolve_receipt_client(conn, clock, input.fields.client_id, p.client_name, p.client_contact);
  // The SET list leaves receipt_number, status and created_at as they were. The words are
  // recomputed from the rounded amount.
  conn.prepare(
          "UPDATE receipts SET client_name = ?2, client_contact = ?3, service_description = ?4,\n"
          "amount = ?5, amount_in_words = ?6, payment_mode = ?7, date = ?8, client_id = ?9, "
          "paid = ?10\n"
          "WHERE id = ?1")
      .bind(1, std::string_view(input.id))
      .bind(2, std::string_view(p.client_name))
      .bind(3, p.client_contact)
      .bind(4, std::string_view(p.service_description))
      .bind(5, p.amount)
      .bind(6, std::string_view(amount_to_words(p.amount)))
      .bind(7, std::string_view(input.fields.payment_mode))
      .bind(8, std::string_view(input.fields.date))
      .bind(9, std::string_view(client_id))
      .bind(10, static_cast<std::int64_t>(input.fields.paid ? 1 : 0))
      .run();
  // Read back inside the transaction so the caller gets the row as stored.
  Receipt stored = get_receipt(conn, input.id);
  tx.commit();
  return stored;
}

void void_receipt(db::Connection& conn, std::string_view id) {
  // The update matches a row whatever its status, so only an id that matches no row throws.
  conn.prepare("UPDATE receipts SET status = 'void' WHERE id = ?1").bind(1, id).run();
  if (conn.changes() == 0) throw Error("Receipt not found");
}

void set_receipt_paid(db::Connection& conn, std::string_view id, bool paid) {
  conn.prepare("UPDATE receipts SET paid = ?2 WHERE id = ?1")
      .bind(1, id)
      .bind(2, static_cast<std::int64_t>(paid ? 1 : 0))
      .run();
  // Setting the same paid value again still counts as a change, so only an unknown id throws.
  if (conn.changes() == 0) throw Error("Receipt not found");
}

}  // namespace quorvi

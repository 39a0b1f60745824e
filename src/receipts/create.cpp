/*
 * Creates one receipt. The input is trimmed, rounded and checked before the transaction opens.
 * Inside the transaction the next number is taken, the client is resolved, and the row is inserted
 * from the field table. The transaction is committed only after the insert.
 */
#include "directory/directory.h"
#include "platform/uuid.h"
#include "receipts/amount_words.h"
#include "receipts/receipts.h"

namespace quorvi::receipts {

Receipt create_receipt(store::Connection& conn, const platform::Clock& clock,
                       const NewReceipt& input) {
  const PreparedReceipt p = prepare_receipt_input(input);
  store::Transaction tx(conn);

  Receipt r;
  // Taken inside the transaction, so reading the highest number and inserting the new one happen
  // together.
  r.receipt_number = next_receipt_number(conn);
  r.client_id = directory::resolve_receipt_client(conn, clock, input.client_id, p.client_name,
                                                  p.client_contact);
  r.id = platform::new_uuid_v4();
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

  // Built once from the field table and reused by every call.
  static const std::string insert = store::insert_statement(kReceiptFields, "receipts");
  store::Statement statement = conn.prepare(insert);
  store::bind_record(kReceiptFields, statement, r).run();
  tx.commit();
  return r;
}

}  // namespace quorvi::receipts

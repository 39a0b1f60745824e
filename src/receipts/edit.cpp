/*
 * Changes stored receipts. update_receipt rewrites the editable fields of an existing, non-void
 * receipt in one transaction and returns the row as stored. void_receipt and set_receipt_paid each
 * change a single column. Both report an unknown id through the connection's change count.
 */
#include "base/error.h"
#include "directory/directory.h"
#include "receipts/amount_words.h"
#include "receipts/receipts.h"

namespace quorvi::receipts {

Receipt update_receipt(store::Connection& conn, const platform::Clock& clock,
                       const UpdateReceipt& input) {
  // Validation runs before the transaction opens, so bad input fails without touching the ledger.
  const PreparedReceipt p = prepare_receipt_input(input.fields);
  store::Transaction tx(conn);
  {
    // Scoped so the status statement is finished before the update runs on the same connection.
    store::Statement status = conn.prepare("SELECT status FROM receipts WHERE id = ?1");
    status.bind(1, std::string_view(input.id));
    if (!status.step()) throw Error("Receipt not found");
    if (status.text(0) == "void") throw Error("Voided receipts can't be edited");
  }
  // Resolved only after the status check, so a missing or void receipt never reaches client
  // resolution.
  const std::string client_id = directory::resolve_receipt_client(
      conn, clock, input.fields.client_id, p.client_name, p.client_contact);
  // receipt_number, status and created_at are not in the SET list, so an edit keeps them.
  // amount_in_words is recomputed from the rounded amount so it matches the stored number.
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
  // Read back before the commit so the caller gets the values exactly as stored.
  Receipt stored = get_receipt(conn, input.id);
  tx.commit();
  return stored;
}

void void_receipt(store::Connection& conn, std::string_view id) {
  conn.prepare("UPDATE receipts SET status = 'void' WHERE id = ?1").bind(1, id).run();
  // The update matches a row whatever its status, so voiding an already void receipt succeeds;
  // only an id that matches no row throws.
  if (conn.changes() == 0) throw Error("Receipt not found");
}

void set_receipt_paid(store::Connection& conn, std::string_view id, bool paid) {
  conn.prepare("UPDATE receipts SET paid = ?2 WHERE id = ?1")
      .bind(1, id)
      .bind(2, static_cast<std::int64_t>(paid ? 1 : 0))
      .run();
  // Setting the same paid value again still counts as a change, so only an unknown id throws.
  if (conn.changes() == 0) throw Error("Receipt not found");
}

}  // namespace quorvi::receipts

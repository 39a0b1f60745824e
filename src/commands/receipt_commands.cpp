/*
 * The receipt commands' table. Each body reads all its arguments first, then opens the ledger
 * (writable for changes) and answers the saved receipt, null or the written list.
 */
#include "commands/dispatch.h"
#include "receipts/receipts.h"
#include "store/database.h"

namespace quorvi::commands {

namespace {

Json create_receipt_command(const platform::App& app, const Args& args) {
  // A malformed input fails here, before any connection is opened.
  const receipts::NewReceipt input = args.record("input", receipts::deserialize_new_receipt);
  store::Connection conn = store::open_app_db(app, store::Access::kWrite);
  return receipts::serialize_receipt(receipts::create_receipt(conn, app.clock(), input));
}

// Registered with a null run and this function as write, so the dispatch gets the list as JSON
// text written straight from the rows.
std::string list_receipts_command(const platform::App& app, const Args& args) {
  const receipts::ReceiptQuery query = args.record("query", receipts::deserialize_receipt_query);
  store::Connection conn = store::open_app_db(app);
  return receipts::write_receipt_list(conn, query);
}

Json set_receipt_paid_command(const platform::App& app, const Args& args) {
  const std::string id = args.text("id");
  const bool paid = args.boolean("paid");
  store::Connection conn = store::open_app_db(app, store::Access::kWrite);
  receipts::set_receipt_paid(conn, id, paid);
  return nullptr;
}

Json update_receipt_command(const platform::App& app, const Args& args) {
  const receipts::UpdateReceipt input = args.record("input", receipts::deserialize_update_receipt);
  store::Connection conn = store::open_app_db(app, store::Access::kWrite);
  return receipts::serialize_receipt(receipts::update_receipt(conn, app.clock(), input));
}

// void_receipt reuses by_id_command: it reads id, opens the ledger for writing, calls void_receipt
// and answers null.
constexpr Command kCommands[] = {
    {"create_receipt", create_receipt_command},
    {"list_receipts", nullptr, list_receipts_command},
    {"void_receipt", by_id_command<receipts::void_receipt>},
    {"set_receipt_paid", set_receipt_paid_command},
    {"update_receipt", update_receipt_command},
};

}  // namespace

std::span<const Command> receipt_commands() {
  return kCommands;
}

}  // namespace quorvi::commands

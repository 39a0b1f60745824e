/*
 * Lists receipts for a query. receipt_list_statement turns the optional filters into SQL text plus
 * an ordered parameter list. select_receipts prepares that text and binds each parameter by
 * position. The rows are then either read into Receipt values or written straight into JSON text.
 * Every list is ordered newest first by creation time, not by receipt date.
 */
#include "base/error.h"
#include "base/values.h"
#include "receipts/receipts.h"

namespace quorvi::receipts {

namespace {

// Parameter i is bound to placeholder i + 1, matching the numbers receipt_list_statement wrote.
// is_text chooses between the text binding and the real binding.
store::Statement select_receipts(store::Connection& conn, const ReceiptQuery& query) {
  const ReceiptListStatement list = receipt_list_statement(query);
  store::Statement select = conn.prepare(list.sql);
  for (std::size_t i = 0; i < list.params.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    if (list.params[i].is_text) {
      select.bind(index, std::string_view(list.params[i].text));
    } else {
      select.bind(index, list.params[i].number);
    }
  }
  return select;
}

}  // namespace

ReceiptListStatement receipt_list_statement(const ReceiptQuery& query) {
  ReceiptListStatement out;
  std::string& sql = out.sql;
  std::vector<ReceiptListStatement::Param>& params = out.params;
  // "WHERE 1=1" lets every filter append " AND ..." without tracking whether it is the first
  // condition.
  sql = "SELECT " + receipt_columns() + " FROM receipts WHERE 1=1";
  // The number is taken before its parameter is pushed, so it equals that parameter's 1-based
  // position. For example, with a search and an amount_min, the search is ?1 and the minimum is
  // ?2.
  auto next_number = [&] { return std::to_string(params.size() + 1); };

  if (query.search) {
    const std::string_view search = trim_view(*query.search);
    if (!search.empty()) {
      // When present, the search is always the first parameter, so ?1 is written directly and one
      // binding serves all three LIKE tests. A search of "RCP-00" becomes "%RCP-00%", matching
      // anywhere in the name, number or description.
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
  // Amount bounds are inclusive. Their Param leaves the text empty and sets is_text false, so they
  // are bound as reals.
  if (query.amount_min) {
    sql += " AND amount >= ?" + next_number();
    params.push_back({{}, *query.amount_min, false});
  }
  if (query.amount_max) {
    sql += " AND amount <= ?" + next_number();
    params.push_back({{}, *query.amount_max, false});
  }
  sql += " ORDER BY created_at DESC";
  return out;
}

std::vector<Receipt> list_receipts(store::Connection& conn, const ReceiptQuery& query) {
  store::Statement select = select_receipts(conn, query);
  std::vector<Receipt> out;
  while (select.step()) out.push_back(read_receipt_row(select));
  return out;
}

std::string write_receipt_list(store::Connection& conn, const ReceiptQuery& query) {
  // Room for every receipt of the ledger at a little over a typical line's
  // size, made before the first row is written: a search answers fewer, and
  // room never written costs no memory.
  constexpr std::size_t kLineRoom = 512;
  // The count covers the whole ledger, not the filtered rows, so it bounds any query's size. For
  // example, 1,000 receipts reserve 512,000 bytes.
  store::Statement count = conn.prepare("SELECT COUNT(*) FROM receipts");
  count.step();
  const auto lines = static_cast<std::size_t>(count.integer(0));
  store::Statement select = select_receipts(conn, query);
  return write_rows(select, write_receipt_row, lines * kLineRoom);
}

Receipt get_receipt(store::Connection& conn, std::string_view id) {
  store::Statement select =
      conn.prepare("SELECT " + receipt_columns() + " FROM receipts WHERE id = ?1");
  select.bind(1, id);
  // An unknown id throws rather than returning an empty receipt.
  if (!select.step()) throw Error("Query returned no rows");
  return read_receipt_row(select);
}

}  // namespace quorvi::receipts

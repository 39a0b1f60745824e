#include <cstdio>

#include "receipts/receipts.h"

namespace quorvi::receipts {

std::string next_receipt_number(store::Connection& conn) {
  store::Statement next = conn.prepare(kNextReceiptNumberQuery);
  next.step();
  char buf[32];
  std::snprintf(buf, sizeof buf, "RCP-%04lld", static_cast<long long>(next.integer(0)));
  return buf;
}

}  // namespace quorvi::receipts

#include <cstdio>

#include "base/error.h"
#include "receipts/receipts.h"

namespace quorvi::receipts {

namespace {

constexpr const char* kNoNextNumber =
    "The ledger's highest receipt number is too large to number another receipt";

}  // namespace

std::optional<std::int64_t> next_running_number(store::Connection& conn) {
  store::Statement next = conn.prepare(kNextReceiptNumberQuery);
  // The engine reads a number past the 64-bit range as the largest integer
  // it has, and the one after that as a real: no integer comes back only
  // when there is no next number.
  if (!next.step() || !next.is_integer(0)) return std::nullopt;
  return next.integer(0);
}

std::string next_receipt_number(store::Connection& conn) {
  const std::optional<std::int64_t> next = next_running_number(conn);
  if (!next) throw Error(kNoNextNumber);
  char buf[32];
  std::snprintf(buf, sizeof buf, "RCP-%04lld", static_cast<long long>(*next));
  return buf;
}

}  // namespace quorvi::receipts

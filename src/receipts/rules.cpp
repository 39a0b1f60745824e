/*
 * Cleans and checks a new receipt. prepare_receipt_input trims the texts, rounds the amount and
 * keeps a pointer to the raw input. validate_receipt_input then throws an Error at the first rule
 * that fails.
 */
#include <cmath>

#include "base/error.h"
#include "base/values.h"
#include "platform/calendar.h"
#include "receipts/receipts.h"

namespace quorvi::receipts {

namespace {

bool is_payment_mode(std::string_view mode) {
  for (const char* m : kPaymentModes) {
    if (mode == m) return true;
  }
  return false;
}

}  // namespace

PreparedReceipt prepare_receipt_input(const NewReceipt& input) {
  PreparedReceipt p;
  p.client_name = trim(input.client_name);
  p.service_description = trim(input.service_description);
  p.amount = round_to_paise(input.amount);
  // Points at the caller's NewReceipt, so this PreparedReceipt must not outlive it; validation
  // reads payment_mode and date through it.
  p.input = &input;
  validate_receipt_input(p);
  if (input.client_contact) {
    std::string contact = trim(*input.client_contact);
    // A contact that trims to nothing stays unset rather than empty.
    if (!contact.empty()) p.client_contact = std::move(contact);
  }
  return p;
}

void validate_receipt_input(const PreparedReceipt& p) {
  if (p.client_name.empty()) throw Error("Client name is required");
  if (p.service_description.empty()) throw Error("Service description is required");
  if (!std::isfinite(p.amount) || !(p.amount > 0)) throw Error("Amount must be greater than zero");
  // Exact, case-sensitive match against kPaymentModes: "cash" fails where "Cash" passes.
  if (!is_payment_mode(p.input->payment_mode)) throw Error("Invalid payment mode");
  if (!platform::parse_date(p.input->date)) throw Error("Invalid date");
}

}  // namespace quorvi::receipts

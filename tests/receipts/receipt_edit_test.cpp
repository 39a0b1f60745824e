/*
 * Exercises the commands that change or read existing receipts: update_receipt, void_receipt,
 * set_receipt_paid and list_receipts, each sent through the CommandTest fixture's ok and error
 * helpers. ReceiptEditTest wraps receipt creation and adds two helpers: one builds an update
 * request around an existing receipt's id, and one reads a single receipt back from the full list.
 * Tests compare a command's answer with that stored row, so what a command returns must equal what
 * it wrote. ReceiptListTest extends it by creating three receipts in SetUp and reducing each list
 * answer to its receipt numbers, so its filter cases can be written as short lists.
 */
#include "store/sqlite.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

class ReceiptEditTest : public CommandTest {
 protected:
  // Calls tick before each creation, then requires create_receipt to succeed and returns the
  // stored receipt.
  Json create(Json input) {
    tick();
    return ok("create_receipt", {{"input", std::move(input)}});
  }
  // Only the id is taken from the existing receipt; every other field comes from the caller, so
  // the edit sends the full new field set, wrapped under the "input" key.
  Json update_input(const Json& receipt, Json fields) {
    fields["id"] = receipt["id"];
    return {{"input", std::move(fields)}};
  }
  // Scans the unfiltered list for a matching id; a missing id records a failure but returns null,
  // so the test continues and later comparisons against it fail too.
  Json only(const std::string& id) {
    for (const Json& r : ok("list_receipts", {{"query", Json::object()}})) {
      if (r["id"] == id) return r;
    }
    ADD_FAILURE() << "no receipt " << id;
    return nullptr;
  }
};

TEST_F(ReceiptEditTest, EditRewritesTheFieldsAndKeepsTheIdentity) {
  const Json before = create(receipt_input("Rede Zir", 1500));
  tick();
  // The padded name should come back trimmed, and 21.754 rounded to two places as 21.75.
  Json fields = receipt_input(" Ana Iyer ", 21.754, "2026-11-02");
  fields["payment_mode"] = "Cash";
  // A contact made only of spaces is stored as null rather than as an empty string.
  fields["client_contact"] = " ";
  const Json after = ok("update_receipt", update_input(before, fields));

  EXPECT_EQ(after["id"], before["id"]);
  EXPECT_EQ(after["receipt_number"], before["receipt_number"]);
  EXPECT_EQ(after["created_at"], before["created_at"]);
  EXPECT_EQ(after["status"], "active");
  EXPECT_EQ(after["client_name"], "Ana Iyer");
  EXPECT_EQ(after["client_contact"], nullptr);
  EXPECT_EQ(after["amount"], 21.75);
  EXPECT_EQ(after["amount_in_words"], "Twenty One Rupees and Seventy Five Paise Only");
  EXPECT_EQ(after["payment_mode"], "Cash");
  EXPECT_EQ(after["date"], "2026-11-02");
  // A name with no person links to a newly made one.
  EXPECT_NE(after["client_id"], before["client_id"]);
  // The stored row must equal the answer field for field, not just in the checked keys.
  EXPECT_EQ(only(before["id"]), after);

  // A date the month figures could not place is refused and changes nothing.
  EXPECT_EQ(
      error("update_receipt", update_input(before, receipt_input("Ana Iyer", 21, "2026-1-5"))),
      "Invalid date");
  EXPECT_EQ(only(before["id"]), after);

  // Editing never moves the running number.
  EXPECT_EQ(create(receipt_input())["receipt_number"], "RCP-0002");
}

// The edit gives no paid field, so the receipt created unpaid comes back paid; a client_id in the
// input links the receipt to that person even though the name is Ana Iyer.
TEST_F(ReceiptEditTest, EditLinksToAGivenPersonAndLeavingPaidOutMeansPaid) {
  const Json rede = create(receipt_input("Rede Zir"));
  Json unpaid = receipt_input("Ana Iyer");
  unpaid["paid"] = false;
  const Json ana = create(unpaid);
  ASSERT_EQ(ana["paid"], false);

  Json fields = receipt_input("Ana Iyer");
  fields["client_id"] = rede["client_id"];
  const Json after = ok("update_receipt", update_input(ana, fields));
  EXPECT_EQ(after["client_id"], rede["client_id"]);
  EXPECT_EQ(after["paid"], true);
}

TEST_F(ReceiptEditTest, EditRefusalsComeInTheirOrder) {
  const Json r = create(receipt_input());
  // Voiding first lets one receipt show the order of refusals: blank name, then voided, then not
  // found.
  ok("void_receipt", {{"id", r["id"]}});
  // Field checks come before the lookup of the receipt.
  EXPECT_EQ(error("update_receipt", update_input(r, receipt_input(""))), "Client name is required");
  EXPECT_EQ(error("update_receipt", update_input(r, receipt_input("Ana"))),
            "Voided receipts can't be edited");
  Json unknown = receipt_input("Ana");
  unknown["id"] = "no-such-id";
  // An unknown id with good fields gives "Receipt not found", but the same request with a blank
  // name gives the name error, so field checks run before the lookup.
  EXPECT_EQ(error("update_receipt", {{"input", unknown}}), "Receipt not found");
  unknown["client_name"] = "";
  EXPECT_EQ(error("update_receipt", {{"input", unknown}}), "Client name is required");

  // A refused edit makes no person: the lookup rolls back with it.
  store::Connection conn = open();
  store::Statement people = conn.prepare("SELECT COUNT(*) FROM clients WHERE name = 'Ana'");
  people.step();
  EXPECT_EQ(people.integer(0), 0);
  // The voided receipt still holds the name it was created with; no refused edit reached it.
  EXPECT_EQ(only(r["id"])["client_name"], "Rede Zir");
}

TEST_F(ReceiptEditTest, VoidAndPaidWorkOnAnyExistingReceipt) {
  const Json r = create(receipt_input());
  EXPECT_EQ(ok("void_receipt", {{"id", r["id"]}}), nullptr);
  EXPECT_EQ(ok("void_receipt", {{"id", r["id"]}}), nullptr);  // again: allowed
  EXPECT_EQ(only(r["id"])["status"], "void");

  // void_receipt and set_receipt_paid answer null on success, and paid can be changed on a voided
  // receipt, which keeps its void status.
  EXPECT_EQ(ok("set_receipt_paid", {{"id", r["id"]}, {"paid", false}}), nullptr);
  EXPECT_EQ(only(r["id"])["paid"], false);
  ok("set_receipt_paid", {{"id", r["id"]}, {"paid", false}});  // same value still counts
  ok("set_receipt_paid", {{"id", r["id"]}, {"paid", true}});
  Json after = only(r["id"]);
  EXPECT_EQ(after["paid"], true);
  EXPECT_EQ(after["status"], "void");

  // Ids are used as sent, without trimming.
  const std::string padded = " " + r["id"].get<std::string>();
  EXPECT_EQ(error("void_receipt", {{"id", padded}}), "Receipt not found");
  EXPECT_EQ(error("set_receipt_paid", {{"id", "nope"}, {"paid", true}}), "Receipt not found");
}

class ReceiptListTest : public ReceiptEditTest {
 protected:
  // Creates RCP-0001 to RCP-0003 in that order and voids the third, so every filter case also
  // covers a void row; the descriptions are chosen so "gst_return" matches both "GST_return" and
  // "GSTXreturn audit".
  void SetUp() override {
    Json a = receipt_input("Rede Zir", 1500, "2025-04-15");
    a["service_description"] = "ITR filing";
    Json b = receipt_input("Ana Iyer", 250.5, "2025-04-01");
    b["service_description"] = "GST_return";
    Json c = receipt_input("Kabir Rao", 9000, "2026-01-10");
    c["service_description"] = "GSTXreturn audit";
    // ids_ holds the ids in creation order, so ids_[0] is RCP-0001 and ids_[2] is the voided
    // RCP-0003.
    ids_ = {create(a)["id"], create(b)["id"], create(c)["id"]};
    ok("void_receipt", {{"id", ids_[2]}});
  }
  std::vector<std::string> numbers(Json query) {
    std::vector<std::string> out;
    for (const Json& r : ok("list_receipts", {{"query", std::move(query)}})) {
      out.push_back(r["receipt_number"]);
    }
    return out;
  }
  std::vector<std::string> ids_;
};

TEST_F(ReceiptListTest, FiltersCombineAndResultsComeNewestFirst) {
  using V = std::vector<std::string>;
  struct Case {
    Json query;
    V expected;
  };
  // Dates are compared as text: with date_from "2025-4-1", "2025-04-15" is lower because '0' sorts
  // before '4', while "2026-01-10" is higher, so only RCP-0003 passes; the amount bounds include
  // their ends, as 250.5 and 1500 both pass, and a minimum above the maximum gives an empty list.
  const Case cases[] = {
      {Json::object(), V{"RCP-0003", "RCP-0002", "RCP-0001"}},  // void ones included
      {{{"search", "   "}}, V{"RCP-0003", "RCP-0002", "RCP-0001"}},
      {{{"search", nullptr}, {"date_from", nullptr}}, V{"RCP-0003", "RCP-0002", "RCP-0001"}},
      {{{"search", " rede "}}, V{"RCP-0001"}},
      {{{"search", "rcp-00"}}, V{"RCP-0003", "RCP-0002", "RCP-0001"}},
      {{{"search", "gst_return"}}, V{"RCP-0003", "RCP-0002"}},  // _ is a wildcard
      {{{"date_from", "2025-04-01"}, {"date_to", "2025-04-01"}}, V{"RCP-0002"}},
      {{{"date_from", ""}}, V{"RCP-0003", "RCP-0002", "RCP-0001"}},
      {{{"date_from", "2025-4-1"}}, V{"RCP-0003"}},  // text order: "2025-04-15" < "2025-4-1"
      {{{"amount_min", 0}}, V{"RCP-0003", "RCP-0002", "RCP-0001"}},
      {{{"amount_min", 250.5}, {"amount_max", 1500}}, V{"RCP-0002", "RCP-0001"}},
      {{{"amount_min", 2000}, {"amount_max", 1000}}, V{}},
      {{{"search", "zir"},
        {"date_from", "2025-01-01"},
        {"date_to", "2025-12-31"},
        {"amount_min", 1000},
        {"amount_max", 2000}},
       V{"RCP-0001"}},
      {{{"date_to", "2025-12-31"}, {"amount_min", 300}}, V{"RCP-0001"}},
      {Json::array({"iyer", nullptr, nullptr, nullptr, nullptr}), V{"RCP-0002"}},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers(c.query), c.expected) << c.query.dump();
}

TEST_F(ReceiptListTest, ARowOfTheWrongTypeFailsTheWholeList) {
  {
    store::Connection conn = open();
    // Writes text into paid on RCP-0001; one bad row makes the command fail with the error for
    // index 12, the thirteenth and last key of a receipt.
    conn.prepare("UPDATE receipts SET paid = 'yes' WHERE id = ?1").bind(1, ids_[0]).run();
  }
  EXPECT_EQ(error("list_receipts", {{"query", Json::object()}}),
            "Invalid column type Text at index: 12, name: paid");
}

// Uses the plain edit fixture, so no receipts exist and the answer is an empty JSON array rather
// than null.
TEST_F(ReceiptEditTest, AnEmptyDatabaseListsAnEmptyArray) {
  EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}}), Json::array());
}

}  // namespace
}  // namespace quorvi::testing

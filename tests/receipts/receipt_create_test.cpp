#include <regex>

#include "store/sqlite.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

class ReceiptCreateTest : public CommandTest {
 protected:
  Json create(Json input) {
    tick();
    return ok("create_receipt", {{"input", std::move(input)}});
  }
  std::int64_t count(const char* sql) {
    store::Connection conn = open();
    store::Statement s = conn.prepare(sql);
    s.step();
    return s.integer(0);
  }
  // Inserts a bare receipt row with the given number, as an older version might have.
  void insert_numbered(const std::string& number, const char* status = "active") {
    store::Connection conn = open();
    conn.prepare(
            "INSERT INTO receipts (id, receipt_number, client_name, service_description, amount, "
            "amount_in_words, payment_mode, date, status, created_at) VALUES (?1, ?2, 'Old', "
            "'Old work', 1, 'One Rupee Only', 'Cash', '2020-01-01', ?3, "
            "'2020-01-01T00:00:00+05:30')")
        .bind(1, "id-" + number)
        .bind(2, number)
        .bind(3, status)
        .run();
  }
};

TEST_F(ReceiptCreateTest, AnswersTheStoredReceiptWithAllThirteenKeysInOrder) {
  clock_.set(local_time(2026, 12, 16, 9, 30, 5, 120000000));
  Json input = receipt_input("  Rede Zir\u00a0", 2.675);
  input["client_contact"] = "  98450 12345 ";
  input["service_description"] = "\tGST return ";
  const Json r = ok("create_receipt", {{"input", input}});

  std::vector<std::string> keys;
  for (const auto& item : r.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "receipt_number", "client_name", "client_contact",
                                            "service_description", "amount", "amount_in_words",
                                            "payment_mode", "date", "status", "created_at",
                                            "client_id", "paid"}));
  EXPECT_TRUE(std::regex_match(r["id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                          "[0-9a-f]{12}")))
      << r["id"];
  EXPECT_EQ(r["receipt_number"], "RCP-0001");
  EXPECT_EQ(r["client_name"], "Rede Zir");
  EXPECT_EQ(r["client_contact"], "98450 12345");
  EXPECT_EQ(r["service_description"], "GST return");
  EXPECT_EQ(r["amount"], 2.68);
  EXPECT_EQ(r["amount_in_words"], "Two Rupees and Sixty Eight Paise Only");
  EXPECT_EQ(r["status"], "active");
  EXPECT_EQ(r["created_at"], "2026-12-16T09:30:05.120+05:30");
  EXPECT_EQ(r["paid"], true);

  // The answer is what was stored.
  const Json listed = ok("list_receipts", {{"query", Json::object()}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], r);
}

TEST_F(ReceiptCreateTest, ChecksRunInOrderAndTheFirstFailureIsTheAnswer) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    const char* text;
  };
  const Case cases[] = {
      {"all blank",
       [](Json& i) {
         i["client_name"] = " ";
         i["service_description"] = "";
         i["amount"] = 0;
         i["payment_mode"] = "x";
       },
       "Client name is required"},
      {"name of spaces and no-break spaces", [](Json& i) { i["client_name"] = " \u00a0\u00a0 "; },
       "Client name is required"},
      {"blank description and bad amount",
       [](Json& i) {
         i["service_description"] = "\n";
         i["amount"] = -1;
       },
       "Service description is required"},
      {"0.004 rounds to zero", [](Json& i) { i["amount"] = 0.004; },
       "Amount must be greater than zero"},
      {"negative", [](Json& i) { i["amount"] = -1500; }, "Amount must be greater than zero"},
      {"huge amount overflows", [](Json& i) { i["amount"] = 1.7e308; },
       "Amount must be greater than zero"},
      {"lower-case cash", [](Json& i) { i["payment_mode"] = "cash"; }, "Invalid payment mode"},
      {"trailing space", [](Json& i) { i["payment_mode"] = "Cash "; }, "Invalid payment mode"},
      {"Bank transfer",
       [](Json& i) {
         i["payment_mode"] = "Bank transfer";
         i["date"] = "x";
       },
       "Invalid payment mode"},
      {"no leap day", [](Json& i) { i["date"] = "2025-02-29"; }, "Invalid date"},
      {"text after the day", [](Json& i) { i["date"] = "2026-12-01T00:00"; }, "Invalid date"},
      {"month without its zero", [](Json& i) { i["date"] = "2026-1-05"; }, "Invalid date"},
      {"day without its zero", [](Json& i) { i["date"] = "2026-01-5"; }, "Invalid date"},
      {"five-digit year", [](Json& i) { i["date"] = "12026-01-05"; }, "Invalid date"},
  };
  for (const auto& c : cases) {
    Json input = receipt_input();
    c.change(input);
    EXPECT_EQ(error("create_receipt", {{"input", input}}), c.text) << c.what;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM receipts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 0);
}

TEST_F(ReceiptCreateTest, AcceptsTheInputsAUserCanSend) {
  Json leap = receipt_input("A", 0.005, "2024-02-29");
  leap["payment_mode"] = "Bank Transfer";
  leap["notes"] = "ignored";
  leap["client_contact"] = "   ";
  const Json r = create(leap);
  EXPECT_EQ(r["amount"], 0.01);
  EXPECT_EQ(r["client_contact"], nullptr);
  EXPECT_EQ(r["date"], "2024-02-29");

  EXPECT_EQ(create(receipt_input("B", 99.999))["amount"], 100.0);
  EXPECT_EQ(create(receipt_input("C", 1.005))["amount"], 1.0);

  // The array form: positions in field order, client_id and paid may be left off.
  const Json arr = create(Json::array({"D", nullptr, "Audit", 250, "Cash", "2026-11-30"}));
  EXPECT_EQ(arr["client_name"], "D");
  EXPECT_EQ(arr["paid"], true);
  const Json unpaid =
      create(Json::array({"E", "99", "Audit", 250, "UPI", "2026-11-30", nullptr, false}));
  EXPECT_EQ(unpaid["paid"], false);
  EXPECT_EQ(unpaid["client_contact"], "99");
}

TEST_F(ReceiptCreateTest, NumbersRunOnFromTheHighestEverUsed) {
  EXPECT_EQ(create(receipt_input())["receipt_number"], "RCP-0001");
  insert_numbered("RCP-0042");
  EXPECT_EQ(create(receipt_input())["receipt_number"], "RCP-0043");
  const Json last = create(receipt_input());
  EXPECT_EQ(last["receipt_number"], "RCP-0044");
  ok("void_receipt", {{"id", last["id"]}});
  EXPECT_EQ(create(receipt_input())["receipt_number"], "RCP-0045");
  insert_numbered("RCP-9999", "void");
  EXPECT_EQ(create(receipt_input())["receipt_number"], "RCP-10000");
  EXPECT_EQ(create(receipt_input())["receipt_number"], "RCP-10001");
}

// The engine reads a number past the 64-bit range as the largest integer it
// has, and the one after that as a real: past the last number a create
// answers a sentence of ours, never the engine's column type, and stores
// nothing, not even the new person.
TEST_F(ReceiptCreateTest, NumberingThatCannotGoOnIsRefusedAndStoresNothing) {
  const char* kNoNext =
      "The ledger's highest receipt number is too large to number another receipt";
  insert_numbered("RCP-9223372036854775806");
  EXPECT_EQ(create(receipt_input())["receipt_number"], "RCP-9223372036854775807");
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input("Nobody Yet")}}), kNoNext);
  insert_numbered("RCP-99999999999999999999");
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input("Nobody Yet")}}), kNoNext);
  EXPECT_EQ(count("SELECT COUNT(*) FROM receipts"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE name = 'Nobody Yet'"), 0);
}

TEST_F(ReceiptCreateTest, LinksToTheGivenPersonElseTheNewestOfThatNameElseANewOne) {
  const Json first = create(receipt_input("Rede Zir"));
  const std::string rede = first["client_id"];
  {
    store::Connection conn = open();
    store::Statement person = conn.prepare(
        "SELECT name, contact, pan, notes, org_id, place_id FROM clients WHERE id = ?1");
    person.bind(1, rede);
    ASSERT_TRUE(person.step());
    EXPECT_EQ(person.text(0), "Rede Zir");
    EXPECT_EQ(person.text(1), "98450 12345");
    EXPECT_EQ(person.text(2), "");
    EXPECT_EQ(person.text(3), "");
    EXPECT_TRUE(person.is_null(4));
    EXPECT_TRUE(person.is_null(5));
  }
  // Same name in another case: the same person, unchanged by the new contact.
  Json again = receipt_input("REDE ZIR");
  again["client_contact"] = "other";
  EXPECT_EQ(create(again)["client_id"], rede);

  // A given id wins even when its name differs; the receipt keeps its own name.
  Json other = receipt_input("Other Person");
  other["client_id"] = rede;
  const Json linked = create(other);
  EXPECT_EQ(linked["client_id"], rede);
  EXPECT_EQ(linked["client_name"], "Other Person");

  // An unknown id, or one of spaces, falls back to the name.
  for (const char* id : {"no-such-person", "   "}) {
    Json fallback = receipt_input("rede zir");
    fallback["client_id"] = id;
    EXPECT_EQ(create(fallback)["client_id"], rede) << id;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 1);

  // Two people whose names differ only in case: the newer one is taken.
  {
    store::Connection conn = open();
    conn.exec(
        "INSERT INTO clients (id, name, created_at) VALUES ('newer', 'rede zir', "
        "'2027-01-01T00:00:00+05:30')");
  }
  EXPECT_EQ(create(receipt_input("REDE ZIR"))["client_id"], "newer");

  // No person of that name: one is made, with an empty contact when none was given.
  Json fresh = receipt_input("Ana Iyer");
  fresh.erase("client_contact");
  const Json made = create(fresh);
  EXPECT_NE(made["client_id"], rede);
  EXPECT_EQ(count("SELECT COUNT(*) FROM clients WHERE name = 'Ana Iyer' AND contact = ''"), 1);
}

TEST_F(ReceiptCreateTest, AFailedInsertLeavesNoNewPersonBehind) {
  {
    store::Connection conn = open();
    conn.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON receipts BEGIN SELECT RAISE(ABORT, 'disk says "
        "no'); END;");
  }
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input("Brand New")}}), "disk says no");
  EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM receipts"), 0);
}

// Another program holding the whole file: the engine waits out its busy
// timeout, then the command answers the engine's text and writes nothing.
TEST_F(ReceiptCreateTest, AnExclusivelyLockedDatabaseIsWaitedForThenReported) {
  create(receipt_input());
  store::Connection holder = open();
  holder.exec("BEGIN EXCLUSIVE");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input("Someone Else")}}),
            "database is locked");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
  holder.exec("ROLLBACK");
  EXPECT_EQ(count("SELECT COUNT(*) FROM receipts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 1);
}

// Another writer in the middle of its transaction: the deferred transaction
// cannot be promoted to a write (the engine refuses at once rather than risk a
// deadlock), and the half-made creation rolls back.
TEST_F(ReceiptCreateTest, AConcurrentWriterMakesTheCreationFailWhole) {
  create(receipt_input());
  store::Connection holder = open();
  holder.exec("BEGIN IMMEDIATE");
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input("Someone Else")}}),
            "database is locked");
  holder.exec("ROLLBACK");
  EXPECT_EQ(count("SELECT COUNT(*) FROM receipts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM clients"), 1);
  EXPECT_EQ(create(receipt_input("Someone Else"))["receipt_number"], "RCP-0002");
}

}  // namespace
}  // namespace quorvi::testing

/*
 * Tests how the command dispatcher treats unknown names, badly typed or missing arguments, a bytes
 * payload and extra keys, and checks that every command closes its database files before it
 * answers. Most tests go through the fixture's ok and error helpers and compare exact reply texts.
 * dispatch_command is called directly where a test needs to see whether any handler matched at
 * all. Several tests end by checking that the data folder was never created, which shows that
 * argument failures are decided before the database is opened.
 */
#include <filesystem>

#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

using DispatchTest = CommandTest;

// Names that differ from a real command only by case, a missing underscore, a trailing space or a
// suffix, and the empty name, all miss. dispatch_command returns no value for them, and the full
// call path answers "Command <name> not found" with the name exactly as sent.
TEST_F(DispatchTest, UnknownNamesAreLeftToTheShellAndNamedAsSent) {
  commands::CallBody body;
  for (const char* name : {"Create_receipt", "createreceipt", "list_receipts ", "", "get_stats2"}) {
    EXPECT_FALSE(commands::dispatch_command(app_, name, body).has_value()) << name;
    EXPECT_EQ(error(name, {{"input", 5}}), std::string("Command ") + name + " not found");
  }
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

// Each case pins the whole error text: the failing key, then the command, then the decoder's
// reason. Object, array and wrongly typed inputs are all covered, so any change of wording in the
// dispatcher fails here.
TEST_F(DispatchTest, InvalidArgumentsNameKeyCommandAndReason) {
  struct Case {
    const char* command;
    Json args;
    const char* text;
  };
  const Case cases[] = {
      {"void_receipt", Json::object(),
       "invalid args `id` for command `void_receipt`: command void_receipt missing required key "
       "id"},
      {"list_receipts", Json::object(),
       "invalid args `query` for command `list_receipts`: command list_receipts missing required "
       "key query"},
      // The first argument in reading order is the one reported.
      {"set_receipt_paid",
       {{"paid", "true"}},
       "invalid args `id` for command `set_receipt_paid`: command set_receipt_paid missing "
       "required key id"},
      {"set_receipt_paid",
       {{"id", "x"}, {"paid", "true"}},
       "invalid args `paid` for command `set_receipt_paid`: invalid type: string \"true\", "
       "expected a boolean"},
      {"get_setting",
       {{"key", 7}},
       "invalid args `key` for command `get_setting`: invalid type: integer `7`, expected a "
       "string"},
      {"set_setting",
       {{"key", "k"}, {"value", nullptr}},
       "invalid args `value` for command `set_setting`: invalid type: null, expected a string"},
      {"create_receipt",
       {{"input", "receipt"}},
       "invalid args `input` for command `create_receipt`: invalid type: string \"receipt\", "
       "expected struct NewReceipt"},
      {"create_receipt",
       {{"input", {{"client_name", "A"}}}},
       "invalid args `input` for command `create_receipt`: missing field `service_description`"},
      {"create_receipt",
       {{"input", Json::array({"A", nullptr, "B"})}},
       "invalid args `input` for command `create_receipt`: invalid length 3, expected struct "
       "NewReceipt with 8 elements"},
      {"update_receipt",
       {{"input",
         Json::array({"id", "A", nullptr, "B", 5, "Cash", "2026-01-01", nullptr, true, "extra"})}},
       "invalid args `input` for command `update_receipt`: invalid length 10, expected struct "
       "UpdateReceipt with 9 elements"},
      {"list_receipts",
       {{"query", Json::array({nullptr, nullptr})}},
       "invalid args `query` for command `list_receipts`: invalid length 2, expected struct "
       "ReceiptQuery with 5 elements"},
      {"list_receipts",
       {{"query", {{"amount_min", "100"}}}},
       "invalid args `query` for command `list_receipts`: invalid type: string \"100\", expected "
       "f64"},
  };
  // The command and the dumped arguments are printed so a mismatch shows which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(error(c.command, c.args), c.text) << c.command << " " << c.args.dump();
  }
  // No argument failure touches the disk.
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

// Fields inside a receipt input are type-checked one by one. An amount given as text, a null paid
// flag and a null client name are each refused with the type that was expected.
TEST_F(DispatchTest, ReceiptInputTypesAreChecked) {
  auto input_error = [&](Json input) {
    return error("create_receipt", {{"input", std::move(input)}});
  };
  Json amount_as_text = receipt_input();
  amount_as_text["amount"] = "1500";
  EXPECT_EQ(input_error(amount_as_text),
            "invalid args `input` for command `create_receipt`: invalid type: string \"1500\", "
            "expected f64");
  Json paid_null = receipt_input();
  paid_null["paid"] = nullptr;
  EXPECT_EQ(input_error(paid_null),
            "invalid args `input` for command `create_receipt`: invalid type: null, expected a "
            "boolean");
  Json name_null = receipt_input();
  name_null["client_name"] = nullptr;
  EXPECT_EQ(input_error(name_null),
            "invalid args `input` for command `create_receipt`: invalid type: null, expected a "
            "string");
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

// With bytes_payload set, a command that needs a keyed argument fails on its first key.
// get_setting is a known name, so dispatch_command returns a reply rather than nothing.
TEST_F(DispatchTest, BytesPayloadFailsEveryKeyedArgument) {
  commands::CallBody body;
  body.bytes_payload = true;
  auto reply = commands::dispatch_command(app_, "get_setting", body);
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->error,
            "invalid args `key` for command `get_setting`: command get_setting expected a value "
            "for key key but the IPC call used a bytes payload");
}

// Keys a command does not read, including one named app, are ignored. set_setting still stores k,
// and get_setting reads it back.
TEST_F(DispatchTest, ExtraKeysAndAnAppKeyChangeNothing) {
  ok("set_setting", {{"key", "k"}, {"value", "v"}, {"app", "elsewhere"}, {"other", 1}});
  EXPECT_EQ(ok("get_setting", {{"key", "k"}, {"app", {{"path", "/"}}}}), "v");
}

// Arguments are decoded before the database is opened. Even with receipts.db made into a folder,
// the missing-key error comes back word for word.
TEST_F(DispatchTest, InvalidArgumentsAnswerEvenWhenTheDatabaseIsUnusable) {
  std::filesystem::create_directories(data_dir());
  std::filesystem::create_directory(data_dir() / "receipts.db");  // a folder, not a file
  EXPECT_EQ(error("void_receipt", Json::object()),
            "invalid args `id` for command `void_receipt`: command void_receipt missing required "
            "key id");
  // The body does not run when the opening fails, and the next call still answers.
  EXPECT_FALSE(error("void_receipt", {{"id", "x"}}).empty());
}

// Descriptors of this process that point at the database file or its journal.
int open_database_files(const std::filesystem::path& dir) {
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(fd.path(), ec);
    if (!ec && target.string().starts_with(dir.string())) ++count;
  }
  return count;
}

// After a success, a not-found failure and a validation failure, no descriptor points into the
// data folder. This shows each of these paths closes its connection before replying.
TEST_F(DispatchTest, EveryPathClosesItsConnectionBeforeAnswering) {
  ok("create_receipt", {{"input", receipt_input()}});
  EXPECT_EQ(open_database_files(data_dir()), 0);
  EXPECT_EQ(error("void_receipt", {{"id", "missing"}}), "Receipt not found");
  EXPECT_EQ(open_database_files(data_dir()), 0);
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input("  ")}}), "Client name is required");
  EXPECT_EQ(open_database_files(data_dir()), 0);
  // After a failed body the next command opens the database normally.
  EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}}).size(), 1u);
}

}  // namespace
}  // namespace quorvi::testing

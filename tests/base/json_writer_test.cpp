// The list answers are written straight from the rows; they must be the very
// text the records' serializers give through Json::dump, byte for byte.
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "directory/directory.h"
#include "receipts/receipts.h"
#include "support/command_fixture.h"

namespace quorvi {
namespace {

using testing::CommandTest;

// Compact, with invalid UTF-8 replaced rather than thrown on. This is the reference form every
// writer output is compared against, so the writer must treat malformed bytes the same way.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Texts that take every branch of the escaping and of the UTF-8 check.
std::vector<std::string> tricky_texts() {
  std::vector<std::string> texts = {
      "",
      "plain",
      "say \"hi\"",
      "C:\\ledger\\new",
      "tab\tline\nreturn\rfeed\fback\b",
      std::string("nul\0inside", 10),
      "\x01\x1f\x7f",
      "Sharma & Sons <b>'x'</b> /slash/",
      "\xe0\xa4\xb0\xe0\xa4\xbe\xe0\xa4\xae",      // Devanagari
      "\xe2\x82\xb9 1,500 \xe2\x80\x94 \xc2\xb7",  // rupee sign, em dash, middle dot
      "\xf0\x9f\x98\x80 emoji",
      "\xef\xbf\xbf\xf4\x8f\xbf\xbf",  // the last code points of their planes
      // Not UTF-8: a stray byte, a cut sequence, an overlong form, a
      // surrogate, a code point past U+10FFFF, a lead byte at the end.
      "bad \xff byte",
      "cut \xe2\x82",
      "overlong \xc0\x80",
      "surrogate \xed\xa0\x80",
      "too high \xf4\x90\x80\x80",
      "ends in a lead \xe2",
  };
  // Each control character 0x00 to 0x1f is added alone between angle brackets, so each one's
  // escape form is checked separately.
  for (int c = 0; c < 0x20; ++c) texts.push_back(std::string("<") + static_cast<char>(c) + ">");
  return texts;
}

std::vector<double> tricky_numbers() {
  // Includes signed zero, extreme exponents, the largest and smallest doubles, NaN and both
  // infinities. The writer has to match how the library dump spells each of them.
  return {0.0,
          -0.0,
          0.1,
          2500.5,
          1500.0,
          1e21,
          1e-7,
          123456.789,
          0.1 + 0.2,
          -42.25,
          1e15,
          1e16,
          1.7976931348623157e308,
          5e-324,
          std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()};
}

TEST(JsonWriter, WritesEveryValueAsTheDocumentDumpDoes) {
  for (const std::string& text : tricky_texts()) {
    std::string out;
    JsonWriter(out).string(text);
    EXPECT_EQ(out, dump(Json(text)))
        << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
  }
  for (double number : tricky_numbers()) {
    std::string out;
    JsonWriter(out).number(number);
    EXPECT_EQ(out, dump(Json(number))) << number;
  }
  // Both ends of the int64 range are included, since the most negative value has no positive
  // counterpart.
  for (std::int64_t number :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1693},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    std::string out;
    JsonWriter(out).integer(number);
    EXPECT_EQ(out, dump(Json(number))) << number;
  }
}

TEST(JsonWriter, NestsAndSeparatesAsTheDocumentDumpDoes) {
  Json expected = Json::array();
  std::string out;
  JsonWriter w(out);
  // An empty array and an empty object come first, so the separators that follow them are checked
  // too.
  w.begin_array();
  w.begin_array();
  w.end_array();
  expected.push_back(Json::array());
  w.begin_object();
  w.end_object();
  expected.push_back(Json::object());
  for (const std::string& text : tricky_texts()) {
    w.begin_object();
    // Each tricky text is used as a key as well as a value, so keys go through the same escaping.
    w.key(text);
    w.string(text);
    w.key("n");
    w.null();
    w.key("list");
    w.begin_array();
    w.boolean(true);
    w.boolean(false);
    // nullopt has to come out as null and a present value as its string, matching nullptr and text
    // in the expected array.
    w.optional_string(std::nullopt);
    w.optional_string(std::string_view(text));
    w.end_array();
    w.end_object();
    Json object = Json::object();
    object[text] = text;
    object["n"] = nullptr;
    object["list"] = Json::array({true, false, nullptr, text});
    expected.push_back(object);
  }
  w.end_array();
  EXPECT_EQ(out, dump(expected));
}

// Past its first rooms the writer makes room itself, in rooms of megabytes
// asked for in huge pages: every row written before a move must be there
// after it, in order.
TEST(JsonWriter, ALongListKeepsEveryRowWhileItsRoomGrows) {
  const std::vector<std::string> texts = tricky_texts();
  Json expected = Json::array();
  std::string out;
  JsonWriter w(out);
  w.begin_array();
  std::size_t moves = 0;
  // Remembers the buffer address. A different out.data() after a row means the string moved to new
  // storage.
  const char* room = out.data();
  for (int i = 0; i < 90000; ++i) {
    const std::string& text = texts[static_cast<std::size_t>(i) % texts.size()];
    w.begin_object();
    w.key("i");
    w.integer(i);
    w.key("text");
    w.string(text);
    w.key("amount");
    // Products such as 3 * 0.1 give 0.30000000000000004, so the shortest round-trip spelling of
    // doubles is checked on every row.
    w.number(i * 0.1);
    w.end_object();
    expected.push_back({{"i", i}, {"text", text}, {"amount", i * 0.1}});
    if (out.data() != room) {
      ++moves;
      room = out.data();
    }
  }
  w.end_array();
  // The two checks together require over 4 MiB of output and more than three moves. Only then is
  // keeping rows across reallocation actually exercised.
  EXPECT_GT(out.size(), std::size_t{4} << 20);
  EXPECT_GT(moves, 3u);
  EXPECT_EQ(out, dump(expected));
}

TEST(JsonWriter, MakingRoomKeepsTheTextAndNeverShrinks) {
  std::string text = "[1,2,3]";
  // Asks for 6 MiB. The existing contents must survive the reservation.
  reserve_text(text, std::size_t{6} << 20);
  EXPECT_EQ(text, "[1,2,3]");
  EXPECT_GE(text.capacity(), std::size_t{6} << 20);
  const std::size_t capacity = text.capacity();
  const char* data = text.data();
  // A smaller request must neither shrink the capacity nor move the text.
  reserve_text(text, 16);
  EXPECT_EQ(text.capacity(), capacity);
  EXPECT_EQ(text.data(), data);
  // Seven characters plus 5 MiB fit within 6 MiB. An unchanged address therefore shows the
  // reserved capacity was really usable.
  text.append(std::size_t{5} << 20, 'x');
  EXPECT_EQ(text.data(), data);  // the room was really there
  EXPECT_EQ(text.substr(0, 8), "[1,2,3]x");
}

TEST(JsonWriter, EscapingOutsideAsciiKeepsTheValues) {
  Json values = Json::array();
  for (const std::string& text : tricky_texts()) values.push_back(Json::object({{text, text}}));
  values.push_back("\xc3\xa9\xe0\xa4\xb0\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf");
  const std::string text = dump(values);
  std::string escaped = text;
  // By now dump has already replaced the malformed bytes in the texts. The escaped result must be
  // all ASCII and parse to the same value as before.
  escape_non_ascii_json(escaped);
  for (char c : escaped) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << escaped;
  EXPECT_EQ(Json::parse(escaped), Json::parse(text));
  EXPECT_NE(escaped.find("\\u00e9\\u0930\\ud83d\\ude00\\udbff\\udfff"), std::string::npos);

  // Text that is already ASCII must come back unchanged.
  std::string ascii = "[\"plain\",1.5]";
  escape_non_ascii_json(ascii);
  EXPECT_EQ(ascii, "[\"plain\",1.5]");
}

// The text is rewritten in place from its end: characters at either edge,
// side by side, and ASCII runs long and short between them must each land
// where they belong.
TEST(JsonWriter, EscapingInPlacePutsEveryPieceWhereItBelongs) {
  const std::string run(37, 'r');
  // Each pair is an input and its exact escaped form. Escapes sit at the start, at the end, next
  // to each other, and between long ASCII runs.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xc3\xa9", "\\u00e9"},
      {"a\xc3\xa9", "a\\u00e9"},
      {"\xc3\xa9z", "\\u00e9z"},
      {"\xc3\xa9\xe2\x82\xb9\xf0\x9f\x98\x80", "\\u00e9\\u20b9\\ud83d\\ude00"},
      {"[\"" + run + "\xe2\x82\xb9" + run + "\xc3\xa9\"]",
       "[\"" + run + "\\u20b9" + run + "\\u00e9\"]"},
      {"x\xf0\x9f\x98\x80" + run, "x\\ud83d\\ude00" + run},
  };
  for (const auto& [text, expected] : cases) {
    std::string escaped = text;
    escape_non_ascii_json(escaped);
    EXPECT_EQ(escaped, expected) << text;
  }
}

// A ledger whose rows hold the awkward values, put in with SQL so that the
// store's own input rules do not smooth them away.
class WrittenListsTest : public CommandTest {
 protected:
  // Raw SQL lets awkward values into the tables as they are: quotes and a backslash in the
  // organization, a place whose org_id names no organization, and control or malformed bytes in
  // client and receipt texts.
  void SetUp() override {
    store::Connection conn = open();
    const std::vector<std::string> texts = tricky_texts();
    const std::vector<double> amounts = {0.1, 1e21, 2500.5, 1500.0, 0.0, 99999999.99, 1e-7};
    conn.exec(
        "INSERT INTO organizations (id, name, contact, notes, created_at) VALUES "
        "('o1', 'Org \"one\"', '', 'n\\ote', '2026-01-01T10:00:00+05:30');"
        "INSERT INTO places (id, name, org_id, notes, created_at) VALUES "
        "('p1', 'Pune \xe0\xa4\xaa', 'o1', '', '2026-01-01T10:00:00+05:30'),"
        "('p2', 'Nowhere', 'gone', '', '2026-01-01T10:00:01+05:30');");
    // One client and one receipt are added per tricky text. Columns take the texts shifted by one,
    // two or three places, so each column sees a different text on the same row.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string id = "c" + std::to_string(i);
      conn.prepare(
              "INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
          .bind(1, id)
          .bind(2, texts[i])
          .bind(3, texts[(i + 1) % texts.size()])
          .bind(4, i % 2 ? std::string("ABCDE1234F") : std::string())
          .bind(5, texts[(i + 2) % texts.size()])
          .bind(6, i % 3 == 0 ? std::optional<std::string>("o1") : std::nullopt)
          .bind(7, i % 4 == 0   ? std::optional<std::string>("p1")
                   : i % 4 == 1 ? std::optional<std::string>("missing")
                                : std::nullopt)
          .bind(8, "2026-02-01T10:00:0" + std::to_string(i % 10) + "+05:30")
          .run();
      conn.prepare(
              "INSERT INTO receipts (id, receipt_number, client_name, client_contact,"
              " service_description, amount, amount_in_words, payment_mode, date, status,"
              " created_at, client_id, paid)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
          .bind(1, "r" + std::to_string(i))
          .bind(2, "RCP-" + std::to_string(1000 + i))
          .bind(3, texts[i])
          .bind(4, i % 2 ? std::optional<std::string>(texts[i]) : std::nullopt)
          .bind(5, texts[(i + 3) % texts.size()])
          .bind(6, amounts[i % amounts.size()])
          .bind(7, "Rupees " + texts[i])
          .bind(8, i % 3 ? "UPI" : "Bank Transfer")
          .bind(9, "2026-0" + std::to_string(1 + i % 9) + "-15")
          .bind(10, i % 5 ? "active" : "void")
          .bind(11, "2026-03-01T10:00:" + std::to_string(10 + i) + ".5+05:30")
          .bind(12, i % 2 ? std::optional<std::string>(id) : std::nullopt)
          .bind(13, static_cast<std::int64_t>(i % 3 ? 1 : 0))
          .run();
    }
  }
};

// Builds the reference text: each record goes through its serializer into one Json array, which is
// then dumped compactly.
template <typename Record, typename Serializer>
std::string dumped_list(const std::vector<Record>& records, Serializer serialize) {
  Json out = Json::array();
  for (const Record& r : records) out.push_back(serialize(r));
  return dump(out);
}

TEST_F(WrittenListsTest, ListsAreTheSameTextAsTheSerializedRecords) {
  store::Connection conn = open();
  // Three queries are tried: no filter, a search padded with spaces, and a date lower bound
  // combined with an amount cap.
  const std::vector<receipts::ReceiptQuery> queries = [] {
    receipts::ReceiptQuery everything, search, dated;
    search.search = "  a ";
    dated.date_from = "2026-03-01";
    dated.amount_max = 3000;
    return std::vector<receipts::ReceiptQuery>{everything, search, dated};
  }();
  for (const receipts::ReceiptQuery& query : queries) {
    const std::string written = receipts::write_receipt_list(conn, query);
    EXPECT_EQ(written,
              dumped_list(receipts::list_receipts(conn, query), [](const receipts::Receipt& r) {
                return receipts::serialize_receipt(r);
              }));
  }
  // Every tricky text has its receipt, so the unfiltered list has to parse to more than 40
  // entries.
  EXPECT_GT(Json::parse(receipts::write_receipt_list(conn, {})).size(), 40u);
  // The client search is tried empty, blank, with a single letter, with a percent sign, and with a
  // place name.
  for (std::string_view search : {"", "  ", "o", "%", "Pune"}) {
    EXPECT_EQ(directory::write_client_list(conn, search),
              dumped_list(directory::query_clients(conn, search), directory::serialize_client))
        << search;
  }
  EXPECT_EQ(directory::write_organization_list(conn),
            dumped_list(directory::query_organizations(conn), directory::serialize_organization));
  EXPECT_EQ(directory::write_place_list(conn),
            dumped_list(directory::query_places(conn), directory::serialize_place));
}

TEST_F(WrittenListsTest, CommandsAnswerTheWrittenText) {
  commands::CallBody body;
  // RCP-1001 is the number given to row r1, so the answer should be a one-element array holding
  // exactly that receipt.
  body.object = {{"query", {{"search", "RCP-1001"}}}};
  const commands::Reply reply = commands::invoke_command(app_, "list_receipts", body);
  ASSERT_TRUE(reply.ok) << reply.error;
  ASSERT_TRUE(reply.text.has_value());
  // The command answers with pre-written text and leaves the Json value null. reply_value_text is
  // what hands the text on.
  EXPECT_TRUE(reply.value.is_null());
  store::Connection conn = open();
  EXPECT_EQ(
      commands::reply_value_text(reply),
      dump(receipts::serialize_receipt(receipts::get_receipt(conn, "r1"))).insert(0, "[") + "]");
}

TEST_F(WrittenListsTest, AnUnreadableRowFailsTheWrittenListWithTheSameText) {
  // Each case breaks one row with a value of the wrong type, names the list command that reads it,
  // and gives the SQL that undoes the damage.
  struct Case {
    const char* broken;
    const char* repair;
    const char* command;
    Json args;
  };
  const std::vector<Case> cases = {
      {"UPDATE receipts SET amount = 'much' WHERE id = 'r3'",
       "UPDATE receipts SET amount = 1 WHERE id = 'r3'",
       "list_receipts",
       {{"query", Json::object()}}},
      {"UPDATE receipts SET client_id = x'00' WHERE id = 'r3'",
       "UPDATE receipts SET client_id = NULL WHERE id = 'r3'",
       "list_receipts",
       {{"query", Json::object()}}},
      {"UPDATE clients SET pan = x'01' WHERE id = 'c3'",
       "UPDATE clients SET pan = '' WHERE id = 'c3'", "list_clients", Json::object()},
      {"UPDATE organizations SET notes = x'01' WHERE id = 'o1'",
       "UPDATE organizations SET notes = '' WHERE id = 'o1'", "list_orgs", Json::object()},
      {"UPDATE places SET created_at = x'02' WHERE id = 'p2'",
       "UPDATE places SET created_at = '' WHERE id = 'p2'", "list_places", Json::object()},
  };
  // Every case first records the error raised by the record-building query. The command's error
  // text must then match it exactly.
  for (const Case& c : cases) {
    store::Connection conn = open();
    conn.exec(c.broken);
    std::string from_records;
    try {
      const std::string command = c.command;
      if (command == "list_receipts") receipts::list_receipts(conn, {});
      if (command == "list_clients") directory::query_clients(conn, "");
      if (command == "list_orgs") directory::query_organizations(conn);
      if (command == "list_places") directory::query_places(conn);
    } catch (const Error& e) {
      from_records = e.what();
    }
    EXPECT_NE(from_records.find("Invalid column type"), std::string::npos) << c.broken;
    EXPECT_EQ(error(c.command, c.args), from_records) << c.broken;
    // Restoring the row means the next case fails only because of its own break.
    conn.exec(c.repair);
  }
}

}  // namespace
}  // namespace quorvi

/*
 * Tests for the export_xlsx command. Each test fills the ledger through commands (and once through
 * direct SQL), exports, and reads the workbook with an external Python/openpyxl script. The script
 * returns sheets, rows, cell values, types, formats, fills, widths, freeze pane and filter as
 * JSON. Checks cover the four sheet layouts, record values and number formats, replacing an
 * existing file, round-tripping of awkward text, the 32,767-character cell limit, and failure when
 * the folder is missing.
 */
#include <cstdio>
#include <fstream>

#include "support/command_fixture.h"

namespace quorvi::testing {

namespace {

namespace fs = std::filesystem;

// The workbook as openpyxl (Debian's python3-openpyxl) reads it: an
// independent reader, so formats, widths and the frozen row are checked in
// the file itself and not through the writer that made them.
Json read_workbook(const fs::path& xlsx) {
  // The reader script sits beside the fixtures folder. Both paths are wrapped in single quotes so
  // that spaces in them, such as in "Quorvi export.xlsx", survive the shell.
  const std::string script = std::string(QUORVI_TEST_FIXTURES) + "/../tools/read_workbook.py";
  const std::string command = "/usr/bin/python3 '" + script + "' '" + xlsx.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // Returning null lets callers fail on their shape assertions instead of crashing.
  if (pipe == nullptr) return nullptr;
  std::string out;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // A non-zero exit status means the script could not read the file; the test fails but still
  // tries to parse whatever was printed.
  EXPECT_EQ(pclose(pipe), 0) << "the reader could not read " << xlsx;
  // Parsing without exceptions: output that is not JSON produces a non-object value, which the
  // callers' is_object or size assertions then catch.
  return Json::parse(out, nullptr, false);
}

// Collects one property, such as "value" or "format", from every cell of a row, so a whole row can
// be compared with one expected list.
Json column(const Json& row, const char* key) {
  Json out = Json::array();
  for (const Json& cell : row) out.push_back(cell[key]);
  return out;
}

// Header texts per sheet, looked up by sheet name.
const Json kTitles = {
    {"Receipts",
     {"Receipt No", "Date", "Client", "Contact", "Service", "Amount (₹)", "Payment Mode", "Paid",
      "Status", "Amount in Words"}},
    {"People",
     {"Name", "PAN", "Contact", "Organisation", "Place", "Receipts", "Total Billed (₹)",
      "Last Receipt", "Notes"}},
    {"Organisations", {"Name", "Contact", "Places", "People", "Notes"}},
    {"Places", {"Name", "Organisation", "People", "Notes"}},
};

// Column widths per sheet, keyed by column letter, as the reader reports them.
const Json kWidths = {
    {"Receipts",
     {{"A", 12},
      {"B", 12},
      {"C", 26},
      {"D", 20},
      {"E", 40},
      {"F", 14},
      {"G", 14},
      {"H", 8},
      {"I", 9},
      {"J", 50}}},
    {"People",
     {{"A", 26},
      {"B", 14},
      {"C", 22},
      {"D", 24},
      {"E", 18},
      {"F", 10},
      {"G", 15},
      {"H", 13},
      {"I", 36}}},
    {"Organisations", {{"A", 28}, {"B", 24}, {"C", 9}, {"D", 9}, {"E", 40}}},
    {"Places", {{"A", 24}, {"B", 28}, {"C", 9}, {"D", 40}}},
};

class WorkbookTest : public CommandTest {
 protected:
  Json export_and_read() {
    // The command answers a count. In every test it equals the number of receipts created, voided
    // ones included; the default 0 fits the empty ledger.
    EXPECT_EQ(ok("export_xlsx", {{"path", xlsx_.string()}}), expected_count_);
    return read_workbook(xlsx_);
  }
  // dir_ belongs to the base fixture and is built first, so it already exists when this path is
  // formed.
  fs::path xlsx_ = dir_.path() / "Quorvi export.xlsx";
  int expected_count_ = 0;
};

TEST_F(WorkbookTest, EmptyLedgerGivesFourSheetsOfFormattedFrozenHeaders) {
  const Json book = export_and_read();
  ASSERT_TRUE(book.is_object());
  const Json& sheets = book["sheets"];
  ASSERT_EQ(sheets.size(), 4u);
  const char* names[] = {"Receipts", "People", "Organisations", "Places"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    const Json& sheet = sheets[i];
    EXPECT_EQ(sheet["name"], names[i]);
    ASSERT_EQ(sheet["rows"].size(), 1u) << "header only";
    const Json& header = sheet["rows"][0];
    EXPECT_EQ(column(header, "value"), kTitles[names[i]]);
    for (const Json& cell : header) {
      EXPECT_EQ(cell["bold"], true);
      EXPECT_EQ(cell["fill"], (Json{{"type", "solid"}, {"color", "FFD6EDE2"}}));
      EXPECT_EQ(cell["format"], "General");
    }
    EXPECT_EQ(sheet["widths"], kWidths[names[i]]);
    // A freeze at A2 keeps the header row visible while scrolling. The filter must be absent even
    // though headers are styled.
    EXPECT_EQ(sheet["freeze"], "A2");
    EXPECT_TRUE(sheet["filter"].is_null());
  }
}

TEST_F(WorkbookTest, RecordsFillTheirColumnsWithMoneyFormatsAndEmptyCells) {
  // "Zeta Traders" is saved before "alpha & co", but comes second in the sheet. Rows are ordered
  // by name without regard to case, because a plain byte order would put 'Z' before 'a'.
  const std::string zeta =
      ok("save_org",
         {{"input", {{"name", "Zeta Traders"}, {"contact", "0484 22"}, {"notes", "Wholesale"}}}});
  ok("save_org", {{"input", {{"name", "alpha & co"}}}});
  const std::string kochi = ok(
      "save_place", {{"input", {{"name", "Kochi"}, {"org_id", zeta}, {"notes", "Near the port"}}}});
  ok("save_place", {{"input", {{"name", "Aluva"}, {"org_id", nullptr}}}});
  const std::string rede = ok("save_client", {{"input",
                                               {{"name", "Rede Zir"},
                                                {"contact", "0484 111"},
                                                {"pan", "abcde1234f"},
                                                {"notes", "Prefers UPI"},
                                                {"org_id", zeta},
                                                {"place_id", kochi}}}});
  ok("save_client", {{"input", {{"name", "Anu"}}}});

  Json unpaid = receipt_input("Rede Zir", 1234.5, "2026-12-01");
  // A null contact on the receipt must come out as an empty cell, not as the person's contact.
  unpaid["client_contact"] = nullptr;
  unpaid["paid"] = false;
  unpaid["client_id"] = rede;
  ok("create_receipt", {{"input", unpaid}});
  tick();
  Json voided = receipt_input("Rede Zir", 500, "2026-12-02");
  voided["client_id"] = rede;
  const Json second = ok("create_receipt", {{"input", voided}});
  // The voided receipt is still exported, with status "void", but it is left out of the person's
  // totals below.
  ok("void_receipt", {{"id", second["id"]}});
  // The amount-in-words texts are taken from list_receipts, whose newest-first order matches the
  // sheet's rows.
  const Json listed = ok("list_receipts", {{"query", Json::object()}});
  expected_count_ = 2;

  const Json sheets = export_and_read()["sheets"];
  ASSERT_EQ(sheets.size(), 4u);

  const Json& receipts = sheets[0]["rows"];
  ASSERT_EQ(receipts.size(), 3u);
  EXPECT_EQ(column(receipts[1], "value"),
            (Json{"RCP-0002", "2026-12-02", "Rede Zir", "98450 12345", "ITR filing FY 2025-26", 500,
                  "UPI", "Paid", "void", listed[0]["amount_in_words"]}));
  EXPECT_EQ(column(receipts[2], "value"),
            (Json{"RCP-0001", "2026-12-01", "Rede Zir", nullptr, "ITR filing FY 2025-26", 1234.5,
                  "UPI", "Unpaid", "active", listed[1]["amount_in_words"]}));
  EXPECT_EQ(column(receipts[2], "format"),
            (Json{"General", "General", "General", "General", "General", "#,##0.00", "General",
                  "General", "General", "General"}));
  // The "s" type means the cell is stored as a string, so a spreadsheet cannot turn the date text
  // into a date serial.
  EXPECT_EQ(receipts[2][1]["type"], "s") << "dates stay text";
  EXPECT_EQ(receipts[2][0]["bold"], false);
  EXPECT_TRUE(receipts[2][0]["fill"].is_null());

  const Json& people = sheets[1]["rows"];
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(column(people[1], "value"),
            (Json{"Anu", nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr}));
  // The PAN is saved in lower case and exported upper case. Receipts 1, total 1234.5 and last
  // receipt 2026-12-01 count only the active receipt and skip the voided 500.
  EXPECT_EQ(column(people[2], "value"), (Json{"Rede Zir", "ABCDE1234F", "0484 111", "Zeta Traders",
                                              "Kochi", 1, 1234.5, "2026-12-01", "Prefers UPI"}));
  EXPECT_EQ(column(people[1], "format"),
            (Json{"General", "General", "General", "General", "General", "General", "#,##0.00",
                  "General", "General"}));

  const Json& organisations = sheets[2]["rows"];
  ASSERT_EQ(organisations.size(), 3u);
  EXPECT_EQ(column(organisations[1], "value"), (Json{"alpha & co", nullptr, 0, 0, nullptr}));
  EXPECT_EQ(column(organisations[2], "value"),
            (Json{"Zeta Traders", "0484 22", 1, 1, "Wholesale"}));
  EXPECT_EQ(organisations[2][2]["format"], "General");

  const Json& places = sheets[3]["rows"];
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(column(places[1], "value"), (Json{"Aluva", nullptr, 0, nullptr}));
  EXPECT_EQ(column(places[2], "value"), (Json{"Kochi", "Zeta Traders", 1, "Near the port"}));
}

TEST_F(WorkbookTest, ExportReplacesAnEarlierFileAtThePath) {
  // A 100,000-byte non-workbook file sits at the path first. The export must replace it, not
  // append to it or fail on it.
  std::ofstream(xlsx_) << std::string(100000, 'x');
  ok("create_receipt", {{"input", receipt_input()}});
  expected_count_ = 1;
  const Json sheets = export_and_read()["sheets"];
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(sheets[0]["rows"].size(), 2u);
}

// What a user can type or paste into a record comes back from the workbook
// as it was typed, read through the format's own decoding (each "_xHHHH_"
// is the character it names): control characters (a pasted line break of a
// word processor is a vertical tab), the two non-characters XML cannot
// carry, and texts that look like the format's own escapes, also where the
// underscore that ends one is the first character of an escape that we or
// the writer put in place of the next character.
TEST_F(WorkbookTest, EveryCharacterOfATextReadsBackFromItsCell) {
  std::string controls = "[";
  // Each character from 1 to 31 is followed by a dot, so neighbouring escapes never touch.
  for (char c = 1; c < 0x20; ++c) controls += std::string(1, c) + ".";
  controls += "]";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"every control character", controls},
      {"pasted line break", "ITR filing\vFY 2025-26"},
      {"carriage return before a line feed", "Line one\r\nLine two"},
      {"control characters at both ends", "\x01Filing\x1F"},
      {"non-characters", "Ref \uFFFE and \uFFFF"},
      {"escapes written as text", "_x0041_ _x005F_ _xbeef_ __x0009__"},
      {"texts near an escape", "_x004_ _X0041_ _x00G1_ x0041_ _x0041"},
      {"before a control character the writer escapes", "_x0041\x01 _xbeef\x1F _x0041\v."},
      {"before a carriage return", "Ref _x0041\r\nnext line"},
      {"before a non-character", "_x0041\uFFFE and _x0042\uFFFF"},
      {"before a NUL", std::string("_x0041") + '\0' + "B"},
      {"chained", "_x0041__x0042\x02_x0043__"},
      {"before what no one escapes", "_x0041\t _x0041\n _x0041x _x0041\u00E9"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own client name, so a row can be matched to its case after the export
    // reorders the rows.
    Json input = receipt_input("Client " + std::to_string(++n));
    input["service_description"] = c.text;
    ok("create_receipt", {{"input", input}});
    tick();
  }
  expected_count_ = n;
  const Json sheets = export_and_read()["sheets"];
  ASSERT_EQ(sheets.size(), 4u);
  const Json& rows = sheets[0]["rows"];
  ASSERT_EQ(rows.size(), std::size(cases) + 1);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    // With 13 cases the first one is the oldest and lands in the last row, rows[13]; row 0 is the
    // header.
    const Json& row = rows[std::size(cases) - k];  // newest first
    EXPECT_EQ(row[2]["value"], "Client " + std::to_string(k + 1));
    EXPECT_EQ(row[4]["value"], cases[k].text);
  }
}

// Whatever text the ledger holds, the export succeeds: a cell is cut where
// the writer would count more than the format's 32,767 characters, and only
// what holds no character (broken UTF-8) becomes U+FFFD; the ledger itself
// keeps every byte.
TEST_F(WorkbookTest, AnyTextOfTheLedgerIsExportedWithinTheFormatsRules) {
  // 40,000 characters, well over the 32,767 limit, so the export must cut this cell.
  const std::string long_text(40'000, 'd');
  Json input = receipt_input("Rede\uFFFFZir");
  input["service_description"] = long_text;
  ok("create_receipt", {{"input", input}});
  tick();
  ok("create_receipt", {{"input", receipt_input("x")}});
  {
    // Texts only a restored file can hold: invalid UTF-8, a NUL, a lone
    // surrogate, control characters, 32,767 characters of two bytes, and
    // NULs, whose escapes count seven characters each against the limit.
    store::Connection conn = open();
    conn.exec(
        "UPDATE receipts SET client_name = CAST(X'41C3284200' || X'43' AS TEXT), "
        "client_contact = CAST(X'EDA080' AS TEXT) || char(1, 9, 10, 0xFFFE, 0x1F600), "
        "service_description = replace(printf('%.*c', 5000, 'x'), 'x', char(0)), "
        "amount_in_words = replace(printf('%.*c', 32768, 'x'), 'x', char(0xE9)) "
        "WHERE client_name = 'x';");
  }
  // Every text field of every receipt, hex-encoded, so any changed byte in the ledger shows up
  // when the before and after values are compared.
  const auto stored_texts = [this] {
    store::Connection conn = open();
    store::Statement st = conn.prepare(
        "SELECT group_concat(hex(client_name) || hex(client_contact) || "
        "hex(service_description) || hex(amount_in_words), '/') FROM receipts");
    st.step();
    return st.text(0);
  };
  const std::string before = stored_texts();
  expected_count_ = 2;
  const Json sheets = export_and_read()["sheets"];
  ASSERT_EQ(sheets.size(), 4u);
  const Json& rows = sheets[0]["rows"];
  ASSERT_EQ(rows.size(), 3u);
  // Newest first: the restored-file texts, then the long description.
  EXPECT_EQ(rows[1][2]["value"], std::string("A\uFFFD(B") + '\0' + "C");
  EXPECT_EQ(rows[1][3]["value"], "\uFFFD\uFFFD\uFFFD\x01\t\n\uFFFE\U0001F600");
  // 5000 NULs, each counted as seven characters, leave room for 32,767 div 7 = 4681 before the
  // cut.
  EXPECT_EQ(rows[1][4]["value"], std::string(32'767 / 7, '\0'));
  std::string cut;
  // 32,768 é's are cut to 32,767. Counting is by characters, not bytes, since each é takes two
  // bytes in UTF-8.
  for (int i = 0; i < 32'767; ++i) cut += "\u00E9";
  EXPECT_EQ(rows[1][9]["value"], cut);
  EXPECT_EQ(rows[2][2]["value"], "Rede\uFFFFZir");
  EXPECT_EQ(rows[2][4]["value"], long_text.substr(0, 32'767));
  EXPECT_EQ(stored_texts(), before) << "the export changed the ledger";
}

TEST_F(WorkbookTest, MissingFolderAnswersTheFileSystemsTextAndWritesNothing) {
  const fs::path path = dir_.path() / "missing" / "export.xlsx";
  EXPECT_EQ(error("export_xlsx", {{"path", path.string()}}), "No such file or directory");
  // The export fails with the file system's text and must not create the missing folder on the
  // way.
  EXPECT_FALSE(fs::exists(path.parent_path()));
}

}  // namespace

}  // namespace quorvi::testing

/*
 * Tests opening the program's database. The cases cover creating the folder and schema on first
 * run, reopening without changes, migrating an old-format file, backfilling people from receipts,
 * the key/value settings and a folder that cannot be made. Each test mixes command calls with
 * direct connections from open() on the same file. strings() reads first columns as text, so
 * schema, rows and counts compare as vectors. Old-format files are written with raw sqlite3 before
 * the first open, because opening migrates them.
 */
#include "store/database.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/settings.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

// Reads the whole SQL fixture as one string; sqlite3_exec then runs every statement in it.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first column of every row, as the engine converts it to text.
std::vector<std::string> strings(store::Connection& conn, const char* sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(conn.handle(), sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    // A NULL column becomes the text "NULL", so it stays distinct from an empty string.
    out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  sqlite3_finalize(stmt);
  return out;
}

class DatabaseTest : public CommandTest {
 protected:
  // Writes the old-format fixture where the program keeps its database.
  void install_old_format_file() {
    // The folder is made first because sqlite3_open creates the file but not missing folders.
    std::filesystem::create_directories(data_dir());
    sqlite3* raw = nullptr;
    // receipts.db is the name the program itself opens, as the first-run test shows, so the next
    // open() finds this fixture.
    ASSERT_EQ(sqlite3_open((data_dir() / "receipts.db").c_str(), &raw), SQLITE_OK);
    const std::string sql =
        read_file(std::filesystem::path(QUORVI_TEST_FIXTURES) / "old_format.sql");
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
};

// The data folder must not exist before the first open: the fixture's constructor does not create
// it.
TEST_F(DatabaseTest, FirstRunCreatesFolderSchemaAndMarksTheBackfillDone) {
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
  store::Connection conn = open();
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "receipts.db"));
  EXPECT_EQ(
      strings(conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
      (std::vector<std::string>{"clients", "organizations", "places", "receipts", "settings"}));
  // Speed-only indexes may come after these; the schema's own three are there.
  EXPECT_EQ(
      strings(conn,
              "SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
              "('idx_clients_name', 'idx_receipts_client', 'idx_receipts_date') "
              "ORDER BY name"),
      (std::vector<std::string>{"idx_clients_name", "idx_receipts_client", "idx_receipts_date"}));
  // In a new file client_id is added by the migration, after paid.
  const auto columns = strings(conn, "SELECT name FROM pragma_table_info('receipts')");
  // The column order shows which column the migration appended. A new file has paid from its
  // schema, and client_id is appended last.
  ASSERT_EQ(columns.size(), 13u);
  EXPECT_EQ(columns[11], "paid");
  EXPECT_EQ(columns[12], "client_id");
  // The backfill marker is written as "1" even though a new file has no receipts, and no people
  // are created.
  EXPECT_EQ(store::read_setting(conn, "clients_backfilled"), "1");
  EXPECT_TRUE(strings(conn, "SELECT id FROM clients").empty());
}

// The snapshot opens a fresh connection each time and concatenates the schema text, receipt links
// and people rows. An identical second snapshot means reopening neither reran the migration nor
// duplicated the backfill. A receipt is created first so the row comparisons are not empty.
TEST_F(DatabaseTest, OpeningAgainChangesNothing) {
  ok("create_receipt", {{"input", receipt_input()}});
  auto snapshot = [&] {
    store::Connection conn = open();
    auto schema = strings(conn, "SELECT sql FROM sqlite_master ORDER BY name");
    auto rows = strings(conn, "SELECT id || client_id || paid FROM receipts");
    auto people = strings(conn, "SELECT id || name FROM clients");
    schema.insert(schema.end(), rows.begin(), rows.end());
    schema.insert(schema.end(), people.begin(), people.end());
    return schema;
  };
  const auto first = snapshot();
  EXPECT_EQ(snapshot(), first);
}

TEST_F(DatabaseTest, AnOldFileIsMigratedAndItsPeopleAreBackfilled) {
  install_old_format_file();
  store::Connection conn = open();

  const auto columns = strings(conn, "SELECT name FROM pragma_table_info('receipts')");
  ASSERT_EQ(columns.size(), 13u);
  // Here paid comes last, so the migration appended it after client_id. The next check shows every
  // old receipt gets 1.
  EXPECT_EQ(columns[11], "client_id");
  EXPECT_EQ(columns[12], "paid");
  EXPECT_EQ(strings(conn, "SELECT DISTINCT paid FROM receipts"), std::vector<std::string>{"1"});

  // One person per name ignoring case: the earliest receipt's spelling and
  // time, the newest non-null contact; void receipts count too.
  EXPECT_EQ(strings(conn,
                    "SELECT name || '|' || contact || '|' || pan || '|' || notes || '|' || "
                    "created_at || '|' || (org_id IS NULL) || (place_id IS NULL) "
                    "FROM clients ORDER BY name"),
            (std::vector<std::string>{"Ana Iyer|080 2222|||2024-07-02T10:00:00+05:30|11",
                                      "Rede Zir|98450 12345|||2024-05-02T10:00:00+05:30|11"}));
  // Backfilled ids are 32 lowercase hex characters.
  const auto ids = strings(conn, "SELECT id FROM clients");
  for (const auto& id : ids) {
    EXPECT_EQ(id.size(), 32u) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
  // r1, r2 and r4 belong to the same person and share one client id, and no receipt is left
  // unlinked.
  EXPECT_EQ(strings(conn,
                    "SELECT COUNT(DISTINCT client_id) FROM receipts WHERE id IN ('r1', "
                    "'r2', 'r4')"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(strings(conn, "SELECT COUNT(*) FROM receipts WHERE client_id IS NULL"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(store::read_setting(conn, "clients_backfilled"), "1");

  // The next receipt continues the old numbering and finds the backfilled person.
  const Json r = ok("create_receipt", {{"input", receipt_input("ANA IYER")}});
  // The fixture holds four receipts, so numbering continues at RCP-0005. The all-capitals name
  // then resolves, ignoring case, to the person backfilled from r3.
  EXPECT_EQ(r["receipt_number"], "RCP-0005");
  EXPECT_EQ(strings(conn, "SELECT client_id FROM receipts WHERE id = 'r3'"),
            std::vector<std::string>{r["client_id"].get<std::string>()});
}

// A clients table made before the first open must be accepted. Its "ana iyer" row is matched,
// ignoring case, to r3's spelling, so id "ana" is reused and only one new person is added, for two
// in total.
TEST_F(DatabaseTest, BackfillMatchesExistingPeopleAndRunsOnlyWithoutTheSetting) {
  install_old_format_file();
  {
    // A person already there by another case of the name, and a "0" marker.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((data_dir() / "receipts.db").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE clients (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                           "contact TEXT NOT NULL DEFAULT '', pan TEXT NOT NULL DEFAULT '', "
                           "notes TEXT NOT NULL DEFAULT '', org_id TEXT, place_id TEXT, "
                           "created_at TEXT NOT NULL);"
                           "INSERT INTO clients (id, name, created_at) VALUES ('ana', 'ana iyer', "
                           "'2023-01-01T00:00:00+05:30');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  {
    store::Connection conn = open();
    EXPECT_EQ(strings(conn, "SELECT client_id FROM receipts WHERE id = 'r3'"),
              std::vector<std::string>{"ana"});
    EXPECT_EQ(strings(conn, "SELECT COUNT(*) FROM clients"), std::vector<std::string>{"2"});
    // Unlinking again and marking the backfill "0" still counts as done.
    conn.exec("UPDATE receipts SET client_id = NULL; UPDATE settings SET value = '0';");
  }
  store::Connection conn = open();
  // All four receipts stay unlinked after reopening: the backfill runs only when the setting is
  // absent, and a "0" value does not trigger it.
  EXPECT_EQ(strings(conn, "SELECT COUNT(*) FROM receipts WHERE client_id IS NULL"),
            std::vector<std::string>{"4"});
}

// A missing key reads as JSON null. The backfill marker lives in the same table and is readable
// through get_setting.
TEST_F(DatabaseTest, SettingsAreOpaqueKeyValuePairs) {
  EXPECT_EQ(ok("get_setting", {{"key", "never"}}), nullptr);
  EXPECT_EQ(ok("get_setting", {{"key", "clients_backfilled"}}), "1");
  struct Case {
    const char* key;
    const char* value;
  };
  // Keys are case-sensitive, the empty key and empty value are stored, and whitespace and newlines
  // are kept as given.
  const Case cases[] = {
      {"business_profile", "{\"name\":\"Nalvern & Co\"}"},
      {"Business_Profile", "other case, other key"},
      {"", "empty key"},
      {"empty", ""},
      {"spaces", "  padded\nline  "},
  };
  for (const auto& c : cases) ok("set_setting", {{"key", c.key}, {"value", c.value}});
  for (const auto& c : cases) EXPECT_EQ(ok("get_setting", {{"key", c.key}}), c.value) << c.key;
  ok("set_setting", {{"key", "empty"}, {"value", "second"}});
  EXPECT_EQ(ok("get_setting", {{"key", "empty"}}), "second");
  store::Connection conn = open();
  // Setting an existing key replaces its value and leaves exactly one row.
  EXPECT_EQ(strings(conn, "SELECT COUNT(*) FROM settings WHERE key = 'empty'"),
            std::vector<std::string>{"1"});
}

TEST_F(DatabaseTest, AFolderThatCannotBeMadeIsReportedWithTheFileSystemsText) {
  std::filesystem::create_directories(dir_.path());
  {
    // The inner scope closes the empty file before the command tries to create the folder at its
    // path.
    std::ofstream blocker(data_dir());  // a file where the folder should be
  }
  // The command fails with the file system's own text, not a program sentence.
  EXPECT_EQ(error("get_setting", {{"key", "k"}}), "Not a directory");
}

}  // namespace
}  // namespace quorvi::testing

/*
 * Checks that a failed statement raises Error carrying the engine's extended result code and its
 * exact message. It also checks that org_save_error_text chooses the duplicate-organisation
 * sentence by that code alone. An in-memory database holds the one seed row the constraint cases
 * collide with.
 */
#include "store/sqlite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "directory/directory.h"

namespace quorvi::testing {
namespace {

struct FailureCase {
  const char* what;
  const char* sql;
  int code;
};

TEST(SqliteErrorTest, AFailedStatementKeepsTheEnginesExtendedCode) {
  store::Connection conn = store::Connection::open(":memory:");
  conn.exec(
      "CREATE TABLE t (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
      "INSERT INTO t VALUES ('1', 'Acme');");
  const std::vector<FailureCase> cases = {
      {"unique name", "INSERT INTO t VALUES ('2', 'Acme')", SQLITE_CONSTRAINT_UNIQUE},
      {"primary key", "INSERT INTO t VALUES ('1', 'Other')", SQLITE_CONSTRAINT_PRIMARYKEY},
      {"not null", "INSERT INTO t VALUES ('3', NULL)", SQLITE_CONSTRAINT_NOTNULL},
      {"unknown table", "SELECT * FROM missing", SQLITE_ERROR},
  };
  for (const FailureCase& c : cases) {
    try {
      // Every case must throw. Reaching ADD_FAILURE means the statement unexpectedly succeeded.
      conn.prepare(c.sql).run();
      ADD_FAILURE() << c.what << " did not fail";
    } catch (const Error& e) {
      EXPECT_EQ(e.sqlite_code(), c.code) << c.what << ": " << e.what();
      // The Error text must equal the connection's current engine message, word for word.
      EXPECT_EQ(std::string(e.what()), sqlite3_errmsg(conn.handle())) << c.what;
    }
  }
}

TEST(SqliteErrorTest, OnlyTheUniqueCodeBecomesTheDuplicateOrganisationSentence) {
  // Only SQLITE_CONSTRAINT_UNIQUE maps to the sentence. Any other code returns the Error's text
  // unchanged.
  EXPECT_EQ(directory::org_save_error_text(
                Error("UNIQUE constraint failed: organizations.name", SQLITE_CONSTRAINT_UNIQUE)),
            "An organisation with this name already exists");
  // The word in the text alone proves nothing.
  EXPECT_EQ(directory::org_save_error_text(
                Error("NOT NULL constraint failed: UNIQUE_name", SQLITE_CONSTRAINT_NOTNULL)),
            "NOT NULL constraint failed: UNIQUE_name");
  // An Error built without a code also passes its text through.
  EXPECT_EQ(directory::org_save_error_text(Error("UNIQUE")), "UNIQUE");
}

}  // namespace
}  // namespace quorvi::testing

// The directory commands through the real dispatch: reading the save inputs,
// the checks of saving and their order, detaching on delete, the lists with
// their figures and search, and the autofill.
#include "directory/directory.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <regex>
#include <set>

#include "directory/records.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

using ::testing::ElementsAre;

// Matches a lowercase version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
// b. A successful save answers an id of this form.
const std::regex kUuidV4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Adds helpers to CommandTest that send commands through the same dispatch the app uses. The save
// and receipt helpers call tick() before each call, so every record gets its own later creation
// time, and the ordering checks below rely on that.
class DirectoryTest : public CommandTest {
 protected:
  // Answers the reply value read as a string, which is the id of the new or updated record.
  std::string save_org(const Json& input) {
    tick();
    return ok("save_org", {{"input", input}}).get<std::string>();
  }
  std::string save_place(const Json& input) {
    tick();
    return ok("save_place", {{"input", input}}).get<std::string>();
  }
  std::string save_client(const Json& input) {
    tick();
    return ok("save_client", {{"input", input}}).get<std::string>();
  }
  // A receipt to `name`; create_receipt links it to the newest person of
  // that name (creating one when there is none).
  Json receipt(const std::string& name, double amount, const std::string& date) {
    // receipt_input builds the create_receipt input from the name, amount and date.
    tick();
    return ok("create_receipt", {{"input", receipt_input(name, amount, date)}});
  }

  // An empty object sends no search, so every person is listed.
  Json clients(const Json& args = Json::object()) { return ok("list_clients", args); }
  // Compares the exact stored name and answers the first match in list order. When nothing
  // matches, it records a non-fatal failure and answers null, so the test goes on.
  Json client_named(const std::string& name) {
    for (const Json& c : clients()) {
      if (c["name"] == name) return c;
    }
    ADD_FAILURE() << "no person named " << name;
    return nullptr;
  }
  std::vector<std::string> client_names(const Json& args = Json::object()) {
    std::vector<std::string> names;
    for (const Json& c : clients(args)) names.push_back(c["name"].get<std::string>());
    return names;
  }

  // Opens its own connection for each count. The table name is pasted into the SQL, so only the
  // fixed table names used below may be passed.
  std::int64_t rows(const char* table) {
    store::Connection conn = open();
    store::Statement count = conn.prepare(std::string("SELECT COUNT(*) FROM ") + table);
    count.step();
    return count.integer(0);
  }
};

// Reading the `input` argument, object and array forms. An empty `error`
// means the input reads (and, being valid, saves).
struct InputCase {
  // The command name, for example save_org.
  const char* command;
  // The JSON text of the `input` argument, parsed before it is sent.
  const char* input;
  // The expected reader text after the fixed prefix. The loop tests its first character for '\0'
  // to tell success cases from failures.
  const char* error;
};

TEST_F(DirectoryTest, SaveInputsReadFromObjectAndArrayForms) {
  // What the cases show: the object form ignores unknown keys, and key case matters ("Name" counts
  // as missing). A null id reads, but other optional strings may not be null. The array form
  // checks length: save_org reads with 2 or 4 elements but not 1 or 5. save_place reads with 3
  // elements but not 2. save_client fails with 6, even with a trailing null. The error still names
  // the full count, for example "with 4 elements".
  const InputCase cases[] = {
      {"save_org", R"({"name":"Acme"})", ""},
      {"save_org", R"({"name":"Acme","extra":[1,2]})", ""},
      {"save_org", R"({"id":null,"name":"Acme"})", ""},
      {"save_org", R"({"id":null,"name":"Acme","contact":null})",
       "invalid type: null, expected a string"},
      {"save_org", R"({"Name":"Acme"})", "missing field `name`"},
      {"save_org", R"({"name":null})", "invalid type: null, expected a string"},
      {"save_org", R"({"name":"Acme","notes":7})", "invalid type: integer `7`, expected a string"},
      {"save_org", R"({"id":5,"name":"Acme"})", "invalid type: integer `5`, expected a string"},
      {"save_org", R"(["","Acme"])", ""},
      {"save_org", R"([null,"Acme","98450","note"])", ""},
      {"save_org", R"(["","Acme",null])", "invalid type: null, expected a string"},
      {"save_org", R"(["Acme"])", "invalid length 1, expected struct SaveOrg with 4 elements"},
      {"save_org", R"(["","Acme","","",""])",
       "invalid length 5, expected struct SaveOrg with 4 elements"},
      {"save_org", R"("Acme")", "invalid type: string \"Acme\", expected struct SaveOrg"},
      {"save_org", "null", "invalid type: null, expected struct SaveOrg"},
      {"save_place", R"({"name":"Pune","org_id":null})", ""},
      {"save_place", R"(["","Pune",null])", ""},
      {"save_place", R"(["","Pune"])",
       "invalid length 2, expected struct SavePlace with 4 elements"},
      {"save_place", R"({"name":"Pune","org_id":false})",
       "invalid type: boolean `false`, expected a string"},
      {"save_client", R"({"name":"Rede Zir"})", ""},
      {"save_client", R"(["","Rede Zir","","","",null,null])", ""},
      {"save_client", R"(["","Rede Zir","","","",null])",
       "invalid length 6, expected struct SaveClient with 7 elements"},
      {"save_client", R"({"name":"Rede Zir","pan":null})", "invalid type: null, expected a string"},
      {"save_client", R"({"name":"Rede Zir","place_id":1.5})",
       "invalid type: floating point `1.5`, expected a string"},
  };
  // SCOPED_TRACE puts the command and raw input into any failure message, so the failing case can
  // be told apart.
  for (const InputCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.input);
    const commands::Reply reply = call(c.command, {{"input", Json::parse(c.input)}});
    if (*c.error == '\0') {
      ASSERT_TRUE(reply.ok) << reply.error;
      // The answer is checked as a fresh id, not just as any string.
      EXPECT_TRUE(std::regex_match(reply.value.get<std::string>(), kUuidV4)) << reply.value;
      // Saved organisations are removed again, as names are unique.
      if (std::string(c.command) == "save_org") {
        ok("delete_org", {{"id", reply.value}});
      }
    } else {
      ASSERT_FALSE(reply.ok);
      // Reading errors are wrapped as "invalid args `input` for command `<name>`: " followed by
      // the reader's own text.
      EXPECT_EQ(reply.error,
                std::string("invalid args `input` for command `") + c.command + "`: " + c.error);
    }
  }
}

// Three ways an argument fails to read: a wrong type inside `input`, a missing top-level key, and
// a null where a string is needed.
TEST_F(DirectoryTest, UnreadableInputFailsBeforeTheDatabaseIsOpened) {
  EXPECT_EQ(error("save_client", {{"input", {{"name", 5}}}}),
            "invalid args `input` for command `save_client`: invalid type: integer `5`, expected "
            "a string");
  // A missing key gets its own wording, "missing required key id", rather than a type error.
  EXPECT_EQ(error("delete_org", Json::object()),
            "invalid args `id` for command `delete_org`: command delete_org missing required key "
            "id");
  EXPECT_EQ(error("client_autofill", {{"name", nullptr}}),
            "invalid args `name` for command `client_autofill`: invalid type: null, expected a "
            "string");
  // The data folder was never created, which shows that reading happens before the database is
  // opened.
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

// The checks of saving in their order; none of them writes a record.
TEST_F(DirectoryTest, SaveChecksFailInOrderAndWriteNothing) {
  const InputCase cases[] = {
      {"save_org", R"({"name":" \t\u3000 "})", "Organisation name is required"},
      {"save_org", R"({"id":"no-such-id","name":"Acme"})", "Organisation not found"},
      {"save_place", R"({"name":"","org_id":"gone"})", "Place name is required"},
      {"save_place", R"({"name":"Pune","org_id":"gone"})", "Linked organization no longer exists"},
      {"save_place", R"({"id":"no-such-id","name":"Pune","org_id":"gone"})",
       "Linked organization no longer exists"},
      {"save_place", R"({"id":"no-such-id","name":"Pune"})", "Place not found"},
      {"save_client", R"({"name":"  ","org_id":"gone"})", "Name is required"},
      {"save_client", R"({"name":"Rede","org_id":"gone","place_id":"gone"})",
       "Linked organization no longer exists"},
      {"save_client", R"({"name":"Rede","place_id":"gone"})", "Linked place no longer exists"},
      {"save_client", R"({"id":"no-such-id","name":"Rede","place_id":"gone"})",
       "Linked place no longer exists"},
      {"save_client", R"({"id":"no-such-id","name":"Rede"})", "Person not found"},
  };
  // error() answers only the error text of the reply.
  for (const InputCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.input);
    EXPECT_EQ(error(c.command, {{"input", Json::parse(c.input)}}), c.error);
  }
  EXPECT_EQ(rows("organizations"), 0);
  EXPECT_EQ(rows("places"), 0);
  EXPECT_EQ(rows("clients"), 0);
}

// Uniqueness compares the trimmed name exactly, with no case folding.
TEST_F(DirectoryTest, OrganisationNamesAreUniqueExactly) {
  const std::string acme = save_org({{"name", "Acme Traders"}});
  const std::string bharat = save_org({{"name", "Bharat Steel"}});

  // A second save of the same name is refused.
  EXPECT_EQ(error("save_org", {{"input", {{"name", "Acme Traders"}}}}),
            "An organisation with this name already exists");
  // A rename is trimmed before the check, so " Acme Traders " clashes with the first organisation.
  EXPECT_EQ(error("save_org", {{"input", {{"id", bharat}, {"name", " Acme Traders "}}}}),
            "An organisation with this name already exists");
  // Case differs: a second organisation. A blank id means a new record.
  const std::string lower = save_org({{"id", "   "}, {"name", "acme traders"}});
  EXPECT_NE(lower, acme);

  const Json orgs = ok("list_orgs");
  // The listing sorts case-insensitively: "Acme Traders", "acme traders", then "Bharat Steel".
  // That puts Bharat last, at index 2.
  ASSERT_EQ(orgs.size(), 3u);
  EXPECT_EQ(orgs[2]["name"], "Bharat Steel");  // the failed rename changed nothing
}

// The PAN is trimmed and upper-cased letter by letter with full Unicode mapping: ß becomes SS, the
// ﬁ ligature becomes FI, and no-break and ideographic spaces are trimmed. An empty PAN stays
// empty.
TEST_F(DirectoryTest, SavingTrimsAndUpperCasesThePanWithTheFullMapping) {
  struct PanCase {
    const char* sent;
    const char* stored;
  } cases[] = {
      {"  abcde1234f \n", "ABCDE1234F"},
      {"aaapi1234k", "AAAPI1234K"},  // no language rules: i stays I
      {"straße", "STRASSE"},         // one letter whose capital is two
      {"ǆ", "Ǆ"},
      {"\u00a0ﬁ1\u3000", "FI1"},
      {"", ""},
  };
  // Each case deletes its person again, so the list always holds exactly one entry.
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.sent);
    const std::string id = save_client({{"name", "Rede"}, {"pan", c.sent}});
    const Json list = clients();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], id);
    EXPECT_EQ(list[0]["pan"], c.stored);
    ok("delete_client", {{"id", id}});
  }

  // Name, contact and notes are trimmed of Unicode blanks at both ends, including U+2003, while
  // inner spaces are kept.
  save_client({{"name", " \tRede Zir\u2003"}, {"contact", "  98450 12345 "}, {"notes", " vip "}});
  const Json c = client_named("Rede Zir");
  EXPECT_EQ(c["contact"], "98450 12345");
  EXPECT_EQ(c["notes"], "vip");
}

// An update is a full replacement: every field not sent becomes empty, or null for links. Only id
// and created_at carry over.
TEST_F(DirectoryTest, AnUpdateReplacesEveryFieldButIdAndCreationTime) {
  const std::string org = save_org({{"name", "Acme"}});
  const std::string place = save_place({{"name", "Pune"}, {"org_id", org}});
  const std::string id = save_client({{"name", "Rede"},
                                      {"contact", "98450"},
                                      {"pan", "abcde1234f"},
                                      {"notes", "n"},
                                      {"org_id", org},
                                      {"place_id", place}});
  // Captured before the update so created_at can be compared afterwards.
  const Json before = client_named("Rede");

  // Contact and organisation left out: both cleared. The id is sent with
  // blanks around it and answered trimmed.
  EXPECT_EQ(
      ok("save_client",
         {{"input", {{"id", "  " + id + " "}, {"name", "Rede Zir"}, {"place_id", " " + place}}}}),
      id);
  const Json after = client_named("Rede Zir");
  EXPECT_EQ(after["id"], id);
  EXPECT_EQ(after["created_at"], before["created_at"]);
  // Contact was not sent in the update, so it is stored as the empty string, not left as "98450".
  EXPECT_EQ(after["contact"], "");
  EXPECT_EQ(after["pan"], "");
  EXPECT_EQ(after["notes"], "");
  EXPECT_EQ(after["org_id"], nullptr);
  EXPECT_EQ(after["org_name"], nullptr);
  EXPECT_EQ(after["place_id"], place);
  EXPECT_EQ(after["place_name"], "Pune");

  // An organisation link of blanks is no link and is not checked.
  save_place({{"name", "Nashik"}, {"org_id", "   "}});
  // An empty org_id on an update removes Pune's link. Together with Nashik saved with a link of
  // blanks, no place keeps an organisation, and both places exist.
  ok("save_place", {{"input", {{"id", place}, {"name", "Pune West"}, {"org_id", ""}}}});
  for (const Json& p : ok("list_places")) {
    EXPECT_EQ(p["org_id"], nullptr) << p;
  }
  EXPECT_EQ(ok("list_places").size(), 2u);
}

// No check ties a person's place to the person's organisation. Each link is only checked to exist.
TEST_F(DirectoryTest, APersonsPlaceNeedNotBelongToThePersonsOrganisation) {
  const std::string acme = save_org({{"name", "Acme"}});
  const std::string bharat = save_org({{"name", "Bharat"}});
  const std::string bharat_place = save_place({{"name", "Bharat Works"}, {"org_id", bharat}});
  save_client({{"name", "Rede"}, {"org_id", acme}, {"place_id", bharat_place}});
  const Json c = client_named("Rede");
  EXPECT_EQ(c["org_name"], "Acme");
  EXPECT_EQ(c["place_name"], "Bharat Works");
}

// Deleting an organisation or place clears the links to it and keeps the records that pointed
// there. Deleting a person leaves that person's receipts unlinked.
TEST_F(DirectoryTest, DeletingDetachesDependantsAndKeepsThem) {
  const std::string org = save_org({{"name", "Acme"}});
  const std::string place = save_place({{"name", "Pune"}, {"org_id", org}});
  save_client({{"name", "Rede"}, {"org_id", org}, {"place_id", place}});
  const std::string asha = save_client({{"name", "Asha"}, {"org_id", org}});

  // A successful delete answers null.
  EXPECT_EQ(ok("delete_org", {{"id", org}}), nullptr);
  EXPECT_EQ(ok("list_orgs"), Json::array());
  const Json places = ok("list_places");
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0]["org_id"], nullptr);
  // Only Rede links the place; Asha has an organisation but no place.
  EXPECT_EQ(places[0]["client_count"], 1);
  const Json rede = client_named("Rede");
  EXPECT_EQ(rede["org_id"], nullptr);
  EXPECT_EQ(rede["place_id"], place);  // keeps its place
  EXPECT_EQ(client_named("Asha")["org_id"], nullptr);

  // An id with blanks around it is another id: nothing is deleted.
  EXPECT_EQ(ok("delete_place", {{"id", " " + place + " "}}), nullptr);
  EXPECT_EQ(client_named("Rede")["place_id"], place);
  ok("delete_place", {{"id", place}});
  EXPECT_EQ(ok("list_places"), Json::array());
  EXPECT_EQ(client_named("Rede")["place_id"], nullptr);

  // The person's receipts stay, unlinked, and count for nobody.
  const Json r = receipt("Asha", 700, "2026-12-01");
  // Asha already exists, so the receipt links to her id instead of creating a person.
  ASSERT_EQ(r["client_id"], asha);
  ok("delete_client", {{"id", asha}});
  EXPECT_THAT(client_names(), ElementsAre("Rede"));
  const Json receipts = ok("list_receipts", {{"query", Json::object()}});
  ASSERT_EQ(receipts.size(), 1u);
  // The receipt keeps its stored client_name after the link is cleared.
  EXPECT_EQ(receipts[0]["client_id"], nullptr);
  EXPECT_EQ(receipts[0]["client_name"], "Asha");
  EXPECT_EQ(receipts[0]["amount"], 700.0);
  EXPECT_EQ(client_named("Rede")["receipt_count"], 0);

  // Deleting an id that matches nothing still succeeds.
  EXPECT_EQ(ok("delete_client", {{"id", "no-such-id"}}), nullptr);
}

// With no records at all, every list answers an empty array. Autofill answers both keys set to
// null, not an empty object.
TEST_F(DirectoryTest, EmptyDirectoryAnswersEmptyLists) {
  EXPECT_EQ(ok("list_orgs"), Json::array());
  EXPECT_EQ(ok("list_places"), Json::array());
  EXPECT_EQ(clients(), Json::array());
  EXPECT_EQ(ok("client_autofill", {{"name", "Rede"}}),
            (Json{{"client", nullptr}, {"last_receipt", nullptr}}));
}

// The lists answer keys in a fixed, non-alphabetical order, so the Json type keeps insertion
// order.
TEST_F(DirectoryTest, ListsAnswerRecordsWithTheirKeysInOrder) {
  const std::string org = save_org({{"name", "Acme"}, {"contact", "020 555"}});
  const std::string place = save_place({{"name", "Pune"}, {"org_id", org}, {"notes", "HQ"}});
  const std::string id =
      save_client({{"name", "Rede"}, {"pan", "x"}, {"org_id", org}, {"place_id", place}});

  const Json o = ok("list_orgs").at(0);
  std::vector<std::string> keys;
  // Key names are collected in iteration order.
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys, ElementsAre("id", "name", "contact", "notes", "created_at", "place_count",
                                "client_count"));
  EXPECT_EQ(o["contact"], "020 555");
  EXPECT_EQ(o["notes"], "");

  const Json p = ok("list_places").at(0);
  keys.clear();
  for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(
      keys, ElementsAre("id", "name", "org_id", "org_name", "notes", "created_at", "client_count"));
  EXPECT_EQ(p["org_name"], "Acme");

  const Json c = clients().at(0);
  keys.clear();
  for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys, ElementsAre("id", "name", "contact", "pan", "notes", "org_id", "org_name",
                                "place_id", "place_name", "created_at", "receipt_count",
                                "total_billed", "last_receipt_date"));
  EXPECT_EQ(c["id"], id);
  // The org, place and client saves each tick once, so this third save is stamped 10:00:00.003.
  EXPECT_EQ(c["created_at"], "2026-12-16T10:00:00.003+05:30");
  // With no receipts the total is still sent as a float (0.0), not an integer.
  EXPECT_TRUE(c["total_billed"].is_number_float());
  EXPECT_EQ(c["last_receipt_date"], nullptr);
}

TEST_F(DirectoryTest, FiguresCountOnlyActiveReceiptsLinkedToThePerson) {
  const std::string org = save_org({{"name", "Acme"}});
  const std::string place = save_place({{"name", "Pune"}, {"org_id", org}});
  const std::string rede = save_client({{"name", "Rede"}, {"org_id", org}});
  save_client({{"name", "Asha"}, {"org_id", org}, {"place_id", place}});
  save_client({{"name", "Kiran"}});

  receipt("Rede", 1500.5, "2026-11-03");
  receipt("Rede", 499.5, "2026-12-01");
  const Json newest = receipt("Rede", 9000, "2026-12-10");
  ok("void_receipt", {{"id", newest["id"]}});
  // The same name, linked to nobody: it counts for nobody.
  {
    store::Connection conn = open();
    // A plain SQL edit, because no command leaves a receipt unlinked while its person still
    // exists.
    conn.exec("UPDATE receipts SET client_id = NULL WHERE amount = 499.5");
  }
  const Json r = client_named("Rede");
  EXPECT_EQ(r["id"], rede);
  EXPECT_EQ(r["receipt_count"], 1);
  EXPECT_EQ(r["total_billed"], 1500.5);
  EXPECT_EQ(r["last_receipt_date"], "2026-11-03");
  const Json k = client_named("Kiran");
  EXPECT_EQ(k["receipt_count"], 0);
  EXPECT_EQ(k["total_billed"], 0.0);
  EXPECT_EQ(k["last_receipt_date"], nullptr);

  // Two people of the organisation, one place of it.
  const Json o = ok("list_orgs").at(0);
  EXPECT_EQ(o["place_count"], 1);
  // Rede and Asha link Acme; Kiran links nothing. Asha is the only person at Pune.
  EXPECT_EQ(o["client_count"], 2);
  EXPECT_EQ(ok("list_places").at(0)["client_count"], 1);
}

// Rows whose link ids point at nothing are put in with SQL. The list keeps the stored id and
// answers a null name.
TEST_F(DirectoryTest, LinksToMissingRecordsAreListedWithoutTheirNames) {
  save_org({{"name", "Acme"}});
  {
    store::Connection conn = open();
    conn.exec(
        "INSERT INTO places (id, name, org_id, notes, created_at)"
        " VALUES ('p1', 'Pune', 'gone-org', '', '2026-01-01T00:00:00+05:30');"
        "INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at)"
        " VALUES ('c1', 'Rede', '', '', '', 'gone-org', 'gone-place', "
        "'2026-01-01T00:00:00+05:30')");
  }
  // The join finds no organisation 'gone-org', so org_name is null while org_id is kept.
  const Json p = ok("list_places").at(0);
  EXPECT_EQ(p["org_id"], "gone-org");
  EXPECT_EQ(p["org_name"], nullptr);
  const Json c = client_named("Rede");
  EXPECT_EQ(c["org_id"], "gone-org");
  EXPECT_EQ(c["org_name"], nullptr);
  EXPECT_EQ(c["place_id"], "gone-place");
  EXPECT_EQ(c["place_name"], nullptr);
}

// One blob in the name column makes the whole list fail, not just that row.
TEST_F(DirectoryTest, ARowOfTheWrongTypeFailsTheWholeList) {
  save_client({{"name", "Rede"}});
  {
    store::Connection conn = open();
    conn.exec(
        "INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at)"
        " VALUES ('c1', x'4142', '', '', '', NULL, NULL, '2026-01-01T00:00:00+05:30')");
  }
  // The text is the database layer's column type error: index 1 is the name column.
  EXPECT_EQ(error("list_clients"), "Invalid column type Blob at index: 1, name: name");
}

// Sorting folds ASCII case only. É is not folded and its UTF-8 bytes compare above every ASCII
// letter, so Émile comes after Devi.
TEST_F(DirectoryTest, ListsSortByNameFoldingAsciiCaseOnly) {
  for (const char* name : {"bharat", "Chetan", "Asha", "asha", "Émile", "Devi"}) {
    save_client({{"name", name}});
  }
  std::vector<std::string> names = client_names();
  ASSERT_EQ(names.size(), 6u);
  // The two Ashas sort together in either order; É (not ASCII) after Z.
  EXPECT_THAT(std::vector<std::string>(names.begin() + 2, names.end()),
              ElementsAre("bharat", "Chetan", "Devi", "Émile"));
  // Asha and asha compare equal when sorted, so only the pair as a set is checked.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2),
            (std::set<std::string>{"Asha", "asha"}));

  save_org({{"name", "zeta"}});
  save_org({{"name", "Alpha"}});
  save_org({{"name", "beta"}});
  std::vector<std::string> orgs;
  for (const Json& o : ok("list_orgs")) orgs.push_back(o["name"].get<std::string>());
  // The organisation list folds case the same way: Alpha, beta, zeta.
  EXPECT_THAT(orgs, ElementsAre("Alpha", "beta", "zeta"));
}

TEST_F(DirectoryTest, SearchMatchesAnyOfFiveColumnsAfterTrimming) {
  const std::string acme = save_org({{"name", "Acme Traders"}});
  const std::string pune = save_place({{"name", "Pune Camp"}});
  save_client({{"name", "Rede Zir"}, {"pan", "abcde1234f"}, {"contact", "98450 12345"}});
  save_client({{"name", "Asha Rao"}, {"org_id", acme}});
  save_client({{"name", "Kiran"}, {"place_id", pune}});
  save_client({{"name", "Émile"}, {"contact", "a_b"}});

  // Each case pairs a search value with the expected names, compared after sorting.
  struct SearchCase {
    Json search;
    std::vector<std::string> names;
  } cases[] = {
      {nullptr, {"Asha Rao", "Kiran", "Rede Zir", "Émile"}},
      {"  \t ", {"Asha Rao", "Kiran", "Rede Zir", "Émile"}},
      {"%", {"Asha Rao", "Kiran", "Rede Zir", "Émile"}},
      {" zir ", {"Rede Zir"}},    // trimmed, then ASCII case folded
      {"ABCDE", {"Rede Zir"}},    // PAN
      {"450 12", {"Rede Zir"}},   // contact
      {"traders", {"Asha Rao"}},  // organisation only
      {"camp", {"Kiran"}},        // place only
      {"a_b", {"Émile"}},         // _ is any one character
      {"R_de Z", {"Rede Zir"}},
      {"émile", {}},  // non-ASCII letters keep their case
      {"Émile", {"Émile"}},
      {"nobody", {}},
  };
  // The answer is sorted so only membership is compared, not list order.
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.search.dump());
    std::vector<std::string> names = client_names({{"search", c.search}});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
  // Leaving out `search` lists everyone, the same as null or blanks.
  EXPECT_EQ(clients(Json::object()).size(), 4u);
  // A non-string search fails when the arguments are read.
  EXPECT_EQ(error("list_clients", {{"search", 5}}),
            "invalid args `search` for command `list_clients`: invalid type: integer `5`, "
            "expected a string");
}

// The person and the last receipt are looked up separately. Each match is by the trimmed name with
// ASCII case folded, so either one can be null while the other is found.
TEST_F(DirectoryTest, AutofillFindsThePersonAndTheNewestActiveReceiptIndependently) {
  // Blank names ask nothing.
  EXPECT_EQ(ok("client_autofill", {{"name", " \t "}}),
            (Json{{"client", nullptr}, {"last_receipt", nullptr}}));

  // Only void receipts and no person: nothing.
  const Json ghost = receipt("Ghost", 100, "2026-12-01");
  // Voided, and the person it created is deleted next, so nothing active is left for "Ghost".
  ok("void_receipt", {{"id", ghost["id"]}});
  ok("delete_client", {{"id", ghost["client_id"]}});
  EXPECT_EQ(ok("client_autofill", {{"name", "Ghost"}}),
            (Json{{"client", nullptr}, {"last_receipt", nullptr}}));

  // A person never billed: the person, no receipt.
  save_client({{"name", "Kiran"}, {"pan", "pan1"}});
  // The blanks and lower case still find Kiran, and the PAN comes back upper-cased as stored.
  Json a = ok("client_autofill", {{"name", "  kiran "}});
  EXPECT_EQ(a["client"]["name"], "Kiran");
  EXPECT_EQ(a["client"]["pan"], "PAN1");
  EXPECT_EQ(a["last_receipt"], nullptr);

  // Two people whose names differ in ASCII case: the later one.
  save_client({{"name", "rede zir"}, {"pan", "OLD"}});
  // Saved after "rede zir", so it is the newer of two people whose names fold to the same value.
  const std::string later = save_client({{"name", "REDE ZIR"}, {"pan", "NEW"}});
  receipt("Rede Zir", 1000, "2026-12-05");
  const Json newest = receipt("rede ZIR", 2000, "2026-11-01");  // newest by creation
  const Json voided = receipt("Rede Zir", 3000, "2026-12-10");
  ok("void_receipt", {{"id", voided["id"]}});
  // Mixed case on purpose: matching folds ASCII case in the query as well as in the stored names.
  a = ok("client_autofill", {{"name", "Rede zir"}});
  EXPECT_EQ(a["client"]["id"], later);
  // The newest active receipt is chosen by creation time, not by its date. The 2000 receipt dated
  // 2026-11-01 wins over 1000 dated 2026-12-05, and the voided 3000 is skipped.
  EXPECT_EQ(a["last_receipt"], newest);

  // Receipts of a name with no person are still found.
  ok("delete_client", {{"id", later}});
  // Clears every other person so the receipts lose their link and only names are left to match on.
  for (const Json& c : clients()) {
    if (c["name"] != "Kiran") ok("delete_client", {{"id", c["id"]}});
  }
  // No person matches now, but the receipt is still found by its stored client_name.
  a = ok("client_autofill", {{"name", "REDE ZIR"}});
  EXPECT_EQ(a["client"], nullptr);
  EXPECT_EQ(a["last_receipt"]["id"], newest["id"]);
  EXPECT_EQ(a["last_receipt"]["client_id"], nullptr);

  // Non-ASCII letters of another case are another name.
  receipt("Émile", 500, "2026-12-01");
  // É and é are different bytes and are not folded, so nothing matches.
  EXPECT_EQ(ok("client_autofill", {{"name", "émile"}}),
            (Json{{"client", nullptr}, {"last_receipt", nullptr}}));
}

// The whole list takes each person's figures in one pass over the receipts;
// it must answer what client_select()'s three searches per person answer, sums
// to the last bit, on a ledger of awkward rows put in with SQL.
TEST_F(DirectoryTest, TheWholeListAnswersWhatThePerPersonFiguresAnswer) {
  {
    // The rows go in inside one transaction, committed after the last insert.
    store::Connection conn = open();
    store::Transaction tx(conn);
    conn.exec(
        "INSERT INTO organizations (id, name, contact, notes, created_at) VALUES "
        "('o1', 'Acme', '', '', '2026-01-01T10:00:00+05:30');"
        "INSERT INTO places (id, name, org_id, notes, created_at) VALUES "
        "('p1', 'Pune', 'o1', '', '2026-01-01T10:00:00+05:30');");
    // Tiny values sit beside 1e21 and 99999999.99, so a floating-point total depends on the order
    // in which amounts are added. The one-pass list must add in the same order as the per-person
    // figures to match them bit for bit.
    const std::vector<double> amounts = {0.1,  0.2,    0.3,         2500.5, 1e21,
                                         1e-7, 1500.0, 99999999.99, 33.33,  0.07};
    // Names repeat with i % 7, and even i gives "Asha n" while odd i gives "asha n", so many names
    // differ only in ASCII case. Organisation cycles o1, a missing id, then none; every fourth
    // person has place p1.
    for (int i = 0; i < 60; ++i) {
      // People 0-9 have no receipts at all; 10-19 only void ones.
      conn.prepare(
              "INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at)"
              " VALUES (?1, ?2, '', '', '', ?3, ?4, '2026-02-01T10:00:00+05:30')")
          .bind(1, "c" + std::to_string(i))
          .bind(2, (i % 2 ? "asha " : "Asha ") + std::to_string(i % 7))
          .bind(3, i % 3 == 0   ? std::optional<std::string>("o1")
                   : i % 3 == 1 ? std::optional<std::string>("gone")
                                : std::nullopt)
          .bind(4, i % 4 == 0 ? std::optional<std::string>("p1") : std::nullopt)
          .run();
    }
    // 3000 receipts spread over people 10 to 59, 60 each. For example, i = 0 goes to person 10, is
    // void, amount 0.1, date 2026-01-10, and is unlinked because 0 % 17 == 0.
    for (int i = 0; i < 3000; ++i) {
      // Person ids 10 to 59; people 0 to 9 never get a receipt.
      const int person = 10 + i % 50;
      // Everything for people 10 to 19 is void, and every eleventh receipt of the others is void
      // too.
      const bool void_one = person < 20 || i % 11 == 0;
      conn.prepare(
              "INSERT INTO receipts (id, receipt_number, client_name, service_description,"
              " amount, amount_in_words, payment_mode, date, status, created_at, client_id)"
              " VALUES (?1, ?2, 'x', 'y', ?3, 'z', 'UPI', ?4, ?5, '2026-03-01T10:00:00+05:30', ?6)")
          .bind(1, "r" + std::to_string(i))
          .bind(2, "RCP-" + std::to_string(1000 + i))
          .bind(3, amounts[static_cast<std::size_t>(i * 7) % amounts.size()] * (1 + i % 13))
          .bind(4, "2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10))
          .bind(5, void_one ? "void" : "active")
          .bind(6, i % 17 == 0 ? std::optional<std::string>() : "c" + std::to_string(person))
          .run();
    }
    tx.commit();
  }
  store::Connection conn = open();
  store::Statement per_person =
      conn.prepare(directory::client_select() + " ORDER BY c.name COLLATE NOCASE");
  Json expected = Json::array();
  while (per_person.step())
    expected.push_back(directory::serialize_client(directory::read_client_row(per_person)));
  // One row per inserted person.
  ASSERT_EQ(expected.size(), 60u);
  const Json answered = clients();
  // Comparing the dumped text checks key order and the exact printed float values as well as the
  // content.
  EXPECT_EQ(answered.dump(), expected.dump());
  // write_client_list with an empty search must give the same text as the reference dumped
  // compactly, with invalid UTF-8 replaced.
  EXPECT_EQ(directory::write_client_list(conn, ""),
            expected.dump(-1, ' ', false, Json::error_handler_t::replace));
  int with_receipts = 0;
  // Counts people with at least one active, linked receipt.
  for (const Json& c : answered) with_receipts += c["receipt_count"].get<int>() > 0 ? 1 : 0;
  EXPECT_EQ(with_receipts, 40);  // people 20-59
}

}  // namespace
}  // namespace quorvi::testing

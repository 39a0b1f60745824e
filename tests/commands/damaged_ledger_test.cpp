// A damaged ledger is never read as empty and never written into: every
// command answers an error, the start's check names the damage, and the
// file keeps every byte it had.
#include "support/damaged_ledger.h"

#include <sqlite3.h>

#include "store/health.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDamaged = "The ledger is damaged; restore a backup";
constexpr int kReceipts = 240;

struct Call {
  std::string name;
  Json args;
};

// Every command that reads the ledger, with arguments that reach its rows.
std::vector<Call> reads(const fs::path& out) {
  return {
      {"list_receipts", {{"query", Json::object()}}},
      {"get_stats", Json::object()},
      {"get_analytics", Json::object()},
      {"get_reminders", Json::object()},
      {"list_clients", Json::object()},
      {"list_orgs", Json::object()},
      {"list_places", Json::object()},
      {"get_setting", {{"key", "business_profile"}}},
      {"client_autofill", {{"name", "Client 7"}}},
      {"export_xlsx", {{"path", (out / "export.xlsx").string()}}},
  };
}

class DamagedLedgerTest : public CommandTest,
                          public ::testing::WithParamInterface<std::pair<Damage, std::string>> {
 protected:
  void SetUp() override {
    ok("set_setting", {{"key", "business_profile"}, {"value", R"({"name":"Rede Zir & Co"})"}});
    org_ = ok("save_org", {{"input", {{"name", "Zir Holdings"}}}}).get<std::string>();
    place_ = ok("save_place", {{"input", {{"name", "Pune"}, {"org_id", org_}}}}).get<std::string>();
    for (int i = 0; i < kReceipts; ++i) {
      tick();
      last_ = ok(
          "create_receipt",
          {{"input", receipt_input("Client " + std::to_string(i % 30), 1000 + i, "2026-11-01")}});
    }
    client_ = ok("list_clients").at(0).at("id").get<std::string>();
    fs::create_directories(out_);
    for (const Call& read : reads(out_)) healthy_.push_back(ok(read.name, read.args));
  }

  fs::path ledger() const { return data_dir() / "receipts.db"; }

  // Damages the ledger and forgets what this process knew of it, as a
  // program started on the damaged file would.
  void damage() {
    damage_ledger(ledger(), GetParam().first);
    store::forget_ledger_health(ledger());
    bytes_ = read_bytes(ledger());
  }

  void expect_bytes_unchanged(const std::string& when) {
    EXPECT_TRUE(read_bytes(ledger()) == bytes_) << "the ledger was written " << when;
  }

  std::vector<Call> writes() const {
    const std::string id = last_.at("id").get<std::string>();
    Json update = receipt_input("Changed Name");
    update["id"] = id;
    return {
        {"create_receipt", {{"input", receipt_input("New Person")}}},
        {"update_receipt", {{"input", update}}},
        {"void_receipt", {{"id", id}}},
        {"set_receipt_paid", {{"id", id}, {"paid", false}}},
        {"set_setting", {{"key", "pdf_active_template"}, {"value", "x"}}},
        {"save_org", {{"input", {{"name", "Another Org"}}}}},
        {"save_place", {{"input", {{"name", "Another Place"}}}}},
        {"save_client", {{"input", {{"name", "Another Person"}}}}},
        {"delete_org", {{"id", org_}}},
        {"delete_place", {{"id", place_}}},
        {"delete_client", {{"id", client_}}},
    };
  }

  fs::path out_ = dir_.path() / "out";
  std::vector<Json> healthy_;
  Json last_;
  std::string org_, place_, client_;
  std::string bytes_;
};

// Before any check, a read answers an error or, where the damage lies
// outside the rows it reads, exactly what the healthy ledger answered:
// never an empty list or zero figures. The start's check then names the
// damage, and from then on every read answers it.
TEST_P(DamagedLedgerTest, ReadsAnswerAnErrorNeverAnEmptyLedgerAndWriteNothing) {
  damage();
  const std::vector<Call> all = reads(out_);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const commands::Reply reply = call(all[i].name, all[i].args);
    if (reply.ok) {
      EXPECT_EQ(reply.value, healthy_[i]) << all[i].name << " answered other rows than it holds";
    } else {
      EXPECT_FALSE(reply.error.empty()) << all[i].name;
    }
  }
  expect_bytes_unchanged("by the reads before the check");

  EXPECT_EQ(ok("check_ledger"), kDamaged);
  for (const Call& read : all) EXPECT_EQ(error(read.name, read.args), kDamaged) << read.name;
  expect_bytes_unchanged("by the check or the reads after it");
}

// A write is the first command of a program started on the damaged file:
// it checks the ledger before it writes, so it is refused with the text
// that says what to do, as is every later write, and nothing is written
// (a create in a ledger read as empty would issue RCP-0001 again; one in a
// ledger whose free list names a page in use would write over receipts).
TEST_P(DamagedLedgerTest, WritesAreRefusedWithTheDamagedText) {
  damage();
  for (const Call& write : writes())
    EXPECT_EQ(error(write.name, write.args), kDamaged) << write.name;
  expect_bytes_unchanged("by a refused write");
  EXPECT_FALSE(fs::exists(ledger().string() + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedLedgerTest, ::testing::ValuesIn(all_damages()),
                         [](const auto& info) { return info.param.second; });

class LedgerHealthTest : public CommandTest {
 protected:
  fs::path ledger() const { return data_dir() / "receipts.db"; }
};

TEST_F(LedgerHealthTest, AHealthyOrNewLedgerPassesTheCheckAndIsWritten) {
  EXPECT_TRUE(ok("check_ledger").is_null()) << "no ledger yet";
  ok("create_receipt", {{"input", receipt_input()}});
  store::forget_ledger_health(ledger());
  EXPECT_TRUE(ok("check_ledger").is_null());
  // A refused constraint is the engine's answer about an input, not a sign
  // of damage.
  ok("save_org", {{"input", {{"name", "Zir Holdings"}}}});
  error("save_org", {{"input", {{"name", "Zir Holdings"}}}});
  EXPECT_EQ(ok("create_receipt", {{"input", receipt_input()}}).at("receipt_number"), "RCP-0002");
}

// A file of one page with an empty schema was written by another tool (or
// lost everything to a missing log): it is not a new ledger to create
// tables in.
TEST_F(LedgerHealthTest, AFileWithPagesButNoLedgerIsDamagedNotNew) {
  fs::create_directories(data_dir());
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(ledger().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  const std::string bytes = read_bytes(ledger());
  ASSERT_FALSE(bytes.empty());

  EXPECT_EQ(error("list_receipts", {{"query", Json::object()}}), kDamaged);
  EXPECT_EQ(error("create_receipt", {{"input", receipt_input()}}), kDamaged);
  EXPECT_TRUE(read_bytes(ledger()) == bytes) << "the file was written";
}

// A read whose opening would write (a ledger of an older version to
// migrate, a backfill still due) has the ledger judged first, so it writes
// nothing into a damaged one either.
TEST_F(LedgerHealthTest, AReadThatWouldMigrateADamagedLedgerWritesNothing) {
  ok("create_receipt", {{"input", receipt_input()}});
  open().exec("DELETE FROM settings WHERE key = 'clients_backfilled'");
  damage_ledger(ledger(), Damage::kFreeListNamesPageInUse);
  store::forget_ledger_health(ledger());
  const std::string bytes = read_bytes(ledger());
  EXPECT_EQ(error("list_receipts", {{"query", Json::object()}}), kDamaged);
  EXPECT_TRUE(read_bytes(ledger()) == bytes) << "the backfill was written";
}

// The damaged verdict holds for the file it was given on: a good ledger put
// in its place (by a restore here, or by another instance or by hand) is
// used at once, and numbering runs on from what it holds.
TEST_F(LedgerHealthTest, AGoodLedgerInThePlaceOfADamagedOneIsUsedAtOnce) {
  for (int i = 0; i < 3; ++i) {
    tick();
    ok("create_receipt", {{"input", receipt_input()}});
  }
  const fs::path good = dir_.path() / "good.db";
  fs::copy_file(ledger(), good);

  damage_ledger(ledger(), Damage::kResetSchemaPage);
  EXPECT_EQ(ok("check_ledger"), kDamaged);
  EXPECT_EQ(ok("restore_db", {{"srcPath", good.string()}}), 3);
  EXPECT_EQ(ok("create_receipt", {{"input", receipt_input()}}).at("receipt_number"), "RCP-0004");

  damage_ledger(ledger(), Damage::kFreeListNamesPageInUse);
  EXPECT_EQ(ok("check_ledger"), kDamaged);
  fs::copy_file(good, ledger(), fs::copy_options::overwrite_existing);
  EXPECT_EQ(ok("list_receipts", {{"query", Json::object()}}).size(), 3u);
  EXPECT_EQ(ok("create_receipt", {{"input", receipt_input()}}).at("receipt_number"), "RCP-0004");
}

// A damage that no read meets before the start's check, met by a write in
// a process that judged the ledger healthy at its start: the engine's
// failure leads to a check, and the command answers the damage.
TEST_F(LedgerHealthTest, AnEngineFailureLeadsToTheCheck) {
  ok("create_receipt", {{"input", receipt_input()}});
  EXPECT_TRUE(ok("check_ledger").is_null());
  damage_ledger(ledger(), Damage::kTruncated);
  // Healthy by this process's last verdict, so only the engine's failure
  // can tell.
  EXPECT_EQ(error("list_receipts", {{"query", Json::object()}}), kDamaged);
  EXPECT_EQ(error("get_setting", {{"key", "last_backup"}}), kDamaged);
}

}  // namespace
}  // namespace quorvi::testing

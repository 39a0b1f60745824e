// Kills a running quorvi-invoke with SIGKILL at random moments while it
// creates and edits receipts, and after every kill holds the database against
// everything the program had answered before it died.
//
// QUORVI_CRASH_SECONDS (default 3) bounds the run; QUORVI_CRASH_SEED repeats
// a failing one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/command_fixture.h"
#include "support/invoke_process.h"
#include "support/ledger_snapshot.h"

namespace quorvi::testing {
namespace {

using Clock = std::chrono::steady_clock;

// What the program has told us, and so must never lose.
struct Answered {
  std::map<std::string, Json> receipts;  // by id
  std::set<std::string> client_ids;      // every person an answer linked to
};

struct Request {
  std::string cmd;
  Json args;
  std::string target;  // the receipt an edit, void or paid flag is aimed at
};

double env_number(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atof(v) : fallback;
}

class CrashTest : public ::testing::Test {
 protected:
  CrashTest() : dir_(fast_temp_base()) {
    seed_ = static_cast<unsigned>(env_number("QUORVI_CRASH_SEED", std::random_device{}()));
    rng_.seed(seed_);
  }

  std::filesystem::path db_file() const { return xdg_ / "com.nalvern.billing" / "receipts.db"; }

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return uniform(1, 100) <= percent; }

  // Mostly a handful of names, so people are found again (ignoring ASCII
  // case) as often as they are created; now and then a name never seen.
  std::string client_name() {
    static const char* const kNames[] = {"Rede Zir", "REDE ZIR", "  Anaya Kulkarni ",
                                         "Meher & Sons", "Ravi Shankar"};
    if (chance(30)) return "Client " + std::to_string(++fresh_names_);
    return kNames[uniform(0, 4)];
  }

  Json receipt_fields() {
    static const char* const kModes[] = {"Cash", "UPI", "Bank Transfer"};
    Json f = Json::object();
    f["client_name"] = client_name();
    f["client_contact"] = chance(20) ? Json(nullptr) : Json(chance(50) ? " 98450 12345 " : "");
    f["service_description"] = "GST return " + std::to_string(uniform(1, 12));
    f["amount"] = uniform(1, 5'000'000) / 100.0;
    f["payment_mode"] = kModes[uniform(0, 2)];
    char date[16];
    std::snprintf(date, sizeof date, "2026-%02d-%02d", uniform(1, 12), uniform(1, 28));
    f["date"] = date;
    if (!chance(30)) f["paid"] = chance(70);
    return f;
  }

  // A burst of requests; each names a different existing receipt at most
  // once, so every answer's effect is known without the ones before it.
  std::vector<Request> burst(int size) {
    std::vector<std::string> active;
    std::vector<std::string> any;
    for (const auto& [id, r] : answered_.receipts) {
      any.push_back(id);
      if (r["status"] == "active") active.push_back(id);
    }
    std::shuffle(active.begin(), active.end(), rng_);
    std::shuffle(any.begin(), any.end(), rng_);
    std::set<std::string> used;
    auto take = [&used](std::vector<std::string>& from) -> std::optional<std::string> {
      while (!from.empty()) {
        std::string id = from.back();
        from.pop_back();
        if (used.insert(id).second) return id;
      }
      return std::nullopt;
    };

    std::vector<Request> out;
    while (static_cast<int>(out.size()) < size) {
      const int pick = uniform(1, 100);
      if (pick <= 25) {
        if (auto id = take(active)) {
          Json input = receipt_fields();
          input["id"] = *id;
          out.push_back({"update_receipt", {{"input", input}}, *id});
          continue;
        }
      } else if (pick <= 35) {
        if (auto id = take(active)) {
          out.push_back({"void_receipt", {{"id", *id}}, *id});
          continue;
        }
      } else if (pick <= 50) {
        if (auto id = take(any)) {
          out.push_back({"set_receipt_paid", {{"id", *id}, {"paid", chance(50)}}, *id});
          continue;
        }
      } else if (pick <= 52 && !answered_.receipts.empty()) {
        out.push_back({"backup_db", {{"destDir", backups().string()}}, {}});
        continue;
      }
      out.push_back({"create_receipt", {{"input", receipt_fields()}}, {}});
    }
    return out;
  }

  void take_answer(const Request& req, const Json& answer) {
    ASSERT_TRUE(answer.contains("ok"))
        << req.cmd << " " << req.args.dump() << " -> " << answer.dump();
    const Json& value = answer["ok"];
    if (req.cmd == "create_receipt" || req.cmd == "update_receipt") {
      answered_.receipts[value["id"].get<std::string>()] = value;
      answered_.client_ids.insert(value["client_id"].get<std::string>());
    } else if (req.cmd == "backup_db") {
      ++backups_answered_;
    } else if (req.cmd == "void_receipt") {
      answered_.receipts[req.target]["status"] = "void";
    } else {
      answered_.receipts[req.target]["paid"] = req.args["paid"];
    }
  }

  // The request the process was working on when it died may or may not
  // have committed: either outcome is sound, a mixture is not. Takes the
  // committed outcome into what must be kept from now on.
  void settle_in_flight(const Request& req, const std::map<std::string, Json>& stored) {
    if (req.cmd == "backup_db") return;  // changes no receipt
    if (req.cmd == "create_receipt") {
      std::vector<const Json*> extra;
      for (const auto& [id, r] : stored) {
        if (!answered_.receipts.contains(id)) extra.push_back(&r);
      }
      ASSERT_LE(extra.size(), 1u) << "more than one unanswered receipt stored";
      if (extra.empty()) return;
      const Json& r = *extra.front();
      const Json& in = req.args["input"];
      char number[32];
      std::snprintf(number, sizeof number, "RCP-%04zu", answered_.receipts.size() + 1);
      EXPECT_EQ(r["receipt_number"], number);
      EXPECT_EQ(r["amount"], in["amount"]);
      EXPECT_EQ(r["date"], in["date"]);
      EXPECT_EQ(r["status"], "active");
      answered_.receipts[r["id"].get<std::string>()] = r;
      answered_.client_ids.insert(r["client_id"].get<std::string>());
      ++committed_unanswered_;
      return;
    }
    ASSERT_TRUE(stored.contains(req.target)) << req.cmd << " lost its receipt";
    const Json& before = answered_.receipts[req.target];
    const Json& now = stored.at(req.target);
    if (now == before) return;
    Json expected = before;
    if (req.cmd == "void_receipt") {
      expected["status"] = "void";
    } else if (req.cmd == "set_receipt_paid") {
      expected["paid"] = req.args["paid"];
    } else {
      const Json& in = req.args["input"];
      for (const char* key : {"service_description", "amount", "payment_mode", "date"}) {
        expected[key] = in[key];
      }
      expected["paid"] = in.value("paid", true);
      // Trimming, the words and the link are the store's to decide; they
      // are checked by the store's own tests.
      for (const char* key : {"client_name", "client_contact", "amount_in_words", "client_id"}) {
        expected[key] = now[key];
      }
    }
    ASSERT_EQ(now, expected) << req.cmd << " half applied";
    answered_.receipts[req.target] = now;
    if (now["client_id"].is_string()) answered_.client_ids.insert(now["client_id"]);
    ++committed_unanswered_;
  }

  // The first command after a kill, in the process that goes on working:
  // it must answer, and the file must hold exactly what was answered (plus at
  // most the one request that was in flight).
  void check_after_kill(InvokeProcess& next) {
    const Json listed = next.call("list_receipts", {{"query", Json::object()}});
    ASSERT_TRUE(listed.contains("ok")) << "the command after a kill failed: " << listed.dump();
    std::map<std::string, Json> stored;
    for (const Json& r : listed["ok"]) stored[r["id"].get<std::string>()] = r;
    if (in_flight_) {
      settle_in_flight(*in_flight_, stored);
      in_flight_.reset();
      if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(stored.size(), answered_.receipts.size());
    for (const auto& [id, r] : answered_.receipts) {
      ASSERT_TRUE(stored.contains(id)) << "answered receipt lost: " << r.dump();
      ASSERT_EQ(stored[id], r) << "answered receipt changed";
    }

    const LedgerSnapshot snap = read_ledger(db_file());
    ASSERT_EQ(snap.integrity, "ok");
    ASSERT_EQ(snap.receipts, stored);
    ASSERT_EQ(receipt_number_problems(snap.receipts), "");
    for (const std::string& id : snap.client_ids) {
      ASSERT_TRUE(answered_.client_ids.contains(id))
          << "a person no answered command made is stored: " << id;
    }
    for (const auto& [id, r] : snap.receipts) {
      ASSERT_TRUE(snap.client_ids.contains(r["client_id"].get<std::string>()))
          << "receipt linked to a missing person: " << r.dump();
    }
    check_backups(snap);
  }

  // A backup killed half-way must not leave anything under a backup's name:
  // every file named like one is a whole, sound copy of an earlier state.
  void check_backups(const LedgerSnapshot& now) {
    if (!std::filesystem::exists(backups())) return;
    for (const auto& entry : std::filesystem::directory_iterator(backups())) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("receipts-backup-")) continue;  // a copy still under its temporary name
      ASSERT_TRUE(name.ends_with(".db")) << name;
      LedgerSnapshot copy;
      try {
        copy = read_ledger(entry.path());
      } catch (const std::exception& e) {
        FAIL() << name << " is not a sound database: " << e.what();
      }
      ASSERT_EQ(copy.integrity, "ok") << name;
      ASSERT_EQ(receipt_number_problems(copy.receipts), "") << name;
      ASSERT_LE(copy.receipts.size(), now.receipts.size()) << name;
      for (const auto& [id, r] : copy.receipts) {
        ASSERT_TRUE(now.receipts.contains(id)) << name << " holds an unknown receipt";
      }
      ++backups_checked_;
    }
  }

  std::filesystem::path backups() const { return xdg_ / "backups"; }

  // One process: checks what the previous one left, then gets a burst of
  // requests and is killed part-way (or left to finish when `kill` is false).
  void round(bool kill) {
    InvokeProcess proc(xdg_);
    if (std::filesystem::exists(db_file()) || !answered_.receipts.empty() || in_flight_) {
      check_after_kill(proc);
      if (::testing::Test::HasFatalFailure()) return;
    }
    const std::vector<Request> requests = burst(uniform(1, 12));
    const auto started = Clock::now();
    for (const Request& r : requests) proc.send(r.cmd, r.args);

    std::vector<Json> answers;
    if (kill) {
      // Spread over the time the whole burst takes, so kills land in every
      // step of a command: opening, schema, transaction, commit.
      const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
          per_command_ * static_cast<int>(requests.size()));
      std::this_thread::sleep_for(std::chrono::microseconds(uniform(0, int(span.count()))));
      answers = proc.kill_and_drain();
      ++kills_;
      if (std::filesystem::exists(db_file().string() + "-journal")) ++kills_with_journal_;
    } else {
      while (answers.size() < requests.size()) {
        std::optional<Json> answer = proc.next_answer(std::chrono::seconds(30));
        ASSERT_TRUE(answer) << "no answer from a process left to finish";
        answers.push_back(std::move(*answer));
      }
      per_command_ = (Clock::now() - started) / static_cast<int>(requests.size());
      proc.finish();
      ASSERT_EQ(proc.exit_status(), 0);
    }
    ASSERT_LE(answers.size(), requests.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
      take_answer(requests[i], answers[i]);
      if (::testing::Test::HasFatalFailure()) return;
    }
    answered_commands_ += static_cast<int>(answers.size());
    if (answers.size() < requests.size()) in_flight_ = requests[answers.size()];
  }

  unsigned seed_ = 0;
  std::mt19937 rng_;
  TempDir dir_;
  std::filesystem::path xdg_;
  Answered answered_;
  std::optional<Request> in_flight_;
  int fresh_names_ = 0;
  Clock::duration per_command_ = std::chrono::milliseconds(3);
  int kills_ = 0;
  int kills_with_journal_ = 0;
  int committed_unanswered_ = 0;
  int backups_answered_ = 0;
  int backups_checked_ = 0;
  int backup_leftovers_ = 0;
  int answered_commands_ = 0;
};

TEST_F(CrashTest, KilledAtRandomMomentsLosesNothingAnswered) {
  SCOPED_TRACE("QUORVI_CRASH_SEED=" + std::to_string(seed_));
  const auto budget = std::chrono::duration<double>(env_number("QUORVI_CRASH_SECONDS", 3));
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(budget);
  int epoch = 0;
  while (Clock::now() < end) {
    // Each epoch starts on an empty folder, so kills also land in the
    // first opening that creates the file and its schema.
    xdg_ = dir_.path() / ("xdg-" + std::to_string(++epoch));
    std::filesystem::create_directories(backups());
    answered_ = {};
    for (int i = 0; i < 60 && Clock::now() < end; ++i) {
      // Every eighth round runs to the end and measures how long a command
      // takes, which spreads the kills of the next rounds.
      round(i % 8 != 7);
      if (HasFatalFailure()) return;
    }
    // The last kill of the epoch is checked like every other.
    InvokeProcess last(xdg_);
    if (std::filesystem::exists(db_file()) || !answered_.receipts.empty() || in_flight_) {
      check_after_kill(last);
    }
    if (HasFatalFailure()) return;
    for (const auto& entry : std::filesystem::directory_iterator(backups())) {
      if (!entry.path().filename().string().starts_with("receipts-backup-")) ++backup_leftovers_;
    }
  }
  RecordProperty("kills", kills_);
  EXPECT_EQ(backup_leftovers_, 0) << "killed backups left copies in the backup folder";
  std::printf(
      "crash test: %d kills (%d with a transaction's journal left behind), %d answered "
      "commands, %d in-flight commits found, %d epochs, %.2f ms a command; %d backups "
      "answered, %d checks of backup files, %d temporary copies left by kills\n",
      kills_, kills_with_journal_, answered_commands_, committed_unanswered_, epoch,
      std::chrono::duration<double, std::milli>(per_command_).count(), backups_answered_,
      backups_checked_, backup_leftovers_);
  EXPECT_GT(kills_, 0);
}

// Backups and restores of a ledger of a few megabytes, killed at random
// moments of their copy: no hidden copy may stay in the backup folder or the
// data folder, and the ledger is always either the old one or the restored.
TEST(CrashCopiesTest, KilledBackupsAndRestoresLeaveNoCopiesBehind) {
  const auto budget = std::chrono::duration<double>(env_number("QUORVI_CRASH_SECONDS", 3));
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(budget);
  std::mt19937 rng(static_cast<unsigned>(env_number("QUORVI_CRASH_SEED", std::random_device{}())));
  TempDir dir(fast_temp_base());
  const std::filesystem::path data = dir.path() / "com.nalvern.billing";
  const std::filesystem::path backups = dir.path() / "backups";
  std::filesystem::create_directories(backups);
  const platform::FixedClock clock(local_time(2026, 12, 16));
  const platform::App app(data, clock);
  auto seed = [&app](int receipts, const char* who) {
    store::Connection conn = store::open_app_db(app);
    conn.exec("DELETE FROM receipts;");
    const std::string sql =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT " +
        std::to_string(receipts) +
        ") INSERT INTO receipts (id, receipt_number, client_name, service_description, amount, "
        "amount_in_words, payment_mode, date, created_at) SELECT '" +
        who +
        "' || i, printf('RCP-%04d', i), 'Seed', hex(randomblob(400)), 100, "
        "'Rupees One Hundred Only', 'Cash', '2026-11-01', '2026-11-01T10:00:00+05:30' FROM k;";
    conn.exec(sql.c_str());
  };
  // The backup to restore holds 5,000 receipts; the ledger it replaces 3.
  seed(5000, "b");
  commands::CallBody backup_args;
  backup_args.object = {{"destDir", (dir.path()).string()}};
  const commands::Reply big = commands::invoke_command(app, "backup_db", backup_args);
  ASSERT_TRUE(big.ok) << big.error;
  const std::string big_backup = big.value.get<std::string>();
  seed(3, "a");

  auto timed = [&](const std::string& cmd, const Json& args) {
    InvokeProcess p(dir.path());
    const auto started = Clock::now();
    const Json answer = p.call(cmd, args);
    EXPECT_TRUE(answer.contains("ok")) << cmd << ": " << answer.dump();
    p.finish();
    return Clock::now() - started;
  };
  const Json backup_request = {{"destDir", backups.string()}};
  const Json restore_request = {{"srcPath", big_backup}};
  const auto backup_time = timed("backup_db", backup_request);
  const auto restore_time = timed("restore_db", restore_request);
  seed(3, "a");

  // A backup killed between the two steps of taking a name that is already
  // taken (a link under its pending prefix, then the rename over the older
  // backup) leaves that pending name; the next backup into the folder
  // removes it. Anything else left is a fault.
  auto expect_only_whole_backups = [&](int round, bool pending_allowed) {
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
      const std::string name = entry.path().filename().string();
      if (pending_allowed && name.starts_with(".receipts-backup-") && name.ends_with(".tmp")) {
        continue;
      }
      ASSERT_TRUE(name.starts_with("receipts-backup-") && name.ends_with(".db"))
          << "round " << round << " left " << name;
      ASSERT_EQ(read_ledger(entry.path()).integrity, "ok") << name;
    }
  };
  int backup_kills = 0;
  int restore_kills = 0;
  int restored_whole = 0;
  for (int round = 0; round < 20 || Clock::now() < end; ++round) {
    const bool restoring = round % 2 == 1;
    const auto span = restoring ? restore_time : backup_time;
    InvokeProcess p(dir.path());
    p.send(restoring ? "restore_db" : "backup_db", restoring ? restore_request : backup_request);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(span).count();
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, static_cast<long>(micros))(rng)));
    p.kill_and_drain();
    ++(restoring ? restore_kills : backup_kills);

    expect_only_whole_backups(round, true);
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      const std::string name = entry.path().filename().string();
      ASSERT_TRUE(name == "receipts.db" || name == "receipts.db-journal")
          << "round " << round << " left " << name << " in the data folder";
    }
    // The next opening finds the old ledger or the whole restored one.
    InvokeProcess next(dir.path());
    const Json listed = next.call("list_receipts", {{"query", Json::object()}});
    ASSERT_TRUE(listed.contains("ok")) << listed.dump();
    next.finish();
    const LedgerSnapshot snap = read_ledger(data / "receipts.db");
    ASSERT_EQ(snap.integrity, "ok");
    ASSERT_TRUE(snap.receipts.size() == 3 || snap.receipts.size() == 5000)
        << snap.receipts.size() << " receipts after round " << round;
    if (snap.receipts.size() == 5000) {
      ++restored_whole;
      seed(3, "a");
    }
  }
  timed("backup_db", backup_request);
  expect_only_whole_backups(-1, false);
  std::printf(
      "killed copies: %d backups and %d restores killed (%d restores had finished), "
      "%.0f ms a backup, %.0f ms a restore\n",
      backup_kills, restore_kills, restored_whole,
      std::chrono::duration<double, std::milli>(backup_time).count(),
      std::chrono::duration<double, std::milli>(restore_time).count());
}

}  // namespace
}  // namespace quorvi::testing

// Two quorvi-invoke processes creating receipts in the same data folder at
// once, as two windows of the program would. The engine's locks decide who
// writes and the other waits; a command that still loses answers the engine's
// busy text and must leave nothing behind.
//
// QUORVI_CONCURRENCY_SECONDS (default 2) bounds the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/command_fixture.h"
#include "support/invoke_process.h"
#include "support/ledger_snapshot.h"

namespace quorvi::testing {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ConcurrencyTest, TwoInstancesCreatingKeepEveryAnsweredReceiptAndUniqueNumbers) {
  const char* seconds = std::getenv("QUORVI_CONCURRENCY_SECONDS");
  const double budget = seconds != nullptr && *seconds != '\0' ? std::atof(seconds) : 2;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(budget));
  TempDir dir(fast_temp_base());
  const std::filesystem::path db_file = dir.path() / "com.nalvern.billing" / "receipts.db";
  constexpr int kPerProcess = 40;

  std::map<std::string, Json> answered;  // by id
  std::set<std::string> linked_people;
  int attempts = 0;
  int refused = 0;
  int stored_by[2] = {0, 0};
  int rounds = 0;
  // The first round starts on a folder that does not exist yet, so the two
  // also race to create the file and its schema.
  while (rounds == 0 || Clock::now() < end) {
    ++rounds;
    InvokeProcess a(dir.path());
    InvokeProcess b(dir.path());
    for (int i = 0; i < kPerProcess; ++i) {
      // Half the names are shared, so both look up and create the same people.
      const std::string suffix = std::to_string(rounds) + "-" + std::to_string(i);
      a.send("create_receipt", {{"input", receipt_input(i % 2 ? "Rede Zir" : "A " + suffix)}});
      b.send("create_receipt", {{"input", receipt_input(i % 2 ? "rede zir" : "B " + suffix)}});
    }
    for (int side = 0; side < 2; ++side) {
      InvokeProcess* p = side == 0 ? &a : &b;
      const std::vector<Json> answers = p->finish();
      ASSERT_EQ(p->exit_status(), 0);
      ASSERT_EQ(answers.size(), static_cast<std::size_t>(kPerProcess));
      for (const Json& answer : answers) {
        ++attempts;
        if (answer.contains("error")) {
          ASSERT_EQ(answer["error"], "database is locked") << "round " << rounds;
          ++refused;
          continue;
        }
        const Json& r = answer["ok"];
        ASSERT_TRUE(answered.emplace(r["id"].get<std::string>(), r).second);
        ++stored_by[side];
        linked_people.insert(r["client_id"].get<std::string>());
      }
    }

    const LedgerSnapshot snap = read_ledger(db_file);
    ASSERT_EQ(snap.integrity, "ok");
    // Every answered receipt is stored as answered, and a refused one added
    // nothing: not a receipt, not a person.
    ASSERT_EQ(snap.receipts, answered) << "round " << rounds;
    ASSERT_EQ(receipt_number_problems(snap.receipts), "") << "round " << rounds;
    for (const std::string& id : snap.client_ids) {
      ASSERT_TRUE(linked_people.contains(id)) << "a refused command left a person: " << id;
    }
    EXPECT_EQ(snap.settings.at("clients_backfilled"), "1");
  }
  std::printf(
      "concurrency test: %d rounds, %d concurrent creations, %d answered, %d refused busy\n",
      rounds, attempts, attempts - refused, refused);
  // Each create waits for the other instance's write instead of failing at
  // once: with the engine's busy wait no create is refused in a run this short.
  EXPECT_EQ(refused, 0) << "creates refused busy while the other instance wrote";
  EXPECT_GT(stored_by[0], 0);
  EXPECT_GT(stored_by[1], 0);
}

// Two instances started at once on a folder without a database both create
// and migrate the same new file. Each command may be refused busy, but
// nothing else: in particular not because the other one added a column
// between this one's check and its ALTER.
TEST(ConcurrencyTest, TwoInstancesOpeningANewFolderAtOnceFailAtMostBusy) {
  TempDir dir(fast_temp_base());
  int refused = 0;
  int attempts = 0;
  for (int batch = 0; batch < 5; ++batch) {
    // Ten fresh folders at a time, two processes each.
    std::vector<std::unique_ptr<InvokeProcess>> procs;
    std::vector<std::filesystem::path> folders;
    for (int i = 0; i < 10; ++i) {
      folders.push_back(dir.path() / ("new-" + std::to_string(batch) + "-" + std::to_string(i)));
      for (int side = 0; side < 2; ++side) {
        procs.push_back(std::make_unique<InvokeProcess>(folders.back()));
        procs.back()->send("create_receipt", {{"input", receipt_input()}});
      }
    }
    for (auto& p : procs) {
      const std::vector<Json> answers = p->finish();
      ASSERT_EQ(answers.size(), 1u);
      ++attempts;
      if (answers[0].contains("error")) {
        ASSERT_EQ(answers[0]["error"], "database is locked");
        ++refused;
      }
    }
    for (const auto& folder : folders) {
      const LedgerSnapshot snap = read_ledger(folder / "com.nalvern.billing" / "receipts.db");
      ASSERT_EQ(snap.integrity, "ok");
      ASSERT_EQ(receipt_number_problems(snap.receipts), "");
    }
  }
  std::printf("first openings at once: %d creations, %d refused busy\n", attempts, refused);
}

// Backups taken while a second instance keeps creating receipts: each copy
// must be one state the ledger really passed through, never pages of two.
TEST(ConcurrencyTest, BackupsTakenWhileAnotherInstanceWritesEachHoldAStateThatExisted) {
  TempDir dir(fast_temp_base());
  const platform::FixedClock clock(local_time(2026, 12, 16));
  const platform::App app(dir.path() / "com.nalvern.billing", clock);
  const std::filesystem::path backups = dir.path() / "backups";
  std::filesystem::create_directories(backups);
  // Numbered receipts with long descriptions, so that a copy spans many pages
  // and takes long enough for commits to land in the middle of it.
  constexpr int kSeeded = 3000;
  {
    store::Connection conn = store::open_app_db(app);
    conn.exec(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 3000) "
        "INSERT INTO receipts (id, receipt_number, client_name, service_description, "
        "amount, amount_in_words, payment_mode, date, created_at) "
        "SELECT 'seed-' || i, printf('RCP-%04d', i), 'Seed ' || i, hex(randomblob(200)), 100, "
        "'One Hundred Rupees Only', 'Cash', '2026-11-01', '2026-11-01T10:00:00+05:30' FROM k;");
  }

  constexpr int kWrites = 400;
  InvokeProcess writer(dir.path());
  int sent = 0;
  int answered = 0;
  int refused_writes = 0;
  int backups_checked = 0;
  int backups_mid_stream = 0;
  int refused_backups = 0;
  commands::CallBody backup_args;
  backup_args.object = {{"destDir", backups.string()}};
  while (answered < kWrites) {
    // A few requests ahead of the answers, so the writer never idles.
    while (sent < kWrites && sent - answered < 8) {
      const std::string name = sent % 3 ? "Rede Zir" : "Person " + std::to_string(sent);
      writer.send("create_receipt", {{"input", receipt_input(name)}});
      ++sent;
    }
    while (std::optional<Json> answer = writer.next_answer(std::chrono::milliseconds(0))) {
      ++answered;
      if (answer->contains("error")) {
        ASSERT_EQ((*answer)["error"], "database is locked");
        ++refused_writes;
      }
    }

    const commands::Reply reply = commands::invoke_command(app, "backup_db", backup_args);
    if (!reply.ok) {
      ASSERT_EQ(reply.error, "database is locked");
      ++refused_backups;
      continue;
    }
    LedgerSnapshot snap;
    try {
      snap = read_ledger(reply.value.get<std::string>());
    } catch (const std::exception& e) {
      FAIL() << "backup " << backups_checked << " cannot be read: " << e.what();
    }
    ASSERT_EQ(snap.integrity, "ok") << "backup " << backups_checked;
    ASSERT_EQ(receipt_number_problems(snap.receipts), "") << "backup " << backups_checked;
    // A receipt and the person it links to are committed together.
    for (const auto& [id, r] : snap.receipts) {
      if (r["client_id"].is_string()) {
        ASSERT_TRUE(snap.client_ids.contains(r["client_id"].get<std::string>()))
            << "backup " << backups_checked << ": " << r["receipt_number"] << " lost its person";
      }
    }
    ++backups_checked;
    if (snap.receipts.size() > kSeeded && snap.receipts.size() < kSeeded + kWrites) {
      ++backups_mid_stream;
    }
  }
  writer.finish();
  std::printf(
      "backups beside a writer: %d checked, %d taken mid-stream, %d refused busy; %d of %d "
      "writes refused busy\n",
      backups_checked, backups_mid_stream, refused_backups, refused_writes, kWrites);
  // The copies really ran beside the writes, and neither side was shut out.
  EXPECT_GE(backups_mid_stream, 5);
  EXPECT_LT(refused_writes, kWrites / 2);
}

// Restores while a second instance keeps creating receipts: the restored
// ledger must never be damaged nor lose a receipt of the backup, and the
// other instance must never see anything but its own answers.
TEST(ConcurrencyTest, RestoresWhileAnotherInstanceWritesKeepTheLedgerSound) {
  const char* seconds = std::getenv("QUORVI_CONCURRENCY_SECONDS");
  const double budget = seconds != nullptr && *seconds != '\0' ? std::atof(seconds) : 2;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(budget));
  TempDir dir(fast_temp_base());
  const platform::FixedClock clock(local_time(2026, 12, 16));
  const platform::App app(dir.path() / "com.nalvern.billing", clock);
  const std::filesystem::path db_file = dir.path() / "com.nalvern.billing" / "receipts.db";
  const std::filesystem::path backups = dir.path() / "backups";
  std::filesystem::create_directories(backups);

  commands::CallBody create;
  for (int i = 0; i < 20; ++i) {
    create.object = {{"input", receipt_input("Backed Up " + std::to_string(i))}};
    ASSERT_TRUE(commands::invoke_command(app, "create_receipt", create).ok);
  }
  commands::CallBody backup_args;
  backup_args.object = {{"destDir", backups.string()}};
  const commands::Reply backup = commands::invoke_command(app, "backup_db", backup_args);
  ASSERT_TRUE(backup.ok) << backup.error;
  const LedgerSnapshot backed_up = read_ledger(backup.value.get<std::string>());
  commands::CallBody restore_args;
  restore_args.object = {{"srcPath", backup.value}};

  InvokeProcess writer(dir.path());
  int sent = 0;
  int answered = 0;
  int restores = 0;
  std::map<std::string, int> writer_errors;
  auto collect = [&](std::chrono::milliseconds wait) {
    while (std::optional<Json> answer = writer.next_answer(wait)) {
      ++answered;
      if (answer->contains("error")) ++writer_errors[(*answer)["error"].get<std::string>()];
      wait = std::chrono::milliseconds(0);
    }
  };
  while (restores < 10 || Clock::now() < end) {
    while (sent - answered < 6) {
      writer.send("create_receipt", {{"input", receipt_input("Writer " + std::to_string(sent))}});
      ++sent;
    }
    collect(std::chrono::milliseconds(0));
    const commands::Reply reply = commands::invoke_command(app, "restore_db", restore_args);
    ++restores;
    ASSERT_TRUE(reply.ok) << "restore " << restores << ": " << reply.error;
    ASSERT_EQ(reply.value, 20);
    const LedgerSnapshot snap = read_ledger(db_file);
    ASSERT_EQ(snap.integrity, "ok") << "restore " << restores;
    for (const auto& [id, r] : backed_up.receipts) {
      ASSERT_TRUE(snap.receipts.contains(id)) << "restore " << restores << " lost " << id;
    }
  }
  while (answered < sent) {
    const int before = answered;
    collect(std::chrono::seconds(30));
    ASSERT_GT(answered, before) << "the writer stopped answering";
  }
  // After the last restore the writer's creates land in the restored ledger.
  std::set<std::string> after_last;
  for (int i = 0; i < 5; ++i) {
    const Json r = writer.call("create_receipt", {{"input", receipt_input("After The Last")}});
    ASSERT_TRUE(r.contains("ok")) << r.dump();
    after_last.insert(r["ok"]["id"].get<std::string>());
  }
  writer.finish();
  const LedgerSnapshot last = read_ledger(db_file);
  ASSERT_EQ(last.integrity, "ok");
  for (const std::string& id : after_last) EXPECT_TRUE(last.receipts.contains(id));
  for (const auto& [id, r] : backed_up.receipts) EXPECT_TRUE(last.receipts.contains(id));
  std::string errors;
  for (const auto& [text, times] : writer_errors)
    errors += std::to_string(times) + " x " + text + "; ";
  std::printf("restores beside a writer: %d restores, %d creates beside them; writer errors: %s\n",
              restores, sent, errors.empty() ? "none" : errors.c_str());
  EXPECT_TRUE(writer_errors.empty()) << errors;
}

}  // namespace
}  // namespace quorvi::testing

// Times every database command through the dispatch, as the window runs it,
// on the seeded databases, and beside each its floor: the store's own body of
// the command on a connection that is already open. Ends with a table:
// command, size, rows answered, median, floor, ratio and the target.
//
//   quorvi-bench --data DIR [--work DIR] [--sizes 1k,10k,50k] [--table FILE]
//                [--heavy-iterations N] [benchmark flags]
//
// DIR holds the files of quorvi-seed (DIR/SIZE/receipts.db). Each size is
// copied to a work folder first (DIR/work/SIZE, or SIZE under --work), so
// the writing commands never change a seeded file. A --work folder on a
// memory file system (/dev/shm) takes the disk's flushes out of the writing
// commands' times. Unknown flags go to Google Benchmark (--benchmark_filter=...).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/seed.h"
#include "commands/dispatch.h"
#include "directory/directory.h"
#include "files/backup.h"
#include "files/workbook.h"
#include "platform/uuid.h"
#include "receipts/autofill.h"
#include "receipts/receipts.h"
#include "reports/analytics.h"
#include "reports/calendar.h"
#include "reports/reminders.h"
#include "reports/stats.h"
#include "store/database.h"
#include "store/settings.h"

namespace quorvi::bench {

namespace {

namespace fs = std::filesystem;

// ---- one database size -----------------------------------------------------

struct SizeData {
  const SeedSize* size = nullptr;
  fs::path dir;  // the work copy's data folder
  std::unique_ptr<platform::FixedClock> clock;
  std::unique_ptr<platform::App> app;
  std::unique_ptr<store::Connection> conn;  // the floors' open connection
  platform::Date today;

  // Records the commands work on, read from the file.
  std::string person_id;
  std::string person_name;
  std::string person_contact;
  std::string edited_receipt;
  std::vector<std::string> active_receipts;
  std::size_t next_active = 0;
  std::string org_id;
  std::string place_id;
  int serial = 0;  // for names that must be new

  std::string next_name(const char* stem) {
    return std::string(stem) + " " + std::to_string(++serial);
  }
  std::string take_active_receipt() {
    if (next_active >= active_receipts.size()) next_active = 0;
    return active_receipts[next_active++];
  }
};

// ---- the cases -------------------------------------------------------------

struct Case {
  std::string label;     // command, and the variant in brackets
  std::string command;   // the dispatch name; empty for the opening alone
  double target_ms = 0;  // on the largest database; 0 for none
  bool heavy = false;    // long enough for a fixed, small number of iterations
  // Untimed work before each call (a record to delete, a receipt to void);
  // its result goes to both sides.
  std::function<std::string(SizeData&)> setup;
  // The arguments of the call, as JSON; the floor reads the same.
  std::function<Json(SizeData&, const std::string& token)> args;
  std::function<void(SizeData&, const Json& args)> floor;
  double max_ratio = 0;  // at most this many floors on the largest database; 0 for none
};

std::vector<Case> with_default_setup(std::vector<Case> cases) {
  for (Case& c : cases) {
    if (!c.setup) c.setup = [](SizeData&) { return std::string(); };
  }
  return cases;
}

std::function<Json(SizeData&, const std::string&)> args_of(Json args) {
  return [args = std::move(args)](SizeData&, const std::string&) { return args; };
}

std::function<Json(SizeData&, const std::string&)> id_arg() {
  return [](SizeData&, const std::string& id) { return Json{{"id", id}}; };
}

std::vector<Case> opening_and_setting_cases() {
  return {
      {"(opening)", "", 1, false, nullptr, args_of(Json::object()),
       [](SizeData& d, const Json&) {
         sqlite3* db = nullptr;
         const int rc = sqlite3_open_v2(
             (d.dir / "receipts.db").c_str(), &db,
             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
             nullptr);
         sqlite3_close(db);
         if (rc != SQLITE_OK) throw std::runtime_error("open failed");
       }},
      {"get_setting", "get_setting", 5, false, nullptr, args_of({{"key", "business_profile"}}),
       [](SizeData& d, const Json& a) {
         benchmark::DoNotOptimize(read_setting(*d.conn, a["key"].get<std::string>()));
       }},
      {"set_setting", "set_setting", 5, false, nullptr,
       args_of({{"key", "pdf_active_template"}, {"value", "classic"}}),
       [](SizeData& d, const Json& a) {
         write_setting(*d.conn, a["key"].get<std::string>(), a["value"].get<std::string>());
       }},
  };
}

std::vector<Case> receipt_list_cases() {
  auto list = [](const char* label, double target, bool heavy, Json query) {
    return Case{label,
                "list_receipts",
                target,
                heavy,
                nullptr,
                args_of({{"query", std::move(query)}}),
                [](SizeData& d, const Json& a) {
                  benchmark::DoNotOptimize(receipts::list_receipts(
                      *d.conn, receipts::deserialize_receipt_query(a["query"])));
                }};
  };
  return {
      list("list_receipts (everything)", 250, true, Json::object()),
      list("list_receipts (search)", 60, false, {{"search", "sharma"}}),
      list("list_receipts (number search)", 60, false, {{"search", "rcp-004"}}),
      list("list_receipts (one month)", 60, false,
           {{"date_from", "2026-11-01"}, {"date_to", "2026-11-30"}}),
      list("list_receipts (amounts)", 60, false, {{"amount_min", 20000}, {"amount_max", 50000}}),
      list("list_receipts (search and year)", 60, false,
           {{"search", "GST"}, {"date_from", "2026-04-01"}, {"date_to", "2027-03-31"}}),
  };
}

std::vector<Case> report_cases() {
  return {
      {"get_stats", "get_stats", 30, false, nullptr, args_of(Json::object()),
       [](SizeData& d, const Json&) {
         benchmark::DoNotOptimize(reports::get_stats(*d.conn, d.today));
       }},
      {"get_analytics", "get_analytics", 20, false, nullptr, args_of(Json::object()),
       [](SizeData& d, const Json&) {
         benchmark::DoNotOptimize(reports::get_analytics(*d.conn, d.today));
       }},
      {"get_reminders", "get_reminders", 30, false, nullptr, args_of(Json::object()),
       [](SizeData& d, const Json&) {
         benchmark::DoNotOptimize(reports::get_reminders(*d.conn, d.today));
       }},
  };
}

std::vector<Case> directory_list_cases() {
  return {
      {"list_orgs", "list_orgs", 30, false, nullptr, args_of(Json::object()),
       [](SizeData& d, const Json&) { benchmark::DoNotOptimize(directory::list_orgs(*d.conn)); }},
      {"list_places", "list_places", 30, false, nullptr, args_of(Json::object()),
       [](SizeData& d, const Json&) { benchmark::DoNotOptimize(directory::list_places(*d.conn)); }},
      {"list_clients (everybody)", "list_clients", 30, false, nullptr, args_of(Json::object()),
       [](SizeData& d, const Json&) {
         benchmark::DoNotOptimize(directory::list_clients(*d.conn));
       }},
      {"list_clients (search)", "list_clients", 30, false, nullptr, args_of({{"search", "sharma"}}),
       [](SizeData& d, const Json& a) {
         benchmark::DoNotOptimize(directory::list_clients(*d.conn, a["search"].get<std::string>()));
       }},
      {"client_autofill", "client_autofill", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"name", d.person_name}};
       },
       [](SizeData& d, const Json& a) {
         benchmark::DoNotOptimize(receipts::client_autofill(*d.conn, a["name"].get<std::string>()));
       }},
  };
}

Json new_receipt_args(SizeData& d, bool with_id) {
  return {{"input",
           {{"client_name", d.person_name},
            {"client_contact", d.person_contact},
            {"service_description", "ITR filing AY 2026-27"},
            {"amount", 2500},
            {"payment_mode", "UPI"},
            {"date", platform::format_date(d.today)},
            {"client_id", with_id ? Json(d.person_id) : Json(nullptr)},
            {"paid", true}}}};
}

std::vector<Case> receipt_write_cases() {
  auto create = [](SizeData& d, const Json& a) {
    receipts::create_receipt(*d.conn, *d.clock, receipts::deserialize_new_receipt(a["input"]));
  };
  return {
      {"create_receipt", "create_receipt", 5, false, nullptr,
       [](SizeData& d, const std::string&) { return new_receipt_args(d, true); }, create},
      {"create_receipt (by name)", "create_receipt", 5, false, nullptr,
       [](SizeData& d, const std::string&) { return new_receipt_args(d, false); }, create},
      {"update_receipt", "update_receipt", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"input",
                      {{"id", d.edited_receipt},
                       {"client_name", d.person_name},
                       {"client_contact", d.person_contact},
                       {"service_description", "Tax audit u/s 44AB FY 2025-26"},
                       {"amount", 25000 + (++d.serial % 2) * 500},
                       {"payment_mode", "Bank Transfer"},
                       {"date", "2026-10-12"},
                       {"client_id", d.person_id},
                       {"paid", false}}}};
       },
       [](SizeData& d, const Json& a) {
         receipts::update_receipt(*d.conn, *d.clock,
                                  receipts::deserialize_update_receipt(a["input"]));
       }},
      {"void_receipt", "void_receipt", 5, false,
       [](SizeData& d) { return d.take_active_receipt(); }, id_arg(),
       [](SizeData& d, const Json& a) {
         receipts::void_receipt(*d.conn, a["id"].get<std::string>());
       }},
      {"set_receipt_paid", "set_receipt_paid", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"id", d.edited_receipt}, {"paid", (++d.serial % 2) != 0}};
       },
       [](SizeData& d, const Json& a) {
         receipts::set_receipt_paid(*d.conn, a["id"].get<std::string>(), a["paid"].get<bool>());
       }},
  };
}

// Records made untimed for the deletes to remove.
std::string fresh_org(SizeData& d) {
  return directory::save_org(*d.conn, *d.clock,
                             {std::nullopt, d.next_name("Bench Doomed Org"), "", ""});
}

std::string fresh_place(SizeData& d) {
  return directory::save_place(*d.conn, *d.clock,
                               {std::nullopt, d.next_name("Bench Doomed Place"), d.org_id, ""});
}

std::string fresh_person(SizeData& d) {
  return directory::save_client(
      *d.conn, *d.clock,
      {std::nullopt, d.next_name("Bench Doomed Person"), "", "", "", d.org_id, d.place_id});
}

std::vector<Case> directory_write_cases() {
  auto by_id = [](void (*remove)(store::Connection&, std::string_view)) {
    return [remove](SizeData& d, const Json& a) { remove(*d.conn, a["id"].get<std::string>()); };
  };
  return {
      {"save_org (new)", "save_org", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"input",
                      {{"id", nullptr},
                       {"name", d.next_name("Bench Traders")},
                       {"contact", "98200 11223"},
                       {"notes", ""}}}};
       },
       [](SizeData& d, const Json& a) {
         directory::save_org(*d.conn, *d.clock, directory::deserialize_save_org(a["input"]));
       }},
      {"save_place (new)", "save_place", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{
             {"input",
              {{"id", nullptr}, {"name", "Bench Road"}, {"org_id", d.org_id}, {"notes", ""}}}};
       },
       [](SizeData& d, const Json& a) {
         directory::save_place(*d.conn, *d.clock, directory::deserialize_save_place(a["input"]));
       }},
      {"save_client (new)", "save_client", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"input",
                      {{"id", nullptr},
                       {"name", "Bench Person"},
                       {"contact", "98200 44556"},
                       {"pan", "abcpb1234k"},
                       {"notes", ""},
                       {"org_id", d.org_id},
                       {"place_id", d.place_id}}}};
       },
       [](SizeData& d, const Json& a) {
         directory::save_client(*d.conn, *d.clock, directory::deserialize_save_client(a["input"]));
       }},
      {"save_client (edit)", "save_client", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"input",
                      {{"id", d.person_id},
                       {"name", d.person_name},
                       {"contact", d.person_contact},
                       {"pan", "abcpb1234k"},
                       {"notes", "Prefers UPI"},
                       {"org_id", d.org_id},
                       {"place_id", d.place_id}}}};
       },
       [](SizeData& d, const Json& a) {
         directory::save_client(*d.conn, *d.clock, directory::deserialize_save_client(a["input"]));
       }},
      {"delete_org", "delete_org", 5, false, fresh_org, id_arg(), by_id(directory::delete_org)},
      {"delete_place", "delete_place", 5, false, fresh_place, id_arg(),
       by_id(directory::delete_place)},
      {"delete_client", "delete_client", 5, false, fresh_person, id_arg(),
       by_id(directory::delete_client)},
  };
}

// The engine's online backup of `source` into a new file `copy`, and its
// quick check of the copy: what any backup or restore must at least do.
void engine_copy_and_check(const fs::path& source, const fs::path& copy) {
  fs::remove(copy);
  store::Connection from = store::Connection::open(source.string());
  store::Connection to = store::Connection::open(copy.string());
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (backup == nullptr) to.fail();
  const int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errstr(rc));
  store::Statement check = to.prepare("PRAGMA quick_check");
  if (!check.step() || check.text(0) != "ok") throw std::runtime_error("the copy is damaged");
}

std::vector<Case> file_cases() {
  return {
      {"export_xlsx", "export_xlsx", 3000, true, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"path", (d.dir / "export.xlsx").string()}};
       },
       [](SizeData& d, const Json&) {
         files::write_export_workbook(*d.conn, (d.dir / "floor-export.xlsx").string(),
                                      store::ledger_files(*d.app));
       }},
      // The floor of a backup or a restore: the engine's online backup of
      // the same file into a new file, and the engine's quick check of the
      // copy. A backup may take at most twice that, a restore two and a
      // half times.
      {"backup_db", "backup_db", 0, true, nullptr,
       [](SizeData& d, const std::string&) {
         fs::create_directories(d.dir / "backups");
         return Json{{"destDir", (d.dir / "backups").string()}};
       },
       [](SizeData& d, const Json&) {
         engine_copy_and_check(d.dir / "receipts.db", d.dir / "floor-copy.db");
       },
       2},
      // Last of a size: the restored file takes the place of the one the floor
      // connection has open.
      {"restore_db", "restore_db", 0, true, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"srcPath", (d.dir / "restore-source.db").string()}};
       },
       [](SizeData& d, const Json&) {
         engine_copy_and_check(d.dir / "restore-source.db", d.dir / "floor-copy.db");
       },
       2.5},
      // A file whose schema is not this version's own (here the seeded file,
      // without the indexes kept for speed): the ledger is rebuilt from its
      // rows. A restore all the same, with a restore's target.
      {"restore_db (rebuilt)", "restore_db", 0, true, nullptr,
       [](SizeData& d, const std::string&) {
         return Json{{"srcPath", (d.dir / "restore-rebuilt.db").string()}};
       },
       [](SizeData& d, const Json&) {
         engine_copy_and_check(d.dir / "restore-rebuilt.db", d.dir / "floor-copy.db");
       },
       2.5},
  };
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (auto group :
       {opening_and_setting_cases, receipt_list_cases, report_cases, directory_list_cases,
        receipt_write_cases, directory_write_cases, file_cases}) {
    for (Case& c : with_default_setup(group())) cases.push_back(std::move(c));
  }
  return cases;
}

// ---- measuring --------------------------------------------------------------

struct Measured {
  std::int64_t rows = -1;
  double median_ms = -1;
  double floor_ms = -1;
  std::string error;
};

std::map<std::pair<std::string, std::string>, Measured>& results() {
  static std::map<std::pair<std::string, std::string>, Measured> r;
  return r;
}

double median_ms(std::vector<double> seconds) {
  if (seconds.empty()) return -1;
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  const double mid = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  return mid * 1000.0;
}

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A call as the window makes it: the argument text parsed, the command run
// through the dispatch (its own connection, schema, migrations, body,
// close), the answer written as the JSON text the shell hands the page.
void run_dispatch(benchmark::State& state, const Case& c, SizeData& d) {
  std::vector<double> samples;
  std::int64_t rows = 0;
  for (auto _ : state) {
    const std::string token = c.setup(d);
    if (c.command.empty()) {
      const auto t0 = Clock::now();
      { store::Connection conn = store::open_app_db(*d.app); }
      const double s = seconds_between(t0, Clock::now());
      samples.push_back(s);
      state.SetIterationTime(s);
      continue;
    }
    const std::string args = c.args(d, token).dump();
    const auto t0 = Clock::now();
    commands::CallBody body;
    body.object = Json::parse(args);
    commands::Reply reply = commands::invoke_command(*d.app, c.command, body);
    const bool ok = reply.ok;
    std::string error = reply.error;
    // The text the shell hands the page: the envelope around the answer.
    const std::string answer = commands::reply_envelope(std::move(reply));
    const double s = seconds_between(t0, Clock::now());
    if (!ok) {
      std::string& kept = results()[{c.label, d.size->name}].error;
      kept = std::move(error);
      state.SkipWithError(kept.c_str());
      break;
    }
    benchmark::DoNotOptimize(answer.data());
    // Outside the timing: the answer is read back only to count its rows.
    const Json value = Json::parse(answer)["ok"];
    rows = value.is_array()            ? static_cast<std::int64_t>(value.size())
           : value.is_number_integer() ? value.get<std::int64_t>()
                                       : 1;
    samples.push_back(s);
    state.SetIterationTime(s);
  }
  if (samples.empty()) return;
  Measured& m = results()[{c.label, d.size->name}];
  m.median_ms = median_ms(std::move(samples));
  if (!c.command.empty()) m.rows = rows;
}

void run_floor(benchmark::State& state, const Case& c, SizeData& d) {
  std::vector<double> samples;
  for (auto _ : state) {
    const Json args = c.args(d, c.setup(d));
    const auto t0 = Clock::now();
    try {
      c.floor(d, args);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    const double s = seconds_between(t0, Clock::now());
    samples.push_back(s);
    state.SetIterationTime(s);
  }
  if (samples.empty()) return;
  results()[{c.label, d.size->name}].floor_ms = median_ms(std::move(samples));
}

// ---- setting up a size -------------------------------------------------------

std::unique_ptr<SizeData> prepare_size(const fs::path& data, const fs::path& work,
                                       const SeedSize& size) {
  const fs::path seeded = data / size.name / "receipts.db";
  if (!fs::exists(seeded)) {
    throw std::runtime_error("no seeded database at " + seeded.string() + " (run quorvi-seed " +
                             data.string() + " first)");
  }
  auto d = std::make_unique<SizeData>();
  d->size = &size;
  d->dir = work / size.name;
  fs::remove_all(d->dir);
  fs::create_directories(d->dir);
  fs::copy_file(seeded, d->dir / "receipts.db");
  fs::copy_file(seeded, d->dir / "restore-rebuilt.db");
  d->clock = std::make_unique<platform::FixedClock>(seed_today());
  d->app = std::make_unique<platform::App>(d->dir, *d->clock);
  // The first opening brings the copy up to this build's schema (indexes
  // included), so that no timed call pays for building an index.
  d->conn = std::make_unique<store::Connection>(store::open_app_db(*d->app));
  // What a restore takes in: a backup of this ledger, as the program writes
  // it.
  {
    const fs::path backup = files::backup_database(*d->app, d->dir.string());
    fs::rename(backup, d->dir / "restore-source.db");
  }
  d->today = reports::calendar_date(seed_today());

  // The busiest person (most active receipts), billed by the name as the
  // directory has it.
  {
    store::Statement s = d->conn->prepare(
        "SELECT c.id, c.name, c.contact FROM receipts r JOIN clients c ON c.id = r.client_id "
        "WHERE r.status = 'active' GROUP BY c.id ORDER BY COUNT(*) DESC LIMIT 1");
    if (!s.step()) throw std::runtime_error(size.name + ": no person with receipts");
    d->person_id = s.text(0);
    d->person_name = s.text(1);
    d->person_contact = s.text(2);
  }
  {
    store::Statement s = d->conn->prepare(
        "SELECT id FROM receipts WHERE status = 'active' ORDER BY created_at LIMIT 5000");
    while (s.step()) d->active_receipts.push_back(s.text(0));
    if (d->active_receipts.size() < 2) throw std::runtime_error(size.name + ": too few receipts");
    d->edited_receipt = d->active_receipts.back();
    d->active_receipts.pop_back();
  }
  {
    store::Statement s = d->conn->prepare(
        "SELECT p.id, p.org_id FROM places p JOIN organizations o ON o.id = p.org_id LIMIT 1");
    if (!s.step()) throw std::runtime_error(size.name + ": no place of an organisation");
    d->place_id = s.text(0);
    d->org_id = s.text(1);
  }
  return d;
}

// ---- the table ------------------------------------------------------------------

std::string ms_text(double ms) {
  if (ms < 0) return "–";
  char buf[32];
  if (ms < 1) {
    std::snprintf(buf, sizeof buf, "%.3f", ms);
  } else if (ms < 10) {
    std::snprintf(buf, sizeof buf, "%.2f", ms);
  } else if (ms < 100) {
    std::snprintf(buf, sizeof buf, "%.1f", ms);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f", ms);
  }
  return buf;
}

// The targets hold for the largest database; smaller ones only show them.
std::string target_text(const Case& c, const std::string& size, const Measured& m) {
  if (c.max_ratio > 0) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "≤ %g× floor", c.max_ratio);
    std::string out = buf;
    if (size == "50k" && m.median_ms > 0 && m.floor_ms > 0) {
      out += m.median_ms <= c.max_ratio * m.floor_ms ? " met" : " MISSED";
    }
    return out;
  }
  if (c.target_ms <= 0) return "";
  char buf[32];
  if (c.target_ms >= 1000) {
    std::snprintf(buf, sizeof buf, "≤ %g s", c.target_ms / 1000);
  } else {
    std::snprintf(buf, sizeof buf, "≤ %g ms", c.target_ms);
  }
  std::string out = buf;
  if (size == "50k" && m.median_ms >= 0) out += m.median_ms <= c.target_ms ? " met" : " MISSED";
  return out;
}

std::string table(const std::vector<Case>& cases, const std::vector<const SeedSize*>& sizes) {
  std::ostringstream out;
  out << "| command | size | rows | median ms | floor ms | ratio | target (50k) |\n"
      << "|---|---|---:|---:|---:|---:|---|\n";
  for (const Case& c : cases) {
    for (const SeedSize* size : sizes) {
      const auto it = results().find({c.label, size->name});
      if (it == results().end()) continue;
      const Measured& m = it->second;
      std::string ratio = "–";
      if (m.median_ms > 0 && m.floor_ms > 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", m.median_ms / m.floor_ms);
        ratio = buf;
      }
      out << "| " << c.label << " | " << size->name << " | "
          << (m.rows >= 0 ? std::to_string(m.rows) : "") << " | "
          << (m.error.empty() ? ms_text(m.median_ms) : "failed: " + m.error) << " | "
          << ms_text(m.floor_ms) << " | " << ratio << " | " << target_text(c, size->name, m)
          << " |\n";
    }
  }
  return out.str();
}

// ---- memory of a backup and a restore of a large ledger -----------------------

// A ledger of 60,000 receipts with 2 KB of text each (about 250 MB), made
// once under `folder` with the engine (the program's schema, its indexes).
fs::path large_ledger(const fs::path& folder) {
  const fs::path db = folder / "xdg" / "com.nalvern.billing" / "receipts.db";
  if (fs::exists(db)) {
    store::Connection conn = store::Connection::open(db.string());
    store::Statement n = conn.prepare("SELECT COUNT(*) FROM receipts");
    if (n.step() && n.integer(0) == 60000) return db;
  }
  fs::remove_all(folder);
  fs::create_directories(db.parent_path());
  store::Connection conn = store::open_db(db);
  conn.exec(
      "BEGIN;"
      "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 60000) "
      "INSERT INTO receipts (id, receipt_number, client_name, service_description, amount, "
      "amount_in_words, payment_mode, date, created_at) "
      "SELECT 'm' || i, printf('RCP-%04d', i), 'Person ' || (i % 3000), hex(randomblob(1024)), "
      "100 + i % 5000, 'Rupees One Hundred Only', 'Cash', "
      "date('2022-04-01', '+' || (i % 1700) || ' days'), "
      "printf('2026-01-01T10:%02d:%02d+05:30', i / 60 % 60, i % 60) FROM k;"
      "COMMIT;");
  store::bring_up_to_date(conn);
  return db;
}

struct Peak {
  double seconds = -1;
  double megabytes = -1;
  std::string failure;
};

// Runs `argv` as a process of its own (so its peak is its own alone) and
// gives its time and its peak resident memory.
Peak run_measured(const fs::path& self, std::vector<std::string> argv, const fs::path& xdg) {
  // Measured from a fresh quorvi-bench of its own: a process's peak counts
  // the memory of whoever started it, and this one's is large by now.
  const fs::path peak_file = xdg.parent_path() / "peak-kb.txt";
  argv.insert(argv.begin(), {self.string(), "--peak", peak_file.string()});
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) env_text.emplace_back(*e);
  }
  env_text.push_back("XDG_DATA_HOME=" + xdg.string());
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  Peak peak;
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) {
    peak.failure = "cannot start " + argv[0];
    return peak;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  peak.seconds = seconds_between(t0, Clock::now());
  double kilobytes = -1;
  std::ifstream(peak_file) >> kilobytes;
  peak.megabytes = kilobytes / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) peak.failure = "failed";
  return peak;
}

// quorvi-bench --peak FILE COMMAND...: runs COMMAND as its child and writes
// the child's peak resident memory (KB) to FILE; exits as the child did.
int measure_peak(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return 1;
  std::ofstream(argv[0]) << usage.ru_maxrss << '\n';
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The peak memory of a backup and of a restore of the large ledger, each in
// a fresh quorvi-invoke, beside the floor's (the engine's copy and check) in
// a fresh quorvi-bench.
std::string memory_table(const fs::path& self, const fs::path& work) {
  const fs::path folder = fs::absolute(work / "memory");
  const fs::path db = large_ledger(folder);
  const fs::path xdg = folder / "xdg";
  const fs::path invoke = self.parent_path() / "quorvi-invoke";
  const fs::path backups = folder / "backups";
  fs::remove_all(backups);
  fs::create_directories(backups);
  const fs::path source = folder / "restore-source.db";
  fs::copy_file(db, source, fs::copy_options::overwrite_existing);
  const std::string size_mb = std::to_string(fs::file_size(db) / (1024 * 1024));

  const Peak backup = run_measured(
      self, {invoke.string(), "backup_db", Json{{"destDir", backups.string()}}.dump()}, xdg);
  const Peak restore = run_measured(
      self, {invoke.string(), "restore_db", Json{{"srcPath", source.string()}}.dump()}, xdg);
  // The same ledger less one index kept for speed: not this version's own
  // schema, so it is rebuilt from its rows.
  {
    store::Connection conn = store::Connection::open(source.string());
    conn.exec("DROP INDEX idx_receipts_created");
  }
  const Peak rebuilt = run_measured(
      self, {invoke.string(), "restore_db", Json{{"srcPath", source.string()}}.dump()}, xdg);
  const Peak floor = run_measured(
      self, {self.string(), "--engine-copy", source.string(), (folder / "floor-copy.db").string()},
      xdg);
  fs::remove_all(backups);
  fs::remove(folder / "floor-copy.db");

  std::ostringstream out;
  out << "\n| 60,000 receipts × 2 KB (" << size_mb << " MB) | seconds | peak MB |\n"
      << "|---|---:|---:|\n";
  for (const auto& [label, p] : {std::pair<const char*, const Peak&>{"backup_db", backup},
                                 {"restore_db", restore},
                                 {"restore_db (rebuilt)", rebuilt},
                                 {"floor: engine copy + quick_check", floor}}) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "| %s | %.2f | %.0f |%s\n", label, p.seconds, p.megabytes,
                  p.failure.empty() ? "" : (" " + p.failure).c_str());
    out << buf;
  }
  return out.str();
}

}  // namespace

}  // namespace quorvi::bench

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace quorvi::bench;

  if (argc >= 4 && std::string_view(argv[1]) == "--peak") return measure_peak(argv + 2);
  // The floor's own process for the memory table.
  if (argc == 4 && std::string_view(argv[1]) == "--engine-copy") {
    try {
      engine_copy_and_check(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return 1;
    }
    return 0;
  }

  fs::path data;
  fs::path table_file;
  bool memory = true;
  fs::path work;
  std::string size_list = "1k,10k,50k";
  int heavy_iterations = 7;
  std::vector<char*> passed{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) {
        std::cerr << flag << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--data") {
      data = value("--data");
    } else if (arg == "--sizes") {
      size_list = value("--sizes");
    } else if (arg == "--work") {
      work = value("--work");
    } else if (arg == "--table") {
      table_file = value("--table");
    } else if (arg == "--no-memory") {
      memory = false;
    } else if (arg == "--heavy-iterations") {
      heavy_iterations = std::max(1, std::atoi(value("--heavy-iterations")));
    } else {
      passed.push_back(argv[i]);
    }
  }
  if (data.empty()) {
    std::cerr << "usage: quorvi-bench --data DIR [--work DIR] [--sizes 1k,10k,50k] [--table FILE] "
                 "[--heavy-iterations N] [benchmark flags]\n";
    return 2;
  }

  std::vector<const SeedSize*> sizes;
  std::stringstream list(size_list);
  for (std::string name; std::getline(list, name, ',');) {
    const SeedSize* size = find_seed_size(name);
    if (!size) {
      std::cerr << "unknown size " << name << '\n';
      return 2;
    }
    sizes.push_back(size);
  }

  int passed_count = static_cast<int>(passed.size());
  benchmark::Initialize(&passed_count, passed.data());

  static const std::vector<Case> cases = all_cases();
  std::vector<std::unique_ptr<SizeData>> prepared;
  try {
    for (const SeedSize* size : sizes) {
      prepared.push_back(prepare_size(data, work.empty() ? data / "work" : work, *size));
      const SeedCounts counts = count_records(prepared.back()->dir / "receipts.db");
      std::printf(
          "size %s: %lld receipts (%lld void, %lld unpaid), %lld people, %lld orgs, "
          "%lld places\n",
          size->name.c_str(), static_cast<long long>(counts.receipts),
          static_cast<long long>(counts.voided), static_cast<long long>(counts.unpaid),
          static_cast<long long>(counts.people), static_cast<long long>(counts.orgs),
          static_cast<long long>(counts.places));
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }

  // Per size, every case: the command through the dispatch, then its floor.
  for (auto& d : prepared) {
    for (const Case& case_ : cases) {
      const Case* c = &case_;
      SizeData* size = d.get();
      const std::string stem = c->label + "/" + size->size->name;
      auto* through = benchmark::RegisterBenchmark(
          ("dispatch " + stem).c_str(),
          [c, size](benchmark::State& state) { run_dispatch(state, *c, *size); });
      auto* floor = benchmark::RegisterBenchmark(
          ("floor    " + stem).c_str(),
          [c, size](benchmark::State& state) { run_floor(state, *c, *size); });
      for (auto* b : {through, floor}) {
        b->UseManualTime()->Unit(benchmark::kMillisecond);
        if (c->heavy) {
          b->Iterations(heavy_iterations);
        } else {
          b->MinTime(0.3);
        }
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::string text = table(cases, sizes);
  if (memory) text += memory_table(fs::absolute(argv[0]), work.empty() ? data / "work" : work);
  std::cout << '\n' << text;
  if (!table_file.empty()) std::ofstream(table_file) << text;
  prepared.clear();
  return 0;
}

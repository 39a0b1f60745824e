// Times every database command through the dispatch, as the window runs it,
// on the seeded databases, and beside each the bare SQL of the command on a
// connection that is already open (its floor). Ends with a table: command,
// size, rows answered, median, floor, ratio and the target.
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

#include "bench/floor.h"
#include "bench/seed.h"
#include "store/database.h"
#include "receipts/receipts.h"
#include "directory/records.h"
#include "commands/dispatch.h"
#include "platform/uuid.h"

namespace quorvi::bench {

namespace {

namespace fs = std::filesystem;

// ---- the SQL of the commands, for their floors -----------------------------

const std::string kReceiptSelect =
    std::string("SELECT ") + kReceiptColumns + " FROM receipts WHERE 1=1";
constexpr const char* kClientSelect = CLIENT_SELECT;

constexpr const char* kOrgSelect =
    "SELECT o.id, o.name, o.contact, o.notes, o.created_at,\n"
    "                    (SELECT COUNT(*) FROM places p WHERE p.org_id = o.id),\n"
    "                    (SELECT COUNT(*) FROM clients c WHERE c.org_id = o.id)\n"
    "             FROM organizations o ORDER BY o.name COLLATE NOCASE";

constexpr const char* kPlaceSelect =
    "SELECT p.id, p.name, p.org_id, o.name, p.notes, p.created_at,\n"
    "                    (SELECT COUNT(*) FROM clients c WHERE c.place_id = p.id)\n"
    "             FROM places p LEFT JOIN organizations o ON o.id = p.org_id\n"
    "             ORDER BY p.name COLLATE NOCASE";

constexpr const char* kNextNumber =
    "SELECT COALESCE(MAX(CAST(SUBSTR(receipt_number, 5) AS INTEGER)), 0) + 1 FROM receipts";
constexpr const char* kClientExists = "SELECT COUNT(*) FROM clients WHERE id = ?1";
constexpr const char* kClientByName =
    "SELECT id FROM clients WHERE name = ?1 COLLATE NOCASE ORDER BY created_at DESC LIMIT 1";
constexpr const char* kInsertReceipt =
    "INSERT INTO receipts (id, receipt_number, client_name, client_contact,\n"
    "service_description, amount, amount_in_words, payment_mode, date, status, created_at, "
    "client_id, paid)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// The benchmark's "today" is the seeded ledger's last day (seed_today).
constexpr const char* kToday = "2026-12-16";
constexpr const char* kThisMonth = "2026-12";
constexpr const char* kPrevMonth = "2026-11";
constexpr const char* kFyStart = "2026-04-01";
constexpr const char* kSixMonthsBack = "2026-07";
constexpr const char* kCreatedAt = "2026-12-16T11:00:00+05:30";

// ---- one database size -----------------------------------------------------

struct SizeData {
  const SeedSize* size = nullptr;
  fs::path dir;  // the work copy's data folder
  std::unique_ptr<platform::FixedClock> clock;
  std::unique_ptr<platform::App> app;
  std::unique_ptr<db::Connection> floor_conn;
  std::unique_ptr<FloorSql> sql;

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

std::string json_text(const std::string& s) {
  return Json(s).dump();
}

// ---- the cases -------------------------------------------------------------

struct Case {
  std::string label;     // command, and the variant in brackets
  std::string command;   // the dispatch name; empty for the opening alone
  double target_ms = 0;  // on the largest database; 0 when the issue sets none
  bool heavy = false;    // long enough for a fixed, small number of iterations
  // Untimed work before each call (a record to delete, a receipt to void);
  // its result goes to both sides.
  std::function<std::string(SizeData&)> setup;
  std::function<std::string(SizeData&, const std::string& token)> args;
  std::function<std::int64_t(SizeData&, const std::string& token)> floor;
};

std::string none(SizeData&) {
  return {};
}

std::int64_t list_receipts_floor(SizeData& d, const std::string& clauses,
                                 std::initializer_list<SqlValue> params) {
  return d.sql->run(kReceiptSelect + clauses + " ORDER BY created_at DESC", params).rows;
}

std::string fresh_org(SizeData& d) {
  std::string id = platform::new_uuid_v4();
  d.sql->run(
      "INSERT INTO organizations (id, name, contact, notes, created_at) VALUES (?1, ?2, "
      "'', '', ?3)",
      {id, d.next_name("Bench Doomed Org"), std::string(kCreatedAt)});
  return id;
}

std::string fresh_place(SizeData& d) {
  std::string id = platform::new_uuid_v4();
  d.sql->run(
      "INSERT INTO places (id, name, org_id, notes, created_at) VALUES (?1, ?2, ?3, '', "
      "?4)",
      {id, d.next_name("Bench Doomed Place"), d.org_id, std::string(kCreatedAt)});
  return id;
}

std::string fresh_person(SizeData& d) {
  std::string id = platform::new_uuid_v4();
  d.sql->run(
      "INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at) "
      "VALUES (?1, ?2, '', '', '', ?3, ?4, ?5)",
      {id, d.next_name("Bench Doomed Person"), d.org_id, d.place_id, std::string(kCreatedAt)});
  return id;
}

std::string new_receipt_json(SizeData& d, bool with_id) {
  Json input = Json::object();
  input["client_name"] = d.person_name;
  input["client_contact"] = d.person_contact;
  input["service_description"] = "ITR filing AY 2026-27";
  input["amount"] = 2500;
  input["payment_mode"] = "UPI";
  input["date"] = kToday;
  input["client_id"] = with_id ? Json(d.person_id) : Json(nullptr);
  input["paid"] = true;
  return Json{{"input", input}}.dump();
}

std::int64_t create_receipt_floor(SizeData& d, bool with_id) {
  d.sql->exec("BEGIN DEFERRED");
  const std::int64_t n = d.sql->run(kNextNumber).first;
  if (with_id) {
    d.sql->run(kClientExists, {d.person_id});
  } else {
    d.sql->run(kClientByName, {d.person_name});
  }
  char number[32];
  std::snprintf(number, sizeof number, "RCP-%04lld", static_cast<long long>(n));
  d.sql->run(kInsertReceipt, {platform::new_uuid_v4(), std::string(number), d.person_name,
                              d.person_contact, std::string("ITR filing AY 2026-27"), 2500.0,
                              std::string("Two Thousand Five Hundred Rupees Only"),
                              std::string("UPI"), std::string(kToday), std::string("active"),
                              std::string(kCreatedAt), d.person_id, std::int64_t{1}});
  d.sql->exec("COMMIT");
  return 1;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  auto add = [&cases](Case c) {
    if (!c.setup) c.setup = none;
    cases.push_back(std::move(c));
  };

  add({"(opening)", "", 1, false, nullptr, nullptr,
       [](SizeData& d, const std::string&) -> std::int64_t {
         sqlite3* db = nullptr;
         const int rc = sqlite3_open_v2(
             (d.dir / "receipts.db").c_str(), &db,
             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
             nullptr);
         sqlite3_close(db);
         if (rc != SQLITE_OK) throw std::runtime_error("open failed");
         return 0;
       }});

  // ---- settings
  add({"get_setting", "get_setting", 5, false, nullptr,
       [](SizeData&, const std::string&) { return std::string(R"({"key":"business_profile"})"); },
       [](SizeData& d, const std::string&) {
         return d.sql
             ->run("SELECT value FROM settings WHERE key = ?1", {std::string("business_profile")})
             .rows;
       }});
  add({"set_setting", "set_setting", 5, false, nullptr,
       [](SizeData&, const std::string&) {
         return std::string(R"({"key":"pdf_active_template","value":"classic"})");
       },
       [](SizeData& d, const std::string&) {
         d.sql->run(
             "INSERT INTO settings (key, value) VALUES (?1, ?2)\n"
             "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
             {std::string("pdf_active_template"), std::string("classic")});
         return std::int64_t{1};
       }});

  // ---- receipt lists
  add({"list_receipts (everything)", "list_receipts", 250, true, nullptr,
       [](SizeData&, const std::string&) { return std::string(R"({"query":{}})"); },
       [](SizeData& d, const std::string&) { return list_receipts_floor(d, "", {}); }});
  add({"list_receipts (search)", "list_receipts", 60, false, nullptr,
       [](SizeData&, const std::string&) {
         return std::string(R"({"query":{"search":"sharma"}})");
       },
       [](SizeData& d, const std::string&) {
         return list_receipts_floor(
             d,
             " AND (client_name LIKE ?1 OR receipt_number LIKE ?1 OR service_description LIKE "
             "?1)",
             {std::string("%sharma%")});
       }});
  add({"list_receipts (number search)", "list_receipts", 60, false, nullptr,
       [](SizeData&, const std::string&) {
         return std::string(R"({"query":{"search":"rcp-004"}})");
       },
       [](SizeData& d, const std::string&) {
         return list_receipts_floor(
             d,
             " AND (client_name LIKE ?1 OR receipt_number LIKE ?1 OR service_description LIKE "
             "?1)",
             {std::string("%rcp-004%")});
       }});
  add({"list_receipts (one month)", "list_receipts", 60, false, nullptr,
       [](SizeData&, const std::string&) {
         return std::string(R"({"query":{"date_from":"2026-11-01","date_to":"2026-11-30"}})");
       },
       [](SizeData& d, const std::string&) {
         return list_receipts_floor(d, " AND date >= ?1 AND date <= ?2",
                                    {std::string("2026-11-01"), std::string("2026-11-30")});
       }});
  add({"list_receipts (amounts)", "list_receipts", 60, false, nullptr,
       [](SizeData&, const std::string&) {
         return std::string(R"({"query":{"amount_min":20000,"amount_max":50000}})");
       },
       [](SizeData& d, const std::string&) {
         return list_receipts_floor(d, " AND amount >= ?1 AND amount <= ?2", {20000.0, 50000.0});
       }});
  add({"list_receipts (search and year)", "list_receipts", 60, false, nullptr,
       [](SizeData&, const std::string&) {
         return std::string(
             R"({"query":{"search":"GST","date_from":"2026-04-01","date_to":"2027-03-31"}})");
       },
       [](SizeData& d, const std::string&) {
         return list_receipts_floor(
             d,
             " AND (client_name LIKE ?1 OR receipt_number LIKE ?1 OR service_description LIKE "
             "?1) AND date >= ?2 AND date <= ?3",
             {std::string("%GST%"), std::string("2026-04-01"), std::string("2027-03-31")});
       }});

  // ---- reporting
  add({"get_stats", "get_stats", 30, false, nullptr,
       [](SizeData&, const std::string&) { return std::string("{}"); },
       [](SizeData& d, const std::string&) {
         d.sql->run(
             "SELECT COUNT(*),\n"
             "                    COUNT(CASE WHEN status = 'void' THEN 1 END),\n"
             "                    COALESCE(SUM(CASE WHEN status = 'active' THEN amount END), "
             "0),\n"
             "                    COUNT(CASE WHEN date LIKE ?1 || '%' AND status = 'active' "
             "THEN 1 END),\n"
             "                    COALESCE(SUM(CASE WHEN date LIKE ?1 || '%' AND status = "
             "'active' THEN amount END), 0),\n"
             "                    COALESCE(SUM(CASE WHEN date LIKE ?2 || '%' AND status = "
             "'active' THEN amount END), 0),\n"
             "                    COALESCE(SUM(CASE WHEN date >= ?3 AND status = 'active' THEN "
             "amount END), 0)\n"
             "             FROM receipts",
             {std::string(kThisMonth), std::string(kPrevMonth), std::string(kFyStart)});
         d.sql->run(
             "SELECT (SELECT COUNT(*) FROM clients),\n"
             "                    (SELECT COUNT(*) FROM organizations),\n"
             "                    (SELECT COUNT(*) FROM places)");
         d.sql->run(
             "SELECT substr(date, 1, 7) AS mo, COALESCE(SUM(amount), 0), COUNT(*)\n"
             "             FROM receipts WHERE status = 'active' AND substr(date, 1, 7) >= ?1\n"
             "             GROUP BY mo",
             {std::string(kSixMonthsBack)});
         return std::int64_t{1};
       }});
  add({"get_analytics", "get_analytics", 30, false, nullptr,
       [](SizeData&, const std::string&) { return std::string("{}"); },
       [](SizeData& d, const std::string&) {
         const SqlValue start = std::string(kFyStart);
         d.sql->run(
             "SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
             "             WHERE status = 'active' AND date >= ?1",
             {start});
         d.sql->run(
             "SELECT payment_mode, COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
             "             WHERE status = 'active' AND date >= ?1\n"
             "             GROUP BY payment_mode ORDER BY 2 DESC",
             {start});
         d.sql->run(
             "SELECT client_name, COALESCE(SUM(amount), 0), COUNT(*), MAX(date) FROM receipts\n"
             "             WHERE status = 'active' AND date >= ?1\n"
             "             GROUP BY client_name COLLATE NOCASE ORDER BY 2 DESC LIMIT 8",
             {start});
         d.sql->run(
             "SELECT o.name, COALESCE(SUM(r.amount), 0), COUNT(*), MAX(r.date)\n"
             "             FROM receipts r\n"
             "             JOIN clients c ON c.id = r.client_id\n"
             "             JOIN organizations o ON o.id = c.org_id\n"
             "             WHERE r.status = 'active' AND r.date >= ?1\n"
             "             GROUP BY o.id ORDER BY 2 DESC LIMIT 8",
             {start});
         d.sql->run(
             "SELECT substr(date, 1, 7), COALESCE(SUM(amount), 0), COUNT(*) FROM receipts\n"
             "             WHERE status = 'active' AND date >= ?1 GROUP BY 1",
             {start});
         return std::int64_t{1};
       }});
  add({"get_reminders", "get_reminders", 30, false, nullptr,
       [](SizeData&, const std::string&) { return std::string("{}"); },
       [](SizeData& d, const std::string&) {
         d.sql->run(
             "SELECT c.id, c.name, c.contact, MAX(r.date),\n"
             "                    CAST(julianday(?1) - julianday(MAX(r.date)) AS INTEGER)\n"
             "             FROM clients c JOIN receipts r ON r.client_id = c.id AND r.status = "
             "'active'\n"
             "             GROUP BY c.id\n"
             "             HAVING julianday(?1) - julianday(MAX(r.date)) >= 75\n"
             "             ORDER BY 5 DESC LIMIT 8",
             {std::string(kToday)});
         d.sql->run("SELECT COUNT(*) FROM receipts");
         d.sql->run("SELECT value FROM settings WHERE key = ?1", {std::string("last_backup")});
         return std::int64_t{1};
       }});

  // ---- directory lists
  add({"list_orgs", "list_orgs", 30, false, nullptr,
       [](SizeData&, const std::string&) { return std::string("{}"); },
       [](SizeData& d, const std::string&) { return d.sql->run(kOrgSelect).rows; }});
  add({"list_places", "list_places", 30, false, nullptr,
       [](SizeData&, const std::string&) { return std::string("{}"); },
       [](SizeData& d, const std::string&) { return d.sql->run(kPlaceSelect).rows; }});
  add({"list_clients (everybody)", "list_clients", 30, false, nullptr,
       [](SizeData&, const std::string&) { return std::string("{}"); },
       [](SizeData& d, const std::string&) {
         return d.sql->run(std::string(kClientSelect) + " ORDER BY c.name COLLATE NOCASE").rows;
       }});
  add({"list_clients (search)", "list_clients", 30, false, nullptr,
       [](SizeData&, const std::string&) { return std::string(R"({"search":"sharma"})"); },
       [](SizeData& d, const std::string&) {
         return d.sql
             ->run(std::string(kClientSelect) +
                       " WHERE c.name LIKE ?1 OR c.pan LIKE ?1 OR c.contact LIKE ?1\n"
                       "                 OR o.name LIKE ?1 OR p.name LIKE ?1\n"
                       "             ORDER BY c.name COLLATE NOCASE",
                   {std::string("%sharma%")})
             .rows;
       }});
  add({"client_autofill", "client_autofill", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"name":)" + json_text(d.person_name) + "}";
       },
       [](SizeData& d, const std::string&) {
         d.sql->run(std::string(kClientSelect) +
                        " WHERE c.name = ?1 COLLATE NOCASE ORDER BY c.created_at DESC LIMIT 1",
                    {d.person_name});
         d.sql->run(
             "SELECT id, receipt_number, client_name, client_contact, service_description,\n"
             "                    amount, amount_in_words, payment_mode, date, status, "
             "created_at, client_id, paid\n"
             "             FROM receipts\n"
             "             WHERE client_name = ?1 COLLATE NOCASE AND status = 'active'\n"
             "             ORDER BY created_at DESC LIMIT 1",
             {d.person_name});
         return std::int64_t{1};
       }});

  // ---- receipt writes
  add({"create_receipt", "create_receipt", 5, false, nullptr,
       [](SizeData& d, const std::string&) { return new_receipt_json(d, true); },
       [](SizeData& d, const std::string&) { return create_receipt_floor(d, true); }});
  add({"create_receipt (by name)", "create_receipt", 5, false, nullptr,
       [](SizeData& d, const std::string&) { return new_receipt_json(d, false); },
       [](SizeData& d, const std::string&) { return create_receipt_floor(d, false); }});
  add({"update_receipt", "update_receipt", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         Json input = Json::object();
         input["id"] = d.edited_receipt;
         input["client_name"] = d.person_name;
         input["client_contact"] = d.person_contact;
         input["service_description"] = "Tax audit u/s 44AB FY 2025-26";
         input["amount"] = 25000 + (++d.serial % 2) * 500;
         input["payment_mode"] = "Bank Transfer";
         input["date"] = "2026-10-12";
         input["client_id"] = d.person_id;
         input["paid"] = false;
         return Json{{"input", input}}.dump();
       },
       [](SizeData& d, const std::string&) {
         d.sql->exec("BEGIN DEFERRED");
         d.sql->run("SELECT status FROM receipts WHERE id = ?1", {d.edited_receipt});
         d.sql->run(kClientExists, {d.person_id});
         d.sql->run(
             "UPDATE receipts SET client_name = ?2, client_contact = ?3, service_description = "
             "?4,\namount = ?5, amount_in_words = ?6, payment_mode = ?7, date = ?8, client_id = "
             "?9, paid = ?10\nWHERE id = ?1",
             {d.edited_receipt, d.person_name, d.person_contact,
              std::string("Tax audit u/s 44AB FY 2025-26"), 25500.0,
              std::string("Twenty Five Thousand Five Hundred Rupees Only"),
              std::string("Bank Transfer"), std::string("2026-10-12"), d.person_id,
              std::int64_t{0}});
         d.sql->run(kReceiptSelect + " AND id = ?1", {d.edited_receipt});
         d.sql->exec("COMMIT");
         return std::int64_t{1};
       }});
  add({"void_receipt", "void_receipt", 5, false,
       [](SizeData& d) { return d.take_active_receipt(); },
       [](SizeData&, const std::string& id) { return R"({"id":)" + json_text(id) + "}"; },
       [](SizeData& d, const std::string& id) {
         d.sql->run("UPDATE receipts SET status = 'void' WHERE id = ?1", {id});
         return std::int64_t{1};
       }});
  add({"set_receipt_paid", "set_receipt_paid", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"id":)" + json_text(d.edited_receipt) + R"(,"paid":)" +
                ((++d.serial % 2) != 0 ? "true" : "false") + "}";
       },
       [](SizeData& d, const std::string&) {
         d.sql->run("UPDATE receipts SET paid = ?2 WHERE id = ?1",
                    {d.edited_receipt, std::int64_t{(++d.serial % 2)}});
         return std::int64_t{1};
       }});

  // ---- directory writes
  add({"save_org (new)", "save_org", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"input":{"id":null,"name":)" + json_text(d.next_name("Bench Traders")) +
                R"(,"contact":"98200 11223","notes":""}})";
       },
       [](SizeData& d, const std::string&) {
         d.sql->run(
             "INSERT INTO organizations (id, name, contact, notes, created_at)\n"
             "                 VALUES (?1, ?2, ?3, ?4, ?5)",
             {platform::new_uuid_v4(), d.next_name("Bench Traders"), std::string("98200 11223"),
              std::string(), std::string(kCreatedAt)});
         return std::int64_t{1};
       }});
  add({"save_place (new)", "save_place", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"input":{"id":null,"name":"Bench Road","org_id":)" + json_text(d.org_id) +
                R"(,"notes":""}})";
       },
       [](SizeData& d, const std::string&) {
         d.sql->run("SELECT COUNT(*) FROM organizations WHERE id = ?1", {d.org_id});
         d.sql->run(
             "INSERT INTO places (id, name, org_id, notes, created_at)\n"
             "                 VALUES (?1, ?2, ?3, ?4, ?5)",
             {platform::new_uuid_v4(), std::string("Bench Road"), d.org_id, std::string(),
              std::string(kCreatedAt)});
         return std::int64_t{1};
       }});
  add({"save_client (new)", "save_client", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"input":{"id":null,"name":"Bench Person","contact":"98200 44556",)"
                R"("pan":"abcpb1234k","notes":"","org_id":)" +
                json_text(d.org_id) + R"(,"place_id":)" + json_text(d.place_id) + "}}";
       },
       [](SizeData& d, const std::string&) {
         d.sql->run("SELECT COUNT(*) FROM organizations WHERE id = ?1", {d.org_id});
         d.sql->run("SELECT COUNT(*) FROM places WHERE id = ?1", {d.place_id});
         d.sql->run(
             "INSERT INTO clients (id, name, contact, pan, notes, org_id, place_id, created_at)\n"
             "                 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
             {platform::new_uuid_v4(), std::string("Bench Person"), std::string("98200 44556"),
              std::string("ABCPB1234K"), std::string(), d.org_id, d.place_id,
              std::string(kCreatedAt)});
         return std::int64_t{1};
       }});
  add({"save_client (edit)", "save_client", 5, false, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"input":{"id":)" + json_text(d.person_id) + R"(,"name":)" +
                json_text(d.person_name) + R"(,"contact":)" + json_text(d.person_contact) +
                R"(,"pan":"abcpb1234k","notes":"Prefers UPI","org_id":)" + json_text(d.org_id) +
                R"(,"place_id":)" + json_text(d.place_id) + "}}";
       },
       [](SizeData& d, const std::string&) {
         d.sql->run("SELECT COUNT(*) FROM organizations WHERE id = ?1", {d.org_id});
         d.sql->run("SELECT COUNT(*) FROM places WHERE id = ?1", {d.place_id});
         d.sql->run(
             "UPDATE clients SET name = ?1, contact = ?2, pan = ?3, notes = ?4,\n"
             "                            org_id = ?5, place_id = ?6 WHERE id = ?7",
             {d.person_name, d.person_contact, std::string("ABCPB1234K"),
              std::string("Prefers UPI"), d.org_id, d.place_id, d.person_id});
         return std::int64_t{1};
       }});
  add({"delete_org", "delete_org", 5, false, fresh_org,
       [](SizeData&, const std::string& id) { return R"({"id":)" + json_text(id) + "}"; },
       [](SizeData& d, const std::string& id) {
         d.sql->run("UPDATE places SET org_id = NULL WHERE org_id = ?1", {id});
         d.sql->run("UPDATE clients SET org_id = NULL WHERE org_id = ?1", {id});
         d.sql->run("DELETE FROM organizations WHERE id = ?1", {id});
         return std::int64_t{1};
       }});
  add({"delete_place", "delete_place", 5, false, fresh_place,
       [](SizeData&, const std::string& id) { return R"({"id":)" + json_text(id) + "}"; },
       [](SizeData& d, const std::string& id) {
         d.sql->run("UPDATE clients SET place_id = NULL WHERE place_id = ?1", {id});
         d.sql->run("DELETE FROM places WHERE id = ?1", {id});
         return std::int64_t{1};
       }});
  add({"delete_client", "delete_client", 5, false, fresh_person,
       [](SizeData&, const std::string& id) { return R"({"id":)" + json_text(id) + "}"; },
       [](SizeData& d, const std::string& id) {
         d.sql->run("UPDATE receipts SET client_id = NULL WHERE client_id = ?1", {id});
         d.sql->run("DELETE FROM clients WHERE id = ?1", {id});
         return std::int64_t{1};
       }});

  // ---- files
  add({"export_xlsx", "export_xlsx", 3000, true, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"path":)" + json_text((d.dir / "export.xlsx").string()) + "}";
       },
       [](SizeData& d, const std::string&) {
         const std::int64_t rows = list_receipts_floor(d, "", {});
         d.sql->run(std::string(kClientSelect) + " ORDER BY c.name COLLATE NOCASE");
         d.sql->run(kOrgSelect);
         d.sql->run(kPlaceSelect);
         return rows;
       }});
  add({"backup_db", "backup_db", 0, true, nullptr,
       [](SizeData& d, const std::string&) {
         fs::create_directories(d.dir / "backups");
         return R"({"destDir":)" + json_text((d.dir / "backups").string()) + "}";
       },
       [](SizeData& d, const std::string&) {
         fs::copy_file(d.dir / "receipts.db", d.dir / "floor-copy.db",
                       fs::copy_options::overwrite_existing);
         return std::int64_t{1};
       }});
  // Last of a size: the restored file takes the place of the one the floor
  // connection has open.
  add({"restore_db", "restore_db", 0, true, nullptr,
       [](SizeData& d, const std::string&) {
         return R"({"srcPath":)" + json_text((d.dir / "restore-source.db").string()) + "}";
       },
       [](SizeData& d, const std::string&) {
         fs::copy_file(d.dir / "restore-source.db", d.dir / "floor-copy.db",
                       fs::copy_options::overwrite_existing);
         return std::int64_t{1};
       }});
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
      { db::Connection conn = db::open_app_db(*d.app); }
      const double s = seconds_between(t0, Clock::now());
      samples.push_back(s);
      state.SetIterationTime(s);
      continue;
    }
    const std::string args = c.args(d, token);
    const auto t0 = Clock::now();
    CallBody body;
    body.object = Json::parse(args);
    Reply reply = invoke_command(*d.app, c.command, body);
    // The text the shell hands the page: the envelope around the answer.
    std::string answer;
    if (reply.ok) {
      answer = "{\"ok\":" + reply.value.dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
    }
    const double s = seconds_between(t0, Clock::now());
    if (!reply.ok) {
      std::string& kept = results()[{c.label, d.size->name}].error;
      kept = reply.error;
      state.SkipWithError(kept.c_str());
      break;
    }
    benchmark::DoNotOptimize(answer.data());
    rows = reply.value.is_array()            ? static_cast<std::int64_t>(reply.value.size())
           : reply.value.is_number_integer() ? reply.value.get<std::int64_t>()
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
    const std::string token = c.setup(d);
    const auto t0 = Clock::now();
    try {
      c.floor(d, token);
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
  fs::copy_file(seeded, d->dir / "restore-source.db");
  d->clock = std::make_unique<platform::FixedClock>(seed_today());
  d->app = std::make_unique<platform::App>(d->dir, *d->clock);
  // The first opening brings the copy up to this build's schema (indexes
  // included), so that no timed call pays for building an index.
  d->floor_conn = std::make_unique<db::Connection>(db::open_app_db(*d->app));
  d->sql = std::make_unique<FloorSql>(d->floor_conn->handle());

  // The busiest person (most active receipts), billed by the name as the
  // directory has it.
  {
    db::Statement s = d->floor_conn->prepare(
        "SELECT c.id, c.name, c.contact FROM receipts r JOIN clients c ON c.id = r.client_id "
        "WHERE r.status = 'active' GROUP BY c.id ORDER BY COUNT(*) DESC LIMIT 1");
    if (!s.step()) throw std::runtime_error(size.name + ": no person with receipts");
    d->person_id = s.text(0);
    d->person_name = s.text(1);
    d->person_contact = s.text(2);
  }
  {
    db::Statement s = d->floor_conn->prepare(
        "SELECT id FROM receipts WHERE status = 'active' ORDER BY created_at LIMIT 5000");
    while (s.step()) d->active_receipts.push_back(s.text(0));
    if (d->active_receipts.size() < 2) throw std::runtime_error(size.name + ": too few receipts");
    d->edited_receipt = d->active_receipts.back();
    d->active_receipts.pop_back();
  }
  {
    db::Statement s = d->floor_conn->prepare(
        "SELECT p.id, p.org_id FROM places p JOIN organizations o ON o.id = p.org_id LIMIT 1");
    if (!s.step()) throw std::runtime_error(size.name + ": no place of an organisation");
    d->place_id = s.text(0);
    d->org_id = s.text(1);
  }
  return d;
}

bool command_exists(const std::string& name) {
  // An unknown name is answered without looking at the arguments; a known
  // one with missing arguments stops at its first argument.
  if (name.empty()) return true;
  const platform::FixedClock clock(seed_today());
  const platform::App app(fs::temp_directory_path() / "quorvi-bench-probe", clock);
  CallBody body;
  body.object = Json::object();
  const auto reply = dispatch_command(app, name, body);
  return reply.has_value();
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

}  // namespace

}  // namespace quorvi::bench

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace quorvi::bench;

  fs::path data;
  fs::path table_file;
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

  std::vector<const Case*> runnable;
  for (const Case& c : cases) {
    if (command_exists(c.command)) {
      runnable.push_back(&c);
    } else {
      std::printf("not in this build yet: %s\n", c.command.c_str());
    }
  }
  // Per size, every case: the command through the dispatch, then its floor.
  for (auto& d : prepared) {
    for (const Case* c : runnable) {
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

  std::vector<Case> shown;
  for (const Case* c : runnable) shown.push_back(*c);
  const std::string text = table(shown, sizes);
  std::cout << '\n' << text;
  if (!table_file.empty()) std::ofstream(table_file) << text;
  prepared.clear();
  return 0;
}

/*
 * Builds a benchmark database from a seed. A splitmix64 generator invents Indian names, contacts,
 * PANs, services and amounts, and the file is filled through the program's own directory, receipts
 * and settings calls under a FixedClock moved to each record's entry time. Organisations, places
 * and people (sorted by creation moment) are saved first, then receipts sorted by entry moment, so
 * a receipt picks only from people already created. A share of receipts is then voided, settings
 * are written, the extra indexes are dropped, and the result is counted back through a separate
 * read-only SQLite connection.
 */
#include "bench/seed.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "directory/directory.h"
#include "platform/calendar.h"
#include "receipts/receipts.h"
#include "reports/calendar.h"
#include "store/database.h"
#include "store/settings.h"

namespace quorvi::bench {

namespace {

constexpr int kIndiaOffset = 19800;  // +05:30

// splitmix64: small, fast, and the same sequence on every platform, unlike
// the standard distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  // Adds a fixed increment to the state and mixes the sum with shifts and multiplies. The output
  // depends only on the state, so equal seeds give equal sequences.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits and scales them by 2^-53, giving a double in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Floors unit()*n, so the result lies in 0..n-1. Each pick call passes a non-empty array or
  // vector.
  int below(int n) { return static_cast<int>(unit() * n); }
  // Inclusive at both ends: between(6, 9) is 6 + below(4), so one of 6, 7, 8 or 9.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // Each call uses one draw, so the order of calls fixes every later value for a given seed.
  bool chance(double p) { return unit() < p; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(static_cast<int>(items.size()))];
  }

 private:
  std::uint64_t state_;
};

constexpr const char* kFirstNames[] = {
    "Aarav",  "Aditi",    "Ajay",    "Amit",    "Anand",  "Anil",    "Anita",   "Anjali",  "Arjun",
    "Asha",   "Deepak",   "Divya",   "Ganesh",  "Geeta",  "Gopal",   "Harish",  "Ishaan",  "Jyoti",
    "Kavita", "Kiran",    "Lakshmi", "Mahesh",  "Manoj",  "Meena",   "Mohan",   "Neha",    "Nikhil",
    "Nisha",  "Pooja",    "Pradeep", "Prakash", "Priya",  "Rahul",   "Rajesh",  "Ramesh",  "Ravi",
    "Rekha",  "Rohit",    "Sachin",  "Sanjay",  "Sarita", "Seema",   "Shalini", "Shankar", "Shweta",
    "Sneha",  "Srinivas", "Sunil",   "Sunita",  "Suresh", "Swati",   "Usha",    "Varun",   "Vijay",
    "Vikram", "Vinod",    "Yamini",  "Zubin",   "Farhan", "Gurpreet"};

constexpr const char* kSurnames[] = {
    "Agarwal", "Bansal",   "Bhat",   "Chatterjee", "Chopra",    "Desai",     "Deshpande",
    "Gupta",   "Iyer",     "Jain",   "Joshi",      "Kapoor",    "Khan",      "Kulkarni",
    "Kumar",   "Mehta",    "Menon",  "Mishra",     "Nair",      "Naidu",     "Pandey",
    "Patel",   "Pillai",   "Rao",    "Reddy",      "Saxena",    "Shah",      "Sharma",
    "Shetty",  "Singh",    "Sinha",  "Srivastava", "Thakur",    "Trivedi",   "Verma",
    "Yadav",   "Banerjee", "Das",    "Ghosh",      "Mukherjee", "Fernandes", "D'Souza",
    "Gill",    "Sandhu",   "Bhatia", "Malhotra",   "Chauhan",   "Rathore"};

constexpr const char* kOrgKinds[] = {"Traders",    "& Sons",           "Enterprises", "Textiles",
                                     "Pharma",     "Constructions",    "Jewellers",   "Agencies",
                                     "Associates", "Industries",       "Foods",       "Motors",
                                     "Hospital",   "Charitable Trust", "Electricals", "Steel",
                                     "Logistics",  "Infotech",         "Dairy",       "Hardware"};

constexpr const char* kOrgForms[] = {"", "", "", " Pvt Ltd", " LLP", " Pvt. Ltd.", " Co."};

constexpr const char* kPlaces[] = {
    "Andheri East",    "Bandra West", "Borivali",          "Thane West",    "Vashi",
    "Koregaon Park",   "Hinjewadi",   "Kothrud",           "Shivaji Nagar", "Navrangpura",
    "Satellite",       "Maninagar",   "Salt Lake",         "Park Street",   "Howrah",
    "Koramangala",     "Indiranagar", "Whitefield",        "Jayanagar",     "T. Nagar",
    "Adyar",           "Anna Nagar",  "Banjara Hills",     "Secunderabad",  "Gachibowli",
    "Connaught Place", "Karol Bagh",  "Lajpat Nagar",      "Dwarka",        "Noida Sector 18",
    "Gurugram",        "Civil Lines", "Hazratganj",        "Gomti Nagar",   "MG Road",
    "Station Road",    "Main Bazaar", "Industrial Estate", "MIDC Bhosari",  "GIDC Vapi"};

constexpr const char* kPlaceNotes[] = {
    "", "", "", "Head office", "Branch office", "Warehouse", "Factory", "Shop", "Residence"};

constexpr const char* kPersonNotes[] = {"",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "Salaried; files ITR-1",
                                        "Business income; GST registered",
                                        "Senior citizen",
                                        "NRI — send documents by e-mail",
                                        "Pays quarterly advance tax",
                                        "Partner in the firm",
                                        "Prefers UPI",
                                        "Call after 6 pm"};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string digits(Rng& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>('0' + rng.below(10));
  return out;
}

std::string letters(Rng& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>('A' + rng.below(26));
  return out;
}

// Only ASCII letters change, so other bytes, including UTF-8 sequences, pass through unchanged.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string mobile(Rng& rng) {
  // A ten-digit number starting with 6 to 9. In 30 % of cases it is written as "+91 " plus two
  // groups of five digits.
  std::string number = std::to_string(rng.between(6, 9)) + digits(rng, 9);
  if (rng.chance(0.3)) return "+91 " + number.substr(0, 5) + " " + number.substr(5);
  return number;
}

// Whole seconds of local time on a day, as the clock gives it.
platform::LocalTime at(const platform::Date& day, int seconds_of_day, int millisecond) {
  platform::LocalTime t;
  t.year = day.year;
  t.month = day.month;
  t.day = day.day;
  // seconds_of_day 37230 gives 10:20:30: hours by dividing by 3600, minutes as the whole minutes
  // mod 60, and seconds mod 60.
  t.hour = seconds_of_day / 3600;
  t.minute = seconds_of_day / 60 % 60;
  t.second = seconds_of_day % 60;
  t.nanosecond = static_cast<std::int64_t>(millisecond) * 1'000'000;
  t.utc_offset_seconds = kIndiaOffset;
  return t;
}

// Orders entry times: a day number and the moment within it.
struct Moment {
  long day = 0;
  int second = 0;
  int millisecond = 0;
  // The defaulted comparison orders by day, then second, then millisecond, which is the order of
  // entry.
  friend auto operator<=>(const Moment&, const Moment&) = default;
};

platform::LocalTime local(const Moment& m) {
  return at(platform::civil_from_days(m.day), m.second, m.millisecond);
}

// A time between 9:30 and 19:00 inclusive, with a random millisecond.
Moment office_moment(Rng& rng, long day) {
  return {day, rng.between(9 * 3600 + 30 * 60, 19 * 3600), rng.below(1000)};
}

// ---- directory ------------------------------------------------------------

struct Person {
  std::string id;
  std::string name;
  std::string contact;
  // People are saved in order of this moment, which the receipt loop's prefix count depends on.
  Moment created;
  double activity = 1;  // relative chance of being billed
};

std::string person_name(Rng& rng, const std::vector<Person>& earlier) {
  // A tenth share a name with someone already in the directory (two people
  // of one name), some of them typed in another case, as people get entered.
  if (!earlier.empty() && rng.chance(0.08)) {
    const std::string& same = rng.pick(earlier).name;
    if (rng.chance(0.3)) return rng.chance(0.5) ? upper_ascii(same) : lower_ascii(same);
    return same;
  }
  std::string name = rng.pick(kFirstNames);
  // 12 % get a middle initial, as in "Ravi K. Sharma". The later 3 % upper-case and 2 % lower-case
  // draws apply only to freshly built names.
  if (rng.chance(0.12)) name += std::string(" ") + static_cast<char>('A' + rng.below(26)) + ".";
  name += " ";
  name += rng.pick(kSurnames);
  if (rng.chance(0.03)) return upper_ascii(name);
  if (rng.chance(0.02)) return lower_ascii(name);
  return name;
}

std::string pan_for(Rng& rng, const std::string& name) {
  // 30 % of people have no PAN.
  if (rng.chance(0.3)) return "";
  // Five letters (the fourth P for a person, the fifth the surname's
  // initial), four digits, a check letter.
  const std::size_t space = name.rfind(' ');
  // The initial is taken after the last space, so "ravi k. sharma" gives 's', which becomes 'S'.
  char initial = space == std::string::npos ? 'X' : name[space + 1];
  if (initial >= 'a' && initial <= 'z') initial = static_cast<char>(initial - 'a' + 'A');
  // Anything still outside A-Z falls back to X, so a non-empty result always has ten characters.
  if (initial < 'A' || initial > 'Z') initial = 'X';
  return letters(rng, 3) + "P" + initial + digits(rng, 4) + letters(rng, 1);
}

std::string contact_for(Rng& rng, const std::string& name) {
  // 72 % get a mobile, 13 % an e-mail address and the remaining 15 % no contact.
  const double roll = rng.unit();
  if (roll < 0.72) return mobile(rng);
  if (roll < 0.85) {
    std::string mail;
    // Letters are kept and each space becomes one dot, so "Anil K. Mehta" gives "anil.k.mehta".
    for (char c : lower_ascii(name)) {
      if (c >= 'a' && c <= 'z') mail += c;
      if (c == ' ' && !mail.empty() && mail.back() != '.') mail += '.';
    }
    return mail + (rng.chance(0.6) ? "@gmail.com" : "@yahoo.co.in");
  }
  return "";
}

// ---- receipts -------------------------------------------------------------

struct Service {
  std::string description;
  double amount = 0;
};

double rounded(Rng& rng, int lo, int hi, int step) {
  // Works in whole steps: rounded(rng, 800, 5000, 100) is between(8, 50) * 100, from 800 to 5000
  // in hundreds.
  return static_cast<double>(rng.between(lo / step, hi / step) * step);
}

Service service_for(Rng& rng, const platform::Date& date) {
  // The financial year starts in April: 16 Dec 2026 gives fy 2026, and Feb 2027 also gives 2026.
  // The previous month wraps from January to December of the year before.
  const int fy = date.month >= 4 ? date.year : date.year - 1;
  const int prev_month = date.month == 1 ? 12 : date.month - 1;
  const int prev_month_year = date.month == 1 ? date.year - 1 : date.year;
  const std::string period =
      std::string(kMonths[prev_month - 1]) + " " + std::to_string(prev_month_year);
  // ITR work crowds June to September, audits September and October.
  const bool itr_season = date.month >= 6 && date.month <= 9;
  const double roll = rng.unit();
  Service s;
  // The thresholds are cumulative. In ITR season the ITR branch takes 45 % of rolls, leaving only
  // 0.45 to 0.50 for GST returns.
  if (roll < (itr_season ? 0.45 : 0.12)) {
    const bool business = rng.chance(0.3);
    static constexpr const char* kForms[] = {"ITR-1 filing", "ITR-2 filing", "ITR filing"};
    s.description = std::string(business ? "ITR-3 filing" : rng.pick(kForms)) + " AY " +
                    reports::financial_year_span(fy);
    s.amount = business ? rounded(rng, 3000, 15000, 500) : rounded(rng, 800, 5000, 100);
  } else if (roll < 0.50) {
    s.description =
        rng.chance(0.5) ? "GST return GSTR-3B — " + period : "GSTR-1 and GSTR-3B — " + period;
    s.amount = rounded(rng, 1000, 5000, 250);
  } else if (roll < 0.60) {
    // The quarter within the financial year: December gives (12-4)/3+1 = 3 and a TDS return for
    // Q2. In April to June, quarter 1 bills Q4 of the previous year.
    const int quarter = date.month >= 4 ? (date.month - 4) / 3 + 1 : 4;
    s.description = "TDS return Q" + std::to_string(quarter == 1 ? 4 : quarter - 1) + " FY " +
                    reports::financial_year_span(quarter == 1 ? fy - 1 : fy);
    s.amount = rounded(rng, 1500, 6000, 500);
  } else if (roll < 0.66) {
    s.description = "Tax audit u/s 44AB FY " + reports::financial_year_span(fy - 1);
    s.amount = rounded(rng, 15000, 75000, 1000);
  } else if (roll < 0.78) {
    s.description = "Bookkeeping — " + period;
    s.amount = rounded(rng, 2500, 12000, 500);
  } else if (roll < 0.83) {
    s.description = "Advance tax computation";
    s.amount = rounded(rng, 1000, 3000, 250);
  } else if (roll < 0.87) {
    s.description = rng.chance(0.6) ? "Reply to notice u/s 143(1)" : "Reply to notice u/s 148";
    s.amount = rounded(rng, 2500, 15000, 500);
  } else if (roll < 0.90) {
    s.description = "Company annual ROC filing FY " + reports::financial_year_span(fy - 1);
    s.amount = rounded(rng, 8000, 25000, 1000);
  } else if (roll < 0.93) {
    s.description = rng.chance(0.5) ? "GST registration" : "PAN application";
    s.amount = rounded(rng, 300, 5000, 100);
  } else {
    s.description = rng.chance(0.5) ? "Consultation" : "Capital gains computation";
    s.amount = rounded(rng, 500, 6000, 250);
  }
  // Some bills carry 18 % GST on the fee, so the paise are not always zero.
  if (rng.chance(0.08)) s.amount = std::round(s.amount * 118.0) / 100.0;
  // 2 % get random paise added, from 0.00 to 0.99.
  if (rng.chance(0.02)) s.amount += rng.below(100) / 100.0;
  return s;
}

// Relative number of receipts entered on a day: busier each year, ITR and
// audit peaks, quiet Sundays.
double day_weight(const platform::Date& d, long day_index_from_start) {
  // Indexed by month - 1: July's 2.2 is the ITR peak, and March's 1.5 the year end.
  static constexpr double kSeason[] = {0.9, 0.9, 1.5, 0.8, 0.9, 1.3, 2.2, 1.4, 1.6, 1.2, 0.9, 1.1};
  // Day 0 of days_from_civil is a Thursday, so adding 4 makes Sunday 0.
  const long weekday = (platform::days_from_civil(d) + 4) % 7;  // 0 = Sunday
  const double week = weekday == 0 ? 0.15 : 1.0;
  // A July Sunday 365 days in weighs 1.18 × 2.2 × 0.15 ≈ 0.39, against 2.6 for a July weekday.
  return (1.0 + 0.18 * static_cast<double>(day_index_from_start) / 365.0) * kSeason[d.month - 1] *
         week;
}

// Each receipt's day is drawn in proportion to its weight. A uniform target in [0, total) is found
// by lower_bound in the running sums: for weights 1 and 2 (sums 1 and 3), a target of 2.5 lands on
// the second day.
std::vector<Moment> receipt_moments(Rng& rng, int count, long first_day, long last_day) {
  std::vector<double> cumulative;
  double total = 0;
  for (long day = first_day; day <= last_day; ++day) {
    total += day_weight(platform::civil_from_days(day), day - first_day);
    cumulative.push_back(total);
  }
  std::vector<Moment> moments;
  moments.reserve(count);
  for (int i = 0; i < count; ++i) {
    const double target = rng.unit() * total;
    const long day = first_day + (std::lower_bound(cumulative.begin(), cumulative.end(), target) -
                                  cumulative.begin());
    // The clamp keeps the day within range should lower_bound ever return the end.
    moments.push_back(office_moment(rng, std::min(day, last_day)));
  }
  return moments;
}

struct ReceiptPlan {
  // The entry moment. It can fall after date, the receipt's own date.
  Moment entered;
  platform::Date date;
};

sqlite3* open_read_only(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // On failure db may still hold a handle, or be null if allocation failed. It is closed either
  // way before throwing.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error(path.string() + ": " + message);
  }
  return db;
}

std::int64_t count_of(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  std::int64_t n = 0;
  // A query that returns no row counts as 0.
  if (sqlite3_step(stmt) == SQLITE_ROW) n = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

// The file keeps the schema's own tables and indexes only: the indexes that
// the opening adds for speed are built by the build under test at its first
// opening, so a file seeded once serves every version of that set.
void drop_speed_indexes(store::Connection& conn) {
  std::vector<std::string> names;
  {
    // Indexes SQLite creates for keys and UNIQUE constraints have NULL sql, so only declared
    // indexes outside the three named ones are dropped.
    store::Statement s = conn.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND name NOT IN "
        "('idx_receipts_client', 'idx_receipts_date', 'idx_clients_name')");
    while (s.step()) names.push_back(s.text(0));
  }
  for (const std::string& name : names) conn.exec(("DROP INDEX \"" + name + "\"").c_str());
}

}  // namespace

const std::vector<SeedSize>& seed_sizes() {
  // A function-local static, so find_seed_size can return pointers into it that stay valid for the
  // program's run.
  static const std::vector<SeedSize> sizes = {
      {"1k", 1000, 200, 20, 50},
      {"10k", 10000, 1000, 80, 200},
      {"50k", 50000, 3000, 200, 500},
      // The receipts of 50k among ten thousand people: the directory and the
      // receipt form's suggestions at a large practice's size.
      {"10kp", 50000, 10000, 200, 500},
  };
  return sizes;
}

const SeedSize* find_seed_size(const std::string& name) {
  for (const SeedSize& s : seed_sizes()) {
    if (s.name == name) return &s;
  }
  // An unknown name gives nullptr.
  return nullptr;
}

platform::LocalTime seed_today() {
  // Built through at, so it carries the same +05:30 offset as every seeded entry time.
  return at({2026, 12, 16}, 11 * 3600, 0);
}

SeedCounts seed_database(const std::filesystem::path& path, const SeedSize& size,
                         std::uint64_t seed) {
  // Any old file and its rollback journal are removed, so nothing stale is replayed into the new
  // file.
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + "-journal");
  // The receipt count is mixed into the seed, so sizes with different receipt counts draw
  // different sequences.
  Rng rng(seed ^ static_cast<std::uint64_t>(size.receipts));

  const long first_day = platform::days_from_civil({2022, 4, 1});
  const platform::LocalTime today_time = seed_today();
  const long today = platform::days_from_civil({today_time.year, today_time.month, today_time.day});

  // The clock starts 30 days before the first receipt day. Each record below sets it again before
  // its save call.
  platform::FixedClock clock(local({first_day - 30, 10 * 3600, 0}));
  store::Connection conn = store::open_db(path);
  // Only the seeding connection skips the waits for the disk; the file it
  // leaves is an ordinary rollback-journal database like the program's.
  conn.exec("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;");

  // Organisations and places exist before the first receipt.
  std::vector<std::string> org_ids;
  {
    store::Transaction tx(conn);
    std::vector<std::string> used;
    // An exact duplicate name is skipped and drawn again, so org_ids ends with exactly size.orgs
    // entries.
    while (static_cast<int>(org_ids.size()) < size.orgs) {
      std::string name =
          std::string(rng.pick(kSurnames)) + " " + rng.pick(kOrgKinds) + rng.pick(kOrgForms);
      // Names are unique exactly, so another case of one is a second firm.
      if (rng.chance(0.03) && !used.empty()) name = upper_ascii(rng.pick(used));
      if (std::find(used.begin(), used.end(), name) != used.end()) continue;
      used.push_back(name);
      // Organisations date from 30 to 11 days before the first receipt day, and places from 10 to
      // 2 days before.
      clock.set(local(office_moment(rng, first_day - 30 + rng.below(20))));
      const std::string contact = rng.chance(0.8) ? mobile(rng) : "";
      const std::string notes = rng.chance(0.2) ? "GSTIN 27" + letters(rng, 5) + digits(rng, 4) +
                                                      letters(rng, 1) + "1Z" + digits(rng, 1)
                                                : "";
      org_ids.push_back(
          directory::save_org(conn, clock, directory::SaveOrg{std::nullopt, name, contact, notes}));
    }
    tx.commit();
  }

  struct PlaceRow {
    std::string id;
    std::optional<std::string> org_id;
  };
  std::vector<PlaceRow> places;
  {
    store::Transaction tx(conn);
    for (int i = 0; i < size.places; ++i) {
      std::optional<std::string> org;
      // 85 % of places belong to an organisation.
      if (rng.chance(0.85)) org = rng.pick(org_ids);
      clock.set(local(office_moment(rng, first_day - 10 + rng.below(9))));
      places.push_back({directory::save_place(conn, clock,
                                              directory::SavePlace{std::nullopt, rng.pick(kPlaces),
                                                                   org, rng.pick(kPlaceNotes)}),
                        org});
    }
    tx.commit();
  }

  // A fifth of the people are the practice's existing clients, entered
  // before the first receipt; the rest arrive over the five years.
  std::vector<Person> people;
  {
    std::vector<Moment> created;
    for (int i = 0; i < size.people; ++i) {
      // For 200 people, the first 40 come 5 to 1 days before the first receipt day. The rest are
      // spread up to 31 days before today.
      const long day = i < size.people / 5
                           ? first_day - 5 + rng.below(5)
                           : first_day + rng.below(static_cast<int>(today - first_day - 30));
      created.push_back(office_moment(rng, day));
    }
    // Sorting the moments before saving makes people's order match their creation time.
    std::sort(created.begin(), created.end());
    store::Transaction tx(conn);
    for (const Moment& when : created) {
      Person p;
      p.name = person_name(rng, people);
      p.contact = contact_for(rng, p.name);
      p.created = when;
      // Heavy tail: a few clients bring many receipts, many bring few.
      p.activity = std::min(1.0, 0.02 + std::pow(rng.unit(), 3.0));
      std::optional<std::string> org;
      std::optional<std::string> place;
      if (rng.chance(0.55)) org = rng.pick(org_ids);
      if (rng.chance(0.45)) {
        // Mostly a place of the person's own organisation, when it has one.
        const PlaceRow* chosen = &rng.pick(places);
        // Up to 12 redraws look for a place of the person's organisation. A person without an
        // organisation keeps the first draw.
        for (int tries = 0; org && tries < 12 && chosen->org_id != org; ++tries) {
          chosen = &rng.pick(places);
        }
        place = chosen->id;
      }
      clock.set(local(when));
      std::string pan = pan_for(rng, p.name);
      // Typed as it comes; saving trims and upper-cases it.
      if (!pan.empty() && rng.chance(0.1)) pan = " " + lower_ascii(pan) + " ";
      p.id = directory::save_client(conn, clock,
                                    directory::SaveClient{std::nullopt, p.name, p.contact, pan,
                                                          rng.pick(kPersonNotes), org, place});
      people.push_back(std::move(p));
    }
    tx.commit();
  }

  // Receipts in the order they were entered: most on their own date, some
  // entered a few days late, which is why numbers and dates do not always
  // run in step.
  std::vector<ReceiptPlan> plan;
  for (const Moment& m : receipt_moments(rng, size.receipts, first_day, today)) {
    ReceiptPlan r{m, platform::civil_from_days(m.day)};
    // 5 % are entered 1 to 12 days after their date, but never after today.
    if (rng.chance(0.05)) r.entered.day = std::min(today, m.day + rng.between(1, 12));
    // Entries on today end by 10:00, before the 11:00 clock of seed_today.
    if (r.entered.day == today) r.entered.second = std::min(r.entered.second, 10 * 3600);
    plan.push_back(r);
  }
  // The clock only moves forward across create_receipt calls, since receipts are created in entry
  // order.
  std::sort(plan.begin(), plan.end(),
            [](const ReceiptPlan& a, const ReceiptPlan& b) { return a.entered < b.entered; });

  std::vector<std::string> receipt_ids;
  receipt_ids.reserve(plan.size());
  std::size_t known = 0;  // people created before the receipt is entered
  for (const ReceiptPlan& r : plan) {
    while (known < people.size() && people[known].created < r.entered) ++known;
    // Only the first known people can be billed. The max keeps at least the first person as a
    // candidate.
    const std::size_t pool = std::max<std::size_t>(known, 1);
    const Person* person = &people[static_cast<std::size_t>(rng.below(static_cast<int>(pool)))];
    // Rejection sampling: a candidate stays with probability equal to its activity. After 40
    // redraws the last one is used.
    for (int tries = 0; tries < 40 && !rng.chance(person->activity); ++tries) {
      person = &people[static_cast<std::size_t>(rng.below(static_cast<int>(pool)))];
    }

    receipts::NewReceipt input;
    input.client_name = person->name;
    // Typed by hand now and then, in another case or with stray blanks;
    // otherwise filled in from the directory with the person's id.
    if (rng.chance(0.06)) input.client_name = lower_ascii(input.client_name);
    if (rng.chance(0.03)) input.client_name = upper_ascii(input.client_name);
    if (rng.chance(0.02)) input.client_name = " " + input.client_name + "  ";
    // 30 % carry no client id and are left to match by the typed name.
    if (rng.chance(0.7)) input.client_id = person->id;
    if (!person->contact.empty() && rng.chance(0.85)) input.client_contact = person->contact;
    const Service service = service_for(rng, r.date);
    input.service_description = service.description;
    input.amount = service.amount;
    const double mode = rng.unit();
    // UPI 45 %, Cash 30 %, Bank Transfer 25 %.
    input.payment_mode = mode < 0.45 ? "UPI" : mode < 0.75 ? "Cash" : "Bank Transfer";
    input.date = platform::format_date(r.date);
    // 10 % are left unpaid.
    input.paid = !rng.chance(0.10);
    clock.set(local(r.entered));
    receipt_ids.push_back(receipts::create_receipt(conn, clock, input).id);
  }

  // Three in a hundred voided: mistakes caught later.
  const std::size_t to_void = receipt_ids.size() * 3 / 100;
  // Picks random receipts and skips ids already cleared, so each void hits a different receipt.
  // 1000 receipts give 30.
  for (std::size_t done = 0; done < to_void;) {
    std::string& id =
        receipt_ids[static_cast<std::size_t>(rng.below(static_cast<int>(receipt_ids.size())))];
    if (id.empty()) continue;
    receipts::void_receipt(conn, id);
    id.clear();
    ++done;
  }

  // Settings are written after every receipt and before the indexes are dropped.
  store::write_setting(conn, "last_backup", "2026-11-28");
  store::write_setting(conn, "business_profile",
                       R"({"name":"Nalvern & Associates","tagline":"Chartered Accountants",)"
                       R"("address":"14 Station Road, Pune 411001","phone":"020 2612 4400",)"
                       R"("email":"office@nalvern.example","pan":"AAFFN1234K","gstin":"",)"
                       R"("signatureHeight":48})");
  store::write_setting(conn, "service_presets",
                       R"(["ITR filing","GST return GSTR-3B","TDS return","Tax audit u/s 44AB",)"
                       R"("Bookkeeping","Consultation"])");
  drop_speed_indexes(conn);
  // The returned counts come from the file, read through its own read-only connection.
  return count_records(path);
}

SeedCounts count_records(const std::filesystem::path& path) {
  sqlite3* db = open_read_only(path);
  SeedCounts c;
  // The handle is closed on both the normal path and any throw from count_of.
  try {
    c.receipts = count_of(db, "SELECT COUNT(*) FROM receipts");
    c.voided = count_of(db, "SELECT COUNT(*) FROM receipts WHERE status = 'void'");
    c.unpaid = count_of(db, "SELECT COUNT(*) FROM receipts WHERE paid = 0");
    c.people = count_of(db, "SELECT COUNT(*) FROM clients");
    c.orgs = count_of(db, "SELECT COUNT(*) FROM organizations");
    c.places = count_of(db, "SELECT COUNT(*) FROM places");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return c;
}

}  // namespace quorvi::bench

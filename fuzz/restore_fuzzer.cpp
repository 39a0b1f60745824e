// Arbitrary files restored over a good database. A file without the header
// is always "Not a valid backup file"; past it, the engine reads whatever the
// file holds and the checks refuse what the program could not use. Whatever
// the outcome, the data folder is left either with the old database byte for
// byte (on any error) or with a restored one that opens, lists and counts as
// answered, and never with a temporary file beside it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error.h"
#include "commands/dispatch.h"
#include "files/backup.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "store/database.h"

namespace {

using quorvi::fuzz::require;

std::vector<char> file_bytes(const std::filesystem::path& path) {
  std::vector<char> bytes;
  std::error_code ec;
  bytes.reserve(static_cast<std::size_t>(std::filesystem::file_size(path, ec)) * !ec);
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[16384];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(f);
  }
  return bytes;
}

void write_bytes(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr, "cannot write the fuzzer's own file", path.string());
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

struct Setup {
  quorvi::fuzz::Scratch scratch;
  quorvi::platform::App app{scratch.data(), quorvi::platform::system_clock()};
  std::filesystem::path db = scratch.data() / "receipts.db";
  std::vector<char> good;  // the database every restore starts from

  Setup() {
    quorvi::commands::CallBody body;
    body.object = {{"input",
                    {{"client_name", "Rede Zir"},
                     {"service_description", "ITR filing"},
                     {"amount", 1500},
                     {"payment_mode", "UPI"},
                     {"date", "2026-12-01"}}}};
    require(quorvi::commands::invoke_command(app, "create_receipt", body).ok,
            "setup receipt failed");
    good = file_bytes(db);
  }

  void back_to_good() {
    if (file_bytes(db) != good) write_bytes(db, good.data(), good.size());
  }

  // Anything in the data folder besides the database itself.
  std::string strays() const {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.data())) {
      if (entry.path().filename() != "receipts.db") names += entry.path().filename().string() + " ";
    }
    return names;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup s;
  s.back_to_good();
  const std::filesystem::path source = s.scratch.files() / "backup.db";
  write_bytes(source, data, size);
  static const std::uint8_t kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                           'o', 'r', 'm', 'a', 't', ' ', '3', 0};
  const bool has_header = size >= 16 && std::equal(kHeader, kHeader + 16, data);

  try {
    const std::int64_t count = quorvi::files::restore_database(s.app, source.string());
    require(has_header, "a file without the SQLite header was restored");
    require(count >= 0, "a negative receipt count");
    require(s.strays().empty(), "a restore left files beside the database", s.strays());
    quorvi::store::Connection conn = quorvi::store::open_app_db(s.app);
    quorvi::store::Statement select = conn.prepare("SELECT COUNT(*) FROM receipts");
    require(select.step() && select.integer(0) == count, "the restored count does not hold");
    // What was let in, the program can read.
    quorvi::commands::CallBody all;
    all.object = {{"query", quorvi::Json::object()}};
    const quorvi::commands::Reply listed =
        quorvi::commands::invoke_command(s.app, "list_receipts", all);
    require(listed.ok, "a restored ledger cannot be listed", listed.error);
  } catch (const quorvi::Error& e) {
    const std::string text = e.what();
    require(has_header || text == "Not a valid backup file", "header check decided wrongly", text);
    require(file_bytes(s.db) == s.good, "a failed restore changed the database", text);
    require(s.strays().empty(), "a failed restore left files beside the database", s.strays());
  }
  return 0;
}

#include "files/pdf_files.h"

#include <system_error>

#include "base/error.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "store/database.h"

namespace quorvi::files {

namespace {

constexpr std::string_view kPrintPrefix = "receipt-";
constexpr std::string_view kPrintSuffix = ".pdf";

std::string print_file_name(const std::string& stamp) {
  std::string name(kPrintPrefix);
  name += stamp;
  name += kPrintSuffix;
  return name;
}

// The CUPS client queues the file on the default printer and exits 0 once
// the job is accepted, as the desktop's print verb does. Its refusal never
// reaches the user (the file is opened instead); its words go to the
// program's standard error.
bool send_to_printer(const std::filesystem::path& file) {
  platform::ProcessEnd end;
  try {
    end = platform::run_process_keeping_errors("lp", {file.string()});
  } catch (const Error&) {
    return false;  // no spooler installed: the fallback opens the file
  }
  if (end.exit_code != 0) platform::report_to_standard_error("lp", file.string(), end);
  return end.exit_code == 0;
}

}  // namespace

void save_pdf_file(const std::filesystem::path& path, const platform::ProtectedFiles& keep,
                   std::span<const std::uint8_t> bytes) {
  platform::write_file_atomically(path, keep, bytes);
}

std::string print_pdf_file(const platform::App& app, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path folder = std::filesystem::absolute(app.app_data_dir()) / "prints";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw Error(ec.message());

  const std::filesystem::path file =
      folder / print_file_name(platform::file_stamp(app.clock().now()));
  // The print folder is the user's to change: a link in it is followed like
  // any other, but never onto the ledger.
  platform::write_file_atomically(file, store::ledger_files(app), bytes);

  if (send_to_printer(file)) return "printed";
  try {
    platform::open_with_default_app(file);
  } catch (const Error& e) {
    throw PrintNotOpened(file, e.what());
  }
  return "opened";
}

}  // namespace quorvi::files

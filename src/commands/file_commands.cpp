#include "commands/dispatch.h"
#include "files/backup.h"
#include "files/pdf_files.h"
#include "files/signature.h"
#include "files/workbook.h"
#include "platform/files.h"
#include "store/database.h"
#include "store/health.h"

namespace quorvi::commands {

namespace {

Json backup_db_command(const platform::App& app, const Args& args) {
  const std::string dest_dir = args.text("destDir");
  platform::check_file_name(dest_dir);
  return files::backup_database(app, dest_dir).string();
}

Json restore_db_command(const platform::App& app, const Args& args) {
  const std::string src_path = args.text("srcPath");
  platform::check_file_name(src_path);
  const std::int64_t receipts = files::restore_database(app, src_path);
  // The installed ledger was proved before it took the place of the old
  // one: whatever was said of the old one no longer holds.
  store::forget_ledger_health(store::ledger_file(app));
  return receipts;
}

// The start's check of the ledger, asked by the page once its first screen
// is drawn (so the start never waits for it). Answers the verdict: null when
// the ledger is healthy or not made yet, else kLedgerDamaged, which every
// later command then fails with; the call fails only when no check could be
// made (the engine's text), which leaves the screens as they are.
Json check_ledger_command(const platform::App& app, const Args&) {
  if (store::check_ledger(store::ledger_file(app)) == store::Health::kDamaged) {
    return store::kLedgerDamaged;
  }
  return nullptr;
}

Json export_xlsx_command(const platform::App& app, const Args& args) {
  const std::string path = args.text("path");
  platform::check_file_name(path);
  store::Connection conn = store::open_app_db(app);
  return files::write_export_workbook(conn, path, store::ledger_files(app));
}

Json save_pdf_command(const platform::App& app, const Args& args) {
  const std::string path = args.text("path");
  const std::vector<std::uint8_t> data = args.bytes("data");
  platform::check_file_name(path);
  files::save_pdf_file(path, store::ledger_files(app), data);
  return nullptr;
}

// One sentence a clerk can act on: what did not happen, where the file is,
// and why the desktop did not open it.
std::string print_not_opened_text(const files::PrintNotOpened& failure) {
  return "The receipt could not be printed or opened (" + std::string(failure.what()) +
         "); it is saved as " + failure.kept().string() + ".";
}

Json print_pdf_command(const platform::App& app, const Args& args) {
  const std::vector<std::uint8_t> data = args.bytes("data");
  try {
    return files::print_pdf_file(app, data);
  } catch (const files::PrintNotOpened& failure) {
    throw Error(print_not_opened_text(failure));
  }
}

Json process_signature_image_command(const platform::App&, const Args& args) {
  const std::string path = args.text("path");
  platform::check_file_name(path);
  return files::prepare_signature_image(path);
}

constexpr Command kCommands[] = {
    {"backup_db", backup_db_command},
    {"restore_db", restore_db_command},
    {"check_ledger", check_ledger_command},
    {"export_xlsx", export_xlsx_command},
    {"save_pdf", save_pdf_command},
    {"print_pdf", print_pdf_command},
    {"process_signature_image", process_signature_image_command},
};

}  // namespace

std::span<const Command> file_commands() {
  return kCommands;
}

}  // namespace quorvi::commands

#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.h"
#include "platform/app.h"
#include "platform/files.h"

namespace quorvi::files {

// A print that reached neither the printer nor an application: the file
// kept in the print folder and the opener's reason (the error's text), for
// the command to tell in one sentence.
class PrintNotOpened : public Error {
 public:
  PrintNotOpened(std::filesystem::path kept, const std::string& reason)
      : Error(reason), kept_(std::move(kept)) {}
  const std::filesystem::path& kept() const noexcept { return kept_; }

 private:
  std::filesystem::path kept_;
};

// Writes the receipt PDF to the path the user chose. The folder must exist;
// an existing file is replaced only once the new one is complete, and none
// of `keep` is ever written. Throws quorvi::Error with `keep`'s refusal or
// the file system's text.
void save_pdf_file(const std::filesystem::path& path, const platform::ProtectedFiles& keep,
                   std::span<const std::uint8_t> bytes);

// Keeps the PDF as prints/receipt-<stamp>.pdf in the data folder and hands it
// to the print spooler (`lp`). When the spooler cannot be started or refuses
// the job, the file is opened with the default application instead, so the
// user can print from there. Gives "printed" or "opened"; throws
// PrintNotOpened when the opener failed too, else quorvi::Error with the
// text of the data folder or the file write, or the refusal of a print file
// that leads to the ledger (store::ledger_files).
std::string print_pdf_file(const platform::App& app, std::span<const std::uint8_t> bytes);

}  // namespace quorvi::files

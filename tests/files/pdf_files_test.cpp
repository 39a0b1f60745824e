/*
 * Tests for the save_pdf and print_pdf commands. save_pdf writes the given bytes to a chosen path,
 * and these tests cover replacing a file, very long names, symbolic links, permissions, empty
 * data, a missing folder and out-of-range bytes. print_pdf keeps the bytes under the data folder's
 * prints folder, hands that file to lp, and falls back to opening it with gio or xdg-open. When
 * every step fails it answers one sentence built from the opener's complaint. StandInPath swaps
 * PATH for a folder of shell scripts that record their arguments and exit as told, so each test
 * decides which of these tools exist and how they end.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/command_fixture.h"

namespace quorvi::testing {

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that NUL, CR and bytes above 127 come back exactly as the command wrote
// them.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PDF-like payload with every byte value that matters at the edges.
const Json kPdfBytes = Json::array({37, 80, 68, 70, 0, 10, 13, 255, 128, 39});
// The explicit length of 10 is needed because the literal holds a NUL. Without it the string would
// end after "%PDF" and no longer match kPdfBytes byte for byte.
const std::string kPdfText("%PDF\0\n\r\xff\x80'", 10);

// Wraps the text in single quotes and turns each apostrophe into '\'' (close the quote, write an
// escaped quote, reopen it). For example, it's becomes 'it'\''s', which the shell reads back as
// one unchanged word.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// PATH narrowed to a folder of stand-in programs for the test's lifetime:
// each stand-in records its arguments, one per line, and exits with the
// status it was given.
class StandInPath {
 public:
  // PATH is narrowed to this one folder, so a program with no script here cannot be started at
  // all. That is how a test makes lp, gio or xdg-open absent.
  explicit StandInPath(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", folder_.c_str(), 1);
  }
  // Puts back the PATH saved at construction. Nested instances therefore unwind in reverse order,
  // each restoring what the outer one had set.
  ~StandInPath() { setenv("PATH", old_.c_str(), 1); }

  // `complaint` is written to the standard error, as a failing tool does.
  void add(const std::string& program, int exit_code, const std::string& complaint = "") {
    const fs::path script = folder_ / program;
    // The script writes each argument on its own line to program.args, overwriting the file, then
    // writes the complaint to standard error unchanged and exits with exit_code. The complaint is
    // passed through shell_quoted so that apostrophes and dollars in it reach the standard error
    // literally.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args_file(program).string()
                          << "'\nprintf '%s' " << shell_quoted(complaint) << " >&2\nexit "
                          << exit_code << "\n";
    // owner_all gives read, write and execute to the owner, which the shell needs in order to run
    // the script by name.
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path args_file(const std::string& program) const { return folder_ / (program + ".args"); }
  // The arguments the stand-in was started with, or "" when it never ran.
  std::string args_of(const std::string& program) const {
    return fs::exists(args_file(program)) ? read_text(args_file(program)) : "";
  }

 private:
  fs::path folder_;
  std::string old_;
};

class PdfFilesTest : public CommandTest {
 protected:
  fs::path print_file() const { return data_dir() / "prints" / "receipt-20261216-100000.pdf"; }
  // Built after the base fixture, so dir_ already exists. Every test of this class starts with an
  // empty tool folder on PATH.
  StandInPath path_{dir_.path() / "bin"};
};

TEST_F(PdfFilesTest, SavePdfWritesTheBytesAndReplacesAnEarlierFile) {
  const fs::path target = dir_.path() / "Receipt RCP-0001.pdf";
  // The old content of 5000 bytes is longer than the 10 new ones, so a file that was overwritten
  // without being truncated would fail the read below.
  std::ofstream(target) << std::string(5000, 'o');

  EXPECT_EQ(ok("save_pdf", {{"path", target.string()}, {"data", kPdfBytes}}), nullptr);

  EXPECT_EQ(read_text(target), kPdfText);
  // Two entries means no temporary or leftover file was left beside the PDF.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2)
      << "only the PDF and the stand-in folder";
}

TEST_F(PdfFilesTest, SavePdfTakesAnyNameTheFileSystemTakes) {
  for (const std::size_t length : {240u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path folder = dir_.path() / ("long-" + std::to_string(length));
    fs::create_directory(folder);
    // The length counts the ".pdf", so the 255 case asks for a name of exactly 255 bytes.
    const fs::path target = folder / (std::string(length - 4, 'R') + ".pdf");

    EXPECT_EQ(ok("save_pdf", {{"path", target.string()}, {"data", kPdfBytes}}), nullptr);

    EXPECT_EQ(read_text(target), kPdfText);
    // Each length gets a folder of its own, so a count of 1 shows nothing else was created next to
    // the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "nothing left beside it";
  }
}

TEST_F(PdfFilesTest, SavePdfThroughALinkWritesWhereTheLinkPoints) {
  const fs::path receipts = dir_.path() / "Receipts";
  fs::create_directory(receipts);
  const struct {
    const char* name;
    fs::path link_target;  // as the link holds it
    fs::path written;
  } cases[] = {
      {"relative link to a file", "kept.pdf", receipts / "kept.pdf"},
      {"absolute link to a file", receipts / "abs.pdf", receipts / "abs.pdf"},
      {"link to a file yet to be made", "new.pdf", receipts / "new.pdf"},
      {"link to a link", "hop.pdf", receipts / "end.pdf"},
  };
  std::ofstream(receipts / "kept.pdf") << "old";
  std::ofstream(receipts / "abs.pdf") << "old";
  fs::create_symlink("end.pdf", receipts / "hop.pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path link = receipts / "link.pdf";
    fs::remove(link);
    // A relative target is resolved against the link's folder. In the last case the chain
    // link.pdf, then hop.pdf, then end.pdf means the bytes must land in end.pdf.
    fs::create_symlink(c.link_target, link);

    EXPECT_EQ(ok("save_pdf", {{"path", link.string()}, {"data", kPdfBytes}}), nullptr);

    // The link must survive with the same target text, so the write has to go through it rather
    // than replace it.
    EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
    EXPECT_EQ(fs::read_symlink(link), c.link_target);
    EXPECT_EQ(read_text(c.written), kPdfText);
  }
}

TEST_F(PdfFilesTest, SavePdfOverAFileKeepsItsPermissions) {
  const fs::path target = dir_.path() / "shared.pdf";
  std::ofstream(target) << "old";
  for (const auto mode : {fs::perms(0640), fs::perms(0604), fs::perms(0666)}) {
    // The trace shows the mode in decimal, for example 0640 prints as 416.
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(target, mode);
    ok("save_pdf", {{"path", target.string()}, {"data", kPdfBytes}});
    EXPECT_EQ(fs::status(target).permissions(), mode);
    EXPECT_EQ(read_text(target), kPdfText);
  }
}

TEST_F(PdfFilesTest, SavePdfOfNoBytesWritesAnEmptyFile) {
  const fs::path target = dir_.path() / "empty.pdf";
  ok("save_pdf", {{"path", target.string()}, {"data", Json::array()}});
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

// The answer is the system's text for a missing path, and the folder is not created on the way.
TEST_F(PdfFilesTest, SavePdfIntoAMissingFolderFailsAndCreatesNothing) {
  const fs::path target = dir_.path() / "missing" / "r.pdf";
  EXPECT_EQ(error("save_pdf", {{"path", target.string()}, {"data", kPdfBytes}}),
            "No such file or directory");
  EXPECT_FALSE(fs::exists(target.parent_path()));
}

TEST_F(PdfFilesTest, BytesOutsideZeroTo255AreRefusedBeforeAnythingIsWritten) {
  const fs::path target = dir_.path() / "r.pdf";
  for (const Json& bad : {Json(256), Json(-1), Json(1.5), Json("a")}) {
    SCOPED_TRACE(bad.dump());
    const Json data = Json::array({37, bad});
    // rfind with a start of 0 only matches at position 0, so this is a prefix test. The part of
    // the message after the colon is left unchecked.
    EXPECT_EQ(error("save_pdf", {{"path", target.string()}, {"data", data}})
                  .rfind("invalid args `data` for command `save_pdf`: ", 0),
              0u);
    EXPECT_EQ(error("print_pdf", {{"data", data}})
                  .rfind("invalid args `data` for command `print_pdf`: ", 0),
              0u);
    EXPECT_FALSE(fs::exists(target));
    // Both commands are refused while their arguments are read, before print_pdf would have
    // created its folder.
    EXPECT_FALSE(fs::exists(data_dir())) << "not even the prints folder";
  }
}

TEST_F(PdfFilesTest, PrintHandsTheKeptFileToTheSpooler) {
  path_.add("lp", 0);
  path_.add("gio", 0);

  EXPECT_EQ(ok("print_pdf", {{"data", kPdfBytes}}), "printed");

  EXPECT_EQ(read_text(print_file()), kPdfText);
  // lp gets exactly one argument, the kept file's path.
  EXPECT_EQ(path_.args_of("lp"), print_file().string() + "\n");
  EXPECT_EQ(path_.args_of("gio"), "") << "nothing opened after a successful print";
}

TEST_F(PdfFilesTest, PrintFallsBackToOpeningTheFile) {
  const struct {
    const char* name;
    int lp_exit;  // -1: no lp installed
    const char* opener;
    std::string opener_args;
  } cases[] = {
      {"spooler refuses the job", 1, "gio", "open\n" + print_file().string() + "\n"},
      {"no spooler installed", -1, "gio", "open\n" + print_file().string() + "\n"},
      {"only xdg-open on the desktop", 1, "xdg-open", print_file().string() + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the folder drops the scripts and .args files of the previous case. The inner
    // StandInPath then rebuilds it and restores the fixture's PATH when it goes out of scope.
    fs::remove_all(dir_.path() / "bin");
    StandInPath path(dir_.path() / "bin");
    if (c.lp_exit >= 0) path.add("lp", c.lp_exit);
    path.add(c.opener, 0);

    EXPECT_EQ(ok("print_pdf", {{"data", kPdfBytes}}), "opened");
    EXPECT_EQ(path.args_of(c.opener), c.opener_args);
    EXPECT_EQ(read_text(print_file()), kPdfText);
  }
}

// The answer of a print that reached neither a printer nor an application.
std::string not_opened(const fs::path& kept, const std::string& reason) {
  // The file's path appears here once. The test at 491 relies on that single occurrence.
  return "The receipt could not be printed or opened (" + reason + "); it is saved as " +
         kept.string() + ".";
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search restarts one character after each match, so overlapping matches are counted too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(PdfFilesTest, PrintWithoutSpoolerOrOpenerSaysSoAndKeepsTheFile) {
  const std::string answer = error("print_pdf", {{"data", kPdfBytes}});
  EXPECT_EQ(answer,
            not_opened(print_file(),
                       "neither gio nor xdg-open could be started: No such file or directory"));
  EXPECT_EQ(read_text(print_file()), kPdfText);
}

// The opener's words become one clause: without its name, without the file
// (as a path or as a file:// address, quoted or not), once, and gio's
// verdict stands: xdg-open is asked only where gio is not installed.
TEST_F(PdfFilesTest, PrintWhoseOpenerFailsNamesTheFileOnceWithTheOpenersReason) {
  const std::string path = print_file().string();
  const std::string gio_says = "gio: file://" + path +
                               ": Failed to find default application for content type "
                               "\u2018application/pdf\u2019";
  const struct {
    const char* name;
    int gio_exit;  // -1: not installed
    std::string gio_complaint;
    int xdg_exit;  // -1: not installed
    std::string xdg_complaint;
    std::string reason;
    bool xdg_asked;
  } cases[] = {
      {"gio finds no application for PDF files", 2, gio_says + "\n", 0, "",
       "failed to find default application for content type \u2018application/pdf\u2019", false},
      {"gio fails without a word", 4, "", 0, "", "gio ended with exit code 4", false},
      {"gio says only the file", 2, "gio: " + path + ":\n", 0, "", "gio ended with exit code 2",
       false},
      {"gio not installed, xdg-open finds no method", -1, "", 3,
       "  xdg-open: no method available for opening '" + path + "'\n\n",
       "no method available for opening", true},
      {"a shell's line numbers before the words", -1, "", 3,
       "/usr/bin/xdg-open: 882: www-browser: not found\nmore\n", "not found", true},
      {"the path inside the sentence", -1, "", 4, "cannot open \u201C" + path + "\u201D here.",
       "cannot open here", true},
      {"gio not installed, xdg-open silent", -1, "", 4, "", "xdg-open ended with exit code 4",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path() / "bin");
    StandInPath stand_ins(dir_.path() / "bin");
    stand_ins.add("lp", 1);
    if (c.gio_exit >= 0) stand_ins.add("gio", c.gio_exit, c.gio_complaint);
    if (c.xdg_exit >= 0) stand_ins.add("xdg-open", c.xdg_exit, c.xdg_complaint);

    const std::string answer = error("print_pdf", {{"data", kPdfBytes}});

    EXPECT_EQ(answer, not_opened(print_file(), c.reason));
    EXPECT_EQ(occurrences(answer, print_file().filename().string()), 1u);
    EXPECT_EQ(stand_ins.args_of("xdg-open"), c.xdg_asked ? path + "\n" : "");
    EXPECT_EQ(read_text(print_file()), kPdfText);
  }
}

// gio writes the file as an address, its characters escaped: a data folder
// with a blank and an apostrophe in its name is taken out of the reason all
// the same.
TEST_F(PdfFilesTest, PrintFailureTakesTheFilesEscapedAddressOutOfTheReason) {
  path_.add("lp", 1);
  path_.add("gio", 2,
            "gio: file:///home/rede/Rede%27s%20data/com.nalvern.billing/prints/receipt.pdf: "
            "Operation not supported\n");
  // The address prefix is removed even when it is percent-escaped, and "Operation" becomes
  // "operation".
  EXPECT_EQ(error("print_pdf", {{"data", kPdfBytes}}),
            not_opened(print_file(), "operation not supported"));
}

// An opener's fallback can write pages of another program's output (a
// browser's shell script and its sandbox): the reason is the first line
// that says anything, cut to a clause, and every word of it goes to the
// program's standard error.
TEST_F(PdfFilesTest, PrintFailureAnswersOneClauseAndKeepsTheRestForTheStandardError) {
  // Only the first line counts. The script path, the line number 9 and the trailing colon are
  // stripped, which leaves "[: Illegal number".
  const std::string browser_output =
      "/usr/bin/x-www-browser: 9: [: Illegal number: \n"
      "[1217/101500.123:ERROR:zygote_host_impl_linux.cc(100)] Running as root without "
      "--no-sandbox is not supported.\n"
      "[1217/101500.124:FATAL:sandbox_linux.cc(200)] Check failed.\n"
      "#0 0x55d0c0ffee00 base::debug::CollectStackTrace()\n"
      "Task trace:\n"
      "#0 0x55d0c0ffee03 content::ZygoteHostImpl::Init()\n";
  std::string long_line;
  // The rupee sign is 3 bytes in UTF-8, so each pair is 2 characters and 4 bytes. The expected
  // reason keeps the first 200 bytes, which is 100 characters, then an ellipsis, so no character
  // is split.
  for (int i = 0; i < 150; ++i) long_line += "\u20B9x";  // 300 characters, 600 bytes
  const struct {
    const char* name;
    std::string complaint;
    std::string reason;
  } cases[] = {
      {"eight lines of a browser", browser_output, "[: Illegal number"},
      {"blank lines and carriage returns first", "\r\n \n\tgio: No viewer \r\nsecond line\n",
       "no viewer"},
      {"a line too long for a clause", long_line + "\nrest",
       long_line.substr(0, 50 * 4) + "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path() / "bin");
    StandInPath stand_ins(dir_.path() / "bin");
    // lp fails with a complaint of its own. The check at 549 wants it on standard error as well.
    stand_ins.add("lp", 1, "lp: Error - No default destination.\n");
    stand_ins.add("xdg-open", 3, c.complaint);

    ::testing::internal::CaptureStderr();
    const std::string answer = error("print_pdf", {{"data", kPdfBytes}});
    const std::string standard_error = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(answer, not_opened(print_file(), c.reason));
    // The answer stays on one line even when the complaint runs over many lines.
    EXPECT_EQ(answer.find('\n'), std::string::npos);
    EXPECT_NE(standard_error.find(c.complaint), std::string::npos) << standard_error;
    EXPECT_NE(standard_error.find("lp: Error - No default destination.\n"), std::string::npos)
        << "the spooler's refusal is kept there too";
  }
}

TEST_F(PdfFilesTest, PrintPassesAPathWithQuotesAndDollarsAsOneArgument) {
  path_.add("lp", 0);
  // The folder name holds an apostrophe, a dollar variable and backticks. Any shell that read the
  // path would change it.
  const fs::path data = dir_.path() / "Rede's $HOME `x` folder";
  // A second App with this data folder and the fixture's clock, called directly through
  // invoke_command instead of through the fixture's helpers.
  const platform::App app(data, clock_);

  const commands::Reply reply =
      commands::invoke_command(app, "print_pdf", commands::CallBody{{{"data", kPdfBytes}}, false});

  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, "printed");
  // lp gets the path byte for byte as a single argument, with nothing expanded or split.
  EXPECT_EQ(path_.args_of("lp"), (data / "prints" / "receipt-20261216-100000.pdf").string() + "\n");
}

TEST_F(PdfFilesTest, LaterPrintsReuseTheFolderAndKeepEveryFile) {
  path_.add("lp", 0);
  ok("print_pdf", {{"data", kPdfBytes}});
  // One second later, the second print takes a new timestamped name rather than replacing the
  // first.
  clock_.set(local_time(2026, 12, 16, 10, 0, 1));
  ok("print_pdf", {{"data", Json::array()}});

  EXPECT_EQ(read_text(print_file()), kPdfText);
  // The first file keeps its 10 bytes, and the later empty print gets its own file of size 0.
  EXPECT_EQ(fs::file_size(data_dir() / "prints" / "receipt-20261216-100001.pdf"), 0u);
}

}  // namespace

}  // namespace quorvi::testing

// The test tool is the way other checks (browser tests, crash tests) reach the
// core, so its interface is tested as a program.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

// What one run of the tool left behind: its exit code and everything it wrote to standard output
// and standard error.
struct ToolRun {
  int exit_code;
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Wraps text in single quotes for the shell, with each inner single quote becoming '\'' (close,
// escaped quote, reopen): it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class InvokeToolTest : public ::testing::Test {
 protected:
  // Runs the tool through the shell with stdin, stdout and stderr redirected to files in the
  // temporary folder, and XDG_DATA_HOME pointing at its xdg subfolder so the tool's data lands
  // there. args is pasted in unquoted, so callers quote whatever the shell must not split;
  // std::system waits, so the output files are complete when read.
  ToolRun run(const std::string& args, const std::string& stdin_text = "") {
    const auto in = dir_.path() / "in", out = dir_.path() / "out", err = dir_.path() / "err";
    // The temporary stream is flushed and closed at the end of this statement, before the tool
    // starts.
    std::ofstream(in) << stdin_text;
    const std::string cmd = "XDG_DATA_HOME=" + quote((dir_.path() / "xdg").string()) + " " +
                            QUORVI_INVOKE_PATH + " " + args + " <" + in.string() + " >" +
                            out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), slurp(out), slurp(err)};
  }
  TempDir dir_;
};

TEST_F(InvokeToolTest, OneShotCreatesTheDataFolderAndTheFirstReceipt) {
  // One-shot mode takes the command name and its JSON arguments as two shell words.
  const ToolRun r = run("create_receipt " + quote(Json{{"input", receipt_input()}}.dump()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Json receipt = Json::parse(r.out);
  EXPECT_EQ(receipt["receipt_number"], "RCP-0001");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "xdg" / "com.nalvern.billing" / "receipts.db"));
}

TEST_F(InvokeToolTest, OneShotErrorsGoToStandardErrorWithExitCodeOne) {
  const ToolRun missing = run("void_receipt '{}'");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "invalid args `id` for command `void_receipt`: command void_receipt missing required "
            "key id\n");
  // Command names are matched exactly: Get_Setting is unknown, though get_setting is answered in
  // the stdio tests.
  const ToolRun unknown = run("Get_Setting '{}'");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.err, "Command Get_Setting not found\n");
}

TEST_F(InvokeToolTest, OneShotInputTheReaderCannotTakeIsAnErrorAnswer) {
  const struct {
    const char* what;
    std::string args;
  } cases[] = {
      {"number beyond a double", R"({"input":{"amount":1e309}})"},
      {"not JSON", "{input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each bad input must give exit code 1, nothing on standard output and some message on
    // standard error.
    const ToolRun r = run("create_receipt " + quote(c.args));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    // The word "terminate" in the error output would mean an exception escaped and the runtime
    // aborted; the tool must report the error itself.
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
  }
}

TEST_F(InvokeToolTest, StdioAnswersAFailingLineAndGoesOnReading) {
  const std::string lines = R"({"cmd":"create_receipt","args":{"input":{"amount":1e309}}})"
                            "\n" +
                            Json{{"cmd", "get_setting"}, {"args", {{"key", "k"}}}}.dump() + "\n";
  // In stdio mode a failing line still gets one answer line, and the run ends with code 0 at end
  // of input.
  const ToolRun r = run("--stdio", lines);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream out(r.out);
  std::vector<Json> answers;
  // getline splits the output on newlines, so the count checks that there is exactly one line per
  // request.
  for (std::string line; std::getline(out, line);) answers.push_back(Json::parse(line));
  ASSERT_EQ(answers.size(), 2u) << r.out;
  EXPECT_TRUE(answers[0].contains("error")) << answers[0].dump();
  EXPECT_EQ(answers[1], (Json{{"ok", nullptr}}));
}

// Arguments nested far deeper than any command reads are refused whole: a
// copy or a write of such a value would recurse until the stack is gone.
TEST_F(InvokeToolTest, DeeplyNestedArgumentsAreRefusedAndTheToolGoesOn) {
  // 100000 levels of brackets, far past the 64-level limit the answer names.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The deep value sits inside an otherwise well-formed request line; the second line checks that
  // the tool still answers after refusing it.
  const ToolRun r =
      run("--stdio", R"({"cmd":"get_setting","args":{"key":)" + deep + "}}\n" +
                         Json{{"cmd", "get_setting"}, {"args", {{"key", "k"}}}}.dump() + "\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream out(r.out);
  std::vector<Json> answers;
  for (std::string line; std::getline(out, line);) answers.push_back(Json::parse(line));
  ASSERT_EQ(answers.size(), 2u) << r.out;
  EXPECT_EQ(answers[0], (Json{{"error", "request is nested deeper than 64 levels"}}));
  EXPECT_EQ(answers[1], (Json{{"ok", nullptr}}));

  // One argument of a command line holds at most 128 KiB.
  const std::string args = (dir_.path() / "deep-args").string();
  // 60000 levels of brackets make a value of about 120000 bytes, under the per-argument size
  // stated above, so the depth check and not the shell refuses it.
  std::ofstream(args) << R"({"key":)" << std::string(60000, '[') << std::string(60000, ']') << "}";
  // $(cat ...) inside double quotes passes the file's contents as one argument without word
  // splitting.
  const ToolRun one = run("get_setting \"$(cat " + quote(args) + ")\"");
  EXPECT_EQ(one.exit_code, 1);
  EXPECT_EQ(one.err, "arguments are nested deeper than 64 levels\n");
}

TEST_F(InvokeToolTest, StdioAnswersEveryLineInOrder) {
  // Five lines of five kinds: a success, a command error, a read of the value set on the first
  // line, a line that is not JSON, and a request with no args.
  const std::string lines =
      Json{{"cmd", "set_setting"}, {"args", {{"key", "k"}, {"value", "v"}}}}.dump() + "\n" +
      Json{{"cmd", "void_receipt"}, {"args", {{"id", "nope"}}}}.dump() + "\n" +
      Json{{"cmd", "get_setting"}, {"args", {{"key", "k"}}}}.dump() + "\n" + "not json\n" +
      Json{{"cmd", "nope"}}.dump() + "\n";
  const ToolRun r = run("--stdio", lines);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream out(r.out);
  std::vector<Json> answers;
  for (std::string line; std::getline(out, line);) answers.push_back(Json::parse(line));
  ASSERT_EQ(answers.size(), 5u) << r.out;
  EXPECT_EQ(answers[0], (Json{{"ok", nullptr}}));
  EXPECT_EQ(answers[1], (Json{{"error", "Receipt not found"}}));
  // The value set on the first line is seen by the third, so one process keeps its state from line
  // to line.
  EXPECT_EQ(answers[2], (Json{{"ok", "v"}}));
  EXPECT_TRUE(answers[3].contains("error"));
  EXPECT_EQ(answers[4], (Json{{"error", "Command nope not found"}}));
}

}  // namespace
}  // namespace quorvi::testing

// The benchmark's seeding tool writes tens of megabytes wherever its first
// argument points, so a word meant as an option must never be taken for
// that folder.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SeedTool, HelpAndUnknownOptionsPrintTheUsageAndWriteNothing) {
  const struct {
    const char* args;
    int exit_code;
    bool usage_on_stdout;  // else on the standard error
  } cases[] = {
      {"--help", 0, true},         {"-h", 0, true},
      {"out --help", 0, true},     {"out 1k -h", 0, true},
      {"--bogus", 2, false},       {"-x out", 2, false},
      {"out --verbose", 2, false}, {"out 1k --forse", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    const fs::path out = dir.path() / "stdout";
    const fs::path err = dir.path() / "stderr";
    const std::string cmd = "cd '" + work.string() + "' && " + QUORVI_SEED_PATH + " " + c.args +
                            " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    const std::string usage_text = slurp(c.usage_on_stdout ? out : err);
    EXPECT_NE(usage_text.find("usage: quorvi-seed DIR [--force]"), std::string::npos) << usage_text;
    EXPECT_EQ(slurp(c.usage_on_stdout ? err : out), "");
    EXPECT_TRUE(fs::is_empty(work)) << "something was written";
  }
}

}  // namespace
}  // namespace quorvi::testing

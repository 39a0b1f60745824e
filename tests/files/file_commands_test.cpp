/*
 * Checks that the file commands refuse a missing, misnamed or mistyped argument with the exact
 * invalid-argument text, and that doing so creates no data folder. Each case pairs a command and
 * its JSON arguments with the expected text, and one loop runs them all.
 */
#include "support/command_fixture.h"

namespace quorvi::testing {

namespace {

// Every file command reads its arguments before it touches anything: a
// missing or mistyped argument answers the invalid-argument text and leaves
// no data folder behind, whatever the command would have done.
TEST_F(CommandTest, FileCommandsRefuseBadArgumentsBeforeTouchingAnything) {
  // Keys are matched case-sensitively: "destdir" counts as a missing destDir. For save_pdf, path
  // is reported before data when both are wrong.
  const struct {
    const char* command;
    Json args;
    std::string text;
  } cases[] = {
      {"backup_db", Json::object(),
       "invalid args `destDir` for command `backup_db`: command backup_db missing required key "
       "destDir"},
      {"backup_db",
       {{"destdir", "/tmp"}},
       "invalid args `destDir` for command `backup_db`: command backup_db missing required key "
       "destDir"},
      {"restore_db",
       {{"srcPath", 7}},
       "invalid args `srcPath` for command `restore_db`: invalid type: integer `7`, expected a "
       "string"},
      {"export_xlsx",
       {{"path", nullptr}},
       "invalid args `path` for command `export_xlsx`: invalid type: null, expected a string"},
      {"save_pdf",
       {{"data", Json::array()}},
       "invalid args `path` for command `save_pdf`: command save_pdf missing required key path"},
      {"save_pdf",
       {{"path", "/tmp/x.pdf"}, {"data", "JVBERi0="}},
       "invalid args `data` for command `save_pdf`: invalid type: string \"JVBERi0=\", expected a "
       "sequence"},
      {"print_pdf",
       {{"data", {1, 256}}},
       "invalid args `data` for command `print_pdf`: invalid value: integer `256`, expected u8"},
      {"process_signature_image",
       {{"path", true}},
       "invalid args `path` for command `process_signature_image`: invalid type: boolean `true`, "
       "expected a string"},
  };
  for (const auto& c : cases) {
    // Several cases share a command, so the trace names the command and its dumped arguments.
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    EXPECT_EQ(error(c.command, c.args), c.text);
    // This is checked after every case, so a failure points at the case that made the folder.
    EXPECT_FALSE(std::filesystem::exists(data_dir()));
  }
}

}  // namespace

}  // namespace quorvi::testing

#pragma once

// What the shell and its page extension (a library loaded into the web
// process) say to each other. An update replaces the executable only, so the
// extension beside it may be an older build's: it is used while its token is
// the shell's. Change the token with the messages or the bridge's receive().
namespace quorvi::shell::page_extension {

// Extension -> shell, once per page: the extension's token as a string.
inline constexpr const char* kHelloMessage = "quorvi.hello";
// Shell -> extension: a big answer's text, ended by a NUL, in a sealed memfd
// (the one fd of the message), its ticket as "(t)". The extension parses it
// and replies once the envelope has reached the bridge's receive(); no reply
// (an error) means it did not.
inline constexpr const char* kAnswerMessage = "quorvi.answer";

inline constexpr const char* kToken = "quorvi answers 2";

}  // namespace quorvi::shell::page_extension

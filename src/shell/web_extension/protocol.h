#pragma once

// What the shell and its page extension (a library loaded into the web
// process) say to each other. Both are built from this header; an extension
// left over from another build answers to another token and is not used.
namespace quorvi::shell::page_extension {

// Extension -> shell, once per page: the extension's token as a string.
inline constexpr const char* kHelloMessage = "quorvi.hello";
// Shell -> extension: a big answer's text in a sealed memfd (the one fd of
// the message), its ticket as "(t)". The extension replies once the text has
// reached the bridge; no reply (an error) means it did not.
inline constexpr const char* kAnswerMessage = "quorvi.answer";

inline constexpr const char* kToken = QUORVI_PAGE_EXTENSION_TOKEN;

}  // namespace quorvi::shell::page_extension

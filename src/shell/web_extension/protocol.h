#pragma once

#include <cstddef>

// What the shell says to its page extension (a library loaded into the web
// process). The executable carries the extension and writes it out as its
// window opens (page_extension.h), so the two always come from one build.
namespace quorvi::shell::web_extension {

// Shell -> extension, one per answer: the envelope's JSON text, ended by a
// NUL, in a sealed memfd (the one fd of the message); the page's number of
// the call as "(t)". The extension hands the parsed envelope to the bridge's
// receive(id, answer).
inline constexpr const char* kAnswerMessage = "quorvi.answer";

// Extension -> page: on each new document of the main frame, before any
// script of the page, the global of this name holds kAnswerMessage. The
// bridge script (bridge_script.h) takes it as the sign that answers come
// through the extension, and removes it.
inline constexpr const char* kAnnouncement = "__QUORVI_PAGE_EXTENSION__";

// From this size of an answer's text on, the memory it held is worth giving
// back at once, in the program and in the page.
inline constexpr std::size_t kBigAnswer = 256 * 1024;

}  // namespace quorvi::shell::web_extension

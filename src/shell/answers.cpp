#include "shell/answers.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "base/json_writer.h"
#include "shell/web_extension/protocol.h"

namespace quorvi::shell {

namespace {

// A sealed memfd holding `text` and a NUL after it (the page extension's
// parser reads a C string), or -1.
int sealed_memfd(const std::string& text) {
  const int fd = memfd_create("quorvi-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  // c_str() has the NUL right after the text.
  const char* bytes = text.c_str();
  const std::size_t size = text.size() + 1;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

Call::Call(std::string name, long long id, WebKitWebView* view, WebKitScriptMessageReply* reply,
           JSCContext* js, Shell& shell, std::string window_label)
    : name_(std::move(name)),
      id_(id),
      view_(view != nullptr ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr),
      reply_(webkit_script_message_reply_ref(reply)),
      js_(JSC_CONTEXT(g_object_ref(js))),
      shell_(shell),
      window_label_(std::move(window_label)) {}

Call::~Call() {
  if (reply_ != nullptr) fail("Command " + name_ + " ended without an answer");
  if (view_ != nullptr) g_object_unref(view_);
  g_object_unref(js_);
}

bool Call::send_by_extension(const std::string& text) {
  const int fd = sealed_memfd(text);
  if (fd < 0) {
    g_warning(
        "the answer to %s could not be written for the page extension (%s): it goes on "
        "the message's reply",
        name_.c_str(), g_strerror(errno));
    return false;
  }
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // owns fd now
  // Messages reach the page in the order they are sent, so answers arrive
  // in the order the calls were answered.
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      web_extension::kAnswerMessage, g_variant_new("(t)", static_cast<guint64>(id_)), fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(view_, message, nullptr, nullptr, nullptr);
  return true;
}

void Call::reply_with(JSCValue* value) {
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

void Call::send(std::string text) {
  if (reply_ == nullptr) return;  // answered already
  // A JS string with a single character outside ASCII is stored as UTF-16:
  // twice the size of the answer and slower to parse. Escaped, the page
  // decodes the very same values.
  escape_non_ascii_json(text);
  if (view_ != nullptr && send_by_extension(text)) {
    reply_with(jsc_value_new_null(js_));
  } else {
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    reply_with(jsc_value_new_string_from_bytes(js_, bytes));
    g_bytes_unref(bytes);
  }
  const bool big = text.size() >= web_extension::kBigAnswer;
  std::string().swap(text);
  // The allocator would keep the memory of a freed answer of years of
  // receipts for the next one; it goes back to the system, and the next
  // answer asks anew.
  if (big) malloc_trim(0);
}

void Call::ok(const Json& value) {
  answer(commands::Reply::of(value));
}

void Call::ok_text(std::string value_text) {
  answer(commands::Reply::written(std::move(value_text)));
}

void Call::fail(const std::string& text) {
  answer(commands::Reply::failure(text));
}

void Call::answer(commands::Reply reply) {
  send(commands::reply_envelope(std::move(reply)));
}

}  // namespace quorvi::shell

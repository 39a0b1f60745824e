// The page's half of the road of every answer: the shell writes an answer's
// text into a sealed memfd; here the engine parses it straight into a value
// of the page's own world, without crossing WebKit's message serialisation
// and without a JS string of the whole text (the engine's API would copy it
// twice before the page's JSON.parse read it).
#include <JavaScriptCore/JavaScript.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include "shell/web_extension/protocol.h"

namespace {

namespace protocol = quorvi::shell::web_extension;

// A writer that could still change or shrink the memory would make the
// mapping a moving target (or a SIGBUS), so only a fully sealed one is read.
constexpr int kRequiredSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// The text of a sealed memfd, mapped for as long as this lives.
class SealedText {
 public:
  explicit SealedText(int fd) {
    const int seals = fcntl(fd, F_GET_SEALS);
    struct stat info {};
    if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals || fstat(fd, &info) != 0 ||
        info.st_size <= 0) {
      return;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) return;
    address_ = address;
    size_ = size;
  }
  ~SealedText() {
    if (address_ != nullptr) munmap(address_, size_);
  }
  SealedText(const SealedText&) = delete;
  SealedText& operator=(const SealedText&) = delete;

  // The text as a C string, which the parser reads (the shell ends it with
  // a NUL), or null.
  const char* c_str() const {
    const auto* text = static_cast<const char*>(address_);
    return text != nullptr && text[size_ - 1] == '\0' ? text : nullptr;
  }
  std::size_t size() const { return size_; }

 private:
  void* address_ = nullptr;
  std::size_t size_ = 0;
};

// The main frame's main world, where the bridge lives, kept on its page from
// each new document on. The engine's own context of it is for the hint below.
struct MainWorld {
  JSCContext* js;
  JSGlobalContextRef global;
  guint later = 0;  // the hint once the page has taken the answer in
};

constexpr const char* kMainWorld = "quorvi-main-world";

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  JSGlobalContextRef global = webkit_frame_get_javascript_global_context(frame);
#pragma GCC diagnostic pop
  auto* world = new MainWorld{webkit_frame_get_js_context(frame), JSGlobalContextRetain(global)};
  // The bridge script, which runs next, reads this to take its answers
  // from here rather than on each message's reply.
  JSCValue* announcement = jsc_value_new_string(world->js, protocol::kAnswerMessage);
  jsc_context_set_value(world->js, protocol::kAnnouncement, announcement);
  g_object_unref(announcement);
  g_object_set_data_full(G_OBJECT(page), kMainWorld, world, [](gpointer data) {
    auto* w = static_cast<MainWorld*>(data);
    if (w->later != 0) g_source_remove(w->later);
    g_object_unref(w->js);
    JSGlobalContextRelease(w->global);
    delete w;
  });
}

// A new big answer mostly replaces the last one, and values made here leave
// the collector slow to see the garbage: the hint lets the web process give
// the dead lists back once the page has shown the new answer.
constexpr guint kHintLaterMs = 1000;

void hint_garbage(MainWorld& world) {
  if (world.later != 0) return;
  world.later = g_timeout_add(
      kHintLaterMs,
      [](gpointer data) {
        auto* w = static_cast<MainWorld*>(data);
        w->later = 0;
        JSGarbageCollect(w->global);
        return G_SOURCE_REMOVE;
      },
      &world);
}

// Hands the parsed envelope to the bridge's receive(id, answer). False when
// the page has no bridge (yet), the text does not parse or receive() threw.
bool deliver(WebKitWebPage* page, guint64 id, const char* text, bool big) {
  auto* world = static_cast<MainWorld*>(g_object_get_data(G_OBJECT(page), kMainWorld));
  if (world == nullptr) return false;
  JSCContext* js = world->js;
  if (big) hint_garbage(*world);
  bool delivered = false;
  JSCValue* bridge = jsc_context_get_value(js, "__QUORVI_BRIDGE__");
  if (jsc_value_is_object(bridge) && jsc_value_object_has_property(bridge, "receive")) {
    jsc_context_clear_exception(js);
    // The text is ASCII (the shell escapes the rest), so the engine reads it
    // as 8-bit text.
    JSCValue* envelope = jsc_value_new_from_json(js, text);
    if (envelope != nullptr && jsc_context_get_exception(js) == nullptr &&
        jsc_value_is_object(envelope)) {
      JSCValue* result =
          jsc_value_object_invoke_method(bridge, "receive", G_TYPE_DOUBLE, static_cast<double>(id),
                                         JSC_TYPE_VALUE, envelope, G_TYPE_NONE);
      delivered = jsc_context_get_exception(js) == nullptr;
      if (result != nullptr) g_object_unref(result);
    }
    jsc_context_clear_exception(js);
    if (envelope != nullptr) g_object_unref(envelope);
  }
  g_object_unref(bridge);
  return delivered;
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), protocol::kAnswerMessage) != 0) {
    return FALSE;
  }
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(t)")) ||
      fds == nullptr || g_unix_fd_list_get_length(fds) != 1) {
    g_warning("an answer came without its text");
    return TRUE;
  }
  guint64 id = 0;
  g_variant_get(parameters, "(t)", &id);
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return TRUE;
  const SealedText text(fd);
  close(fd);
  if (text.c_str() == nullptr ||
      !deliver(page, id, text.c_str(), text.size() > protocol::kBigAnswer)) {
    g_warning("the answer to call %" G_GUINT64_FORMAT " did not reach the page", id);
  }
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}

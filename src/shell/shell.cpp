#include "shell/shell.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <iostream>
#include <stdexcept>

#include "base/error.h"
#include "base/json_writer.h"
#include "config/app_config.h"
#include "config/grant.h"
#include "shell/services/services.h"
#include "shell/web_extension/protocol.h"
#include "shell/window.h"
#include "platform/uuid.h"
#include <cstdlib>

namespace quorvi::shell {

namespace {

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Made from bytes of known length, the string skips the engine's slow
// conversion of a C string (a 21 MB answer: 15 ms instead of 100 ms).
void reply_with_text(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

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

// --- AnswerQueue -----------------------------------------------------------

// Replies leave in the order the calls were answered, as they did when every
// reply went out at once (the page may rely on it: a list asked again shows
// the last answer). A big answer on its way through the page extension holds
// back the replies after it until the extension has taken its text; it is
// then answered with its ticket, or with the text itself if the extension
// did not take it.
class AnswerQueue : public std::enable_shared_from_this<AnswerQueue> {
 public:
  // Takes the reply's reference. With a view, the text goes by the page
  // extension when it can.
  void answer(WebKitScriptMessageReply* reply, JSCContext* js, std::string text,
              WebKitWebView* view);

 private:
  enum class State { kSending, kTicket, kText };
  struct Entry {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::string text;
    guint64 ticket = 0;
    State state = State::kText;
  };
  struct Sending {
    std::weak_ptr<AnswerQueue> queue;
    Entry* entry;
  };

  static void on_sent(GObject* view, GAsyncResult* result, gpointer data);
  void send_shared(Entry& entry, WebKitWebView* view);
  void flush();

  std::deque<std::unique_ptr<Entry>> entries_;
  guint64 next_ticket_ = 1;
};

void AnswerQueue::answer(WebKitScriptMessageReply* reply, JSCContext* js, std::string text,
                         WebKitWebView* view) {
  auto entry = std::make_unique<Entry>(
      Entry{reply, JSC_CONTEXT(g_object_ref(js)), std::move(text), 0, State::kText});
  if (view != nullptr) send_shared(*entry, view);
  entries_.push_back(std::move(entry));
  flush();
}

void AnswerQueue::send_shared(Entry& entry, WebKitWebView* view) {
  const int fd = sealed_memfd(entry.text);
  if (fd < 0) return;
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // owns fd now
  entry.ticket = next_ticket_++;
  entry.state = State::kSending;
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      page_extension::kAnswerMessage, g_variant_new("(t)", entry.ticket), fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(view, message, nullptr, on_sent,
                                       new Sending{weak_from_this(), &entry});
}

void AnswerQueue::on_sent(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  GError* error = nullptr;
  WebKitUserMessage* taken =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (taken != nullptr) g_object_unref(taken);
  // A shell that has gone took its entries with it.
  const std::shared_ptr<AnswerQueue> queue = sending->queue.lock();
  if (!queue) {
    if (error != nullptr) g_error_free(error);
    return;
  }
  Entry& entry = *sending->entry;
  if (taken != nullptr) {
    entry.state = State::kTicket;
    std::string().swap(entry.text);
  } else {
    g_message("a big answer went by the script reply: %s", error->message);
    g_error_free(error);
    entry.state = State::kText;
  }
  queue->flush();
}

void AnswerQueue::flush() {
  bool big = false;
  while (!entries_.empty() && entries_.front()->state != State::kSending) {
    const std::unique_ptr<Entry> entry = std::move(entries_.front());
    entries_.pop_front();
    big = big || entry->state == State::kTicket || entry->text.size() >= kSharedAnswerMin;
    if (entry->state == State::kTicket) {
      JSCValue* ticket = jsc_value_new_number(entry->js, static_cast<double>(entry->ticket));
      webkit_script_message_reply_return_value(entry->reply, ticket);
      g_object_unref(ticket);
    } else {
      reply_with_text(entry->reply, entry->js, entry->text);
    }
    webkit_script_message_reply_unref(entry->reply);
    g_object_unref(entry->js);
  }
  // The allocator keeps the memory of a freed answer of years of receipts
  // for the next one (some 40 MiB after a whole list); it goes back to the
  // system, and the next answer asks anew.
  if (big) malloc_trim(0);
}

void post_to_main(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)),
                  delete_posted);
}

// --- Channel ---------------------------------------------------------------

Channel::Channel(WebKitWebView* view, long long id)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), id_(id) {}

Channel::~Channel() {
  g_object_unref(view_);
}

void Channel::send(const Json& message) const {
  const std::string script =
      "window.__QUORVI_BRIDGE__.deliver(" + std::to_string(id_) + ", " + dump(message) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// --- Call ------------------------------------------------------------------

Call::Call(std::string name, WebKitScriptMessageReply* reply, JSCContext* js, Shell& shell,
           std::string window_label)
    : name_(std::move(name)),
      reply_(webkit_script_message_reply_ref(reply)),
      js_(JSC_CONTEXT(g_object_ref(js))),
      shell_(shell),
      window_label_(std::move(window_label)) {}

Call::~Call() {
  if (reply_ != nullptr) fail("Command " + name_ + " ended without an answer");
  g_object_unref(js_);
}

void Call::send(std::string text) {
  if (reply_ == nullptr) return;  // answered already
  // A JS string with a single character outside ASCII is stored as UTF-16:
  // twice the size of the answer in each process and slower to copy across
  // and to parse. Escaped, the page decodes the very same values.
  escape_non_ascii_json(text);
  if (shell_.road == "scheme" && text.size() >= kSharedAnswerMin) {
    const std::string key = platform::new_uuid_v4();
    shell_.waiting_answers[key] = std::move(text);
    text = "app://localhost/.answer/" + key;
  }
  WebKitWebView* view = shell_.road == "memfd" && text.size() >= kSharedAnswerMin && shell_.page_extension_ready()
                            ? shell_.main_view()
                            : nullptr;
  shell_.answers().answer(reply_, js_, std::move(text), view);
  reply_ = nullptr;  // the queue holds it now
}

// The envelope {"ok": value} is written around the value's own text: copying
// an answer of years of receipts into an envelope object first would cost as
// much as building it.
void Call::ok(const Json& value) {
  ok_text(dump(value));
}

void Call::ok_text(std::string value_text) {
  reserve_text(value_text, value_text.size() + 7);
  value_text.insert(0, "{\"ok\":");
  value_text += '}';
  send(std::move(value_text));
}

void Call::fail(const std::string& text) {
  Json envelope = Json::object();
  envelope["error"] = text;
  send(dump(envelope));
}

void Call::answer(Reply reply) {
  if (reply.ok && reply.text) {
    ok_text(std::move(*reply.text));
  } else if (reply.ok) {
    ok(reply.value);
  } else {
    fail(reply.error);
  }
}

// --- ShellBuilder ----------------------------------------------------------

void ShellBuilder::register_service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
}

void ShellBuilder::set_command_handler(CommandHandler handler) {
  handler_ = handler;
}

std::unique_ptr<Shell> ShellBuilder::build(ApplicationContext context, ShellOptions options) {
  // The desktop entry and the window manager know the program by its
  // identifier.
  g_set_prgname(std::string(config::kIdentifier).c_str());
  g_set_application_name(std::string(config::kProductName).c_str());
  // Arguments are the program's to ignore, so GTK is given none.
  if (!gtk_init_check(nullptr, nullptr)) {
    throw std::runtime_error("cannot open the display (is DISPLAY set?)");
  }
  return std::make_unique<Shell>(std::move(context), options, std::move(services_), handler_);
}

// --- Shell -----------------------------------------------------------------

Shell::Shell(ApplicationContext context, ShellOptions options,
             std::vector<std::unique_ptr<Service>> services, CommandHandler handler)
    : context_(std::move(context)),
      options_(std::move(options)),
      handler_(handler),
      answers_(std::make_shared<AnswerQueue>()) {
  if (const char* road_env = std::getenv("QUORVI_ANSWER_ROAD")) road = road_env;
  if (road != "memfd") options_.page_extension_dir.clear();
  // The shell's own core services come first, then the registered ones in
  // their order.
  services_.push_back(make_app_service());
  services_.push_back(make_window_service());
  services_.push_back(make_resources_service());
  for (auto& service : services) services_.push_back(std::move(service));
  for (auto& service : services_) service->initialise(*this);
}

Shell::~Shell() = default;

int Shell::run() {
  // The window is made once the loop is running, as its first piece of work.
  post_to_main([this] {
    try {
      create_main_window(*this, options_.automation);
    } catch (const std::exception& e) {
      window_failed_ = true;
      window_error_ = e.what();
      gtk_main_quit();
    }
  });
  gtk_main();
  if (window_failed_) {
    std::cerr << "Failed to setup app: " << window_error_ << '\n';
    return 101;
  }
  return 0;
}

void Shell::quit(bool restart) {
  restart_ = restart_ || restart;
  if (window_ != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(window_));  // its "destroy" ends the loop
  } else {
    gtk_main_quit();
  }
}

void Shell::attach_window(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
}

void Shell::detach_window() {
  window_ = nullptr;
  view_ = nullptr;
  gtk_main_quit();
}

void Shell::handle_call(const std::string& name, const CallBody& body, const CallPtr& call) {
  if (!config::is_platform_command(name)) {
    // The program's own commands: no permission check.
    if (handler_ != nullptr) {
      if (auto reply = handler_(app_, name, body)) {
        call->answer(std::move(*reply));
        return;
      }
    }
    call->fail(unknown_command_text(name));
    return;
  }
  try {
    config::check_platform_call(name, call->window_label());
  } catch (const Error& e) {
    call->fail(e.what());
    return;
  }
  // "plugin:" SERVICE "|" COMMAND
  const std::string_view rest = std::string_view(name).substr(7);
  const std::size_t bar = rest.find('|');
  if (bar != std::string_view::npos) {
    const std::string_view service_name = rest.substr(0, bar);
    const std::string command(rest.substr(bar + 1));
    for (auto& service : services_) {
      if (service->name() != service_name) continue;
      try {
        if (service->handle(command, body.object, call)) return;
      } catch (const std::exception& e) {
        call->fail(e.what());
        return;
      }
    }
  }
  call->fail(unknown_command_text(name));
}

long long Shell::add_resource(std::shared_ptr<void> resource) {
  const long long rid = next_rid_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<void> Shell::resource(long long rid) const {
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

bool Shell::close_resource(long long rid) {
  return resources_.erase(rid) > 0;
}

}  // namespace quorvi::shell

// Native dialogs, shown without blocking the loop (no gtk_dialog_run): the
// call is answered from the dialog's response.
//
//   plugin:dialog|open    {options: {title?, filters?: [{name, extensions}],
//                          directory?, multiple?, defaultPath?}}
//                         -> the chosen path, a list with multiple, or null
//   plugin:dialog|save    {options: {title?, defaultPath?, filters?}}
//                         -> the chosen path or null
//   plugin:dialog|message {message, title?, kind?: "info"|"warning"|"error",
//                          buttons?: "Ok"|"OkCancel"|"YesNo"|"YesNoCancel"
//                                    | {ok, cancel?} | {OkCustom: ok}
//                                    | {OkCancelCustom: [ok, cancel]}}
//                         -> the label of the button pressed; closing the box
//                            answers the cancelling label ("No", "Cancel")
#include <cctype>
#include <vector>

#include "base/error.h"
#include "shell/services/services.h"

namespace quorvi::shell {

namespace {

// Gives null when the key is absent, which every caller checks before reading the value.
const Json* member(const Json& object, const char* key) {
  return commands::Args({}, object).optional(key);
}

// An absent key gives an empty string; a present value that is not a string is refused by
// service_string, so {title: 3} fails the call instead of being ignored.
std::string optional_text(const Json& object, const char* key, const std::string& command) {
  const commands::Args reader(command, object);
  return reader.optional(key) != nullptr ? reader.record(key, service_string) : std::string();
}

// Only a real true counts: absent, false, or a non-boolean such as "yes" or 1 all read as false,
// without refusing the call.
bool optional_flag(const Json& object, const char* key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// "pdf" -> "*.[pP][dD][fF]": GTK's patterns are case-sensitive, file names
// from other systems often are not.
std::string any_case_pattern(const std::string& extension) {
  // For "tar.gz" this builds "*.[tT][aA][rR].[gG][zZ]"; the dot and other non-letters pass through
  // unchanged.
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const Json& options, const std::string& command) {
  const Json* filters = member(options, "filters");
  if (filters == nullptr) return;
  // Each list entry becomes one filter; a filters value that is not a list refuses the whole call.
  if (!filters->is_array()) commands::Args(command, options).fail("filters", "expected a list");
  for (const Json& entry : *filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    // A missing name gives an empty filter name; a name that is not text is refused.
    gtk_file_filter_set_name(filter, optional_text(entry, "name", command).c_str());
    if (const Json* extensions = member(entry, "extensions");
        extensions && extensions->is_array()) {
      for (const Json& extension : *extensions) {
        // Extensions that are not strings are skipped rather than refused.
        if (!extension.is_string()) continue;
        const std::string text = extension.get<std::string>();
        // "*" stays a bare wildcard, so it also matches names without a dot, which the "*." prefix
        // of any_case_pattern would exclude.
        if (text == "*") {
          gtk_file_filter_add_pattern(filter, "*");
        } else {
          gtk_file_filter_add_pattern(filter, any_case_pattern(text).c_str());
        }
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  // An existing folder opens the chooser inside it, for both open and save.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* base = g_path_get_basename(path.c_str());
  // A bare name such as "report.pdf" contains no '/', so its dirname "." is not set as the folder;
  // "docs/report.pdf" sets "docs".
  if (path.find('/') != std::string::npos) gtk_file_chooser_set_current_folder(chooser, folder);
  // Saving proposes the base name even when no such file exists; opening selects the file only
  // when it exists.
  if (saving) {
    gtk_file_chooser_set_current_name(chooser, base);
  } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
  g_free(folder);
  g_free(base);
}

// Allocated in show_chooser and deleted in on_chooser_response after the call is answered.
struct ChooserCall {
  CallPtr call;
  bool multiple;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<ChooserCall*>(data);
  Json answer = nullptr;
  // Any response other than accept, such as cancel or closing, answers null; so does accepting
  // when the chooser gives no file name.
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (pending->multiple) {
      answer = Json::array();
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      // With multiple set, every chosen name is added in the chooser's order.
      for (GSList* it = names; it != nullptr; it = it->next) {
        answer.push_back(std::string(static_cast<char*>(it->data)));
      }
      g_slist_free_full(names, g_free);
    } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      answer = std::string(name);
      g_free(name);
    }
  }
  // Answers the call, then frees the pending data and drops the reference that
  // gtk_file_chooser_native_new gave.
  pending->call->ok(answer);
  delete pending;
  g_object_unref(dialog);
}

void show_chooser(const CallPtr& call, const Json& args, const std::string& command, bool saving) {
  const Json* options_ptr = member(args, "options");
  // Missing options count as an empty object, so every option takes its default.
  const Json options = options_ptr != nullptr ? *options_ptr : Json::object();
  // directory and multiple apply only to open; save ignores them even when they are true.
  const bool directory = !saving && optional_flag(options, "directory");
  const bool multiple = !saving && optional_flag(options, "multiple");
  const std::string title = optional_text(options, "title", command);
  const std::string default_path = optional_text(options, "defaultPath", command);

  const GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), call->shell().main_window(), action,
      saving ? "_Save" : (directory ? "_Select" : "_Open"), "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
  // The save chooser asks before it replaces an existing file.
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // add_filters throws on a bad filters value, so the dialog is dropped before rethrowing and a
  // refused call leaves no chooser behind; folder selection takes no filters.
  try {
    if (!directory) add_filters(chooser, options, command);
  } catch (...) {
    g_object_unref(dialog);
    throw;
  }
  apply_default_path(chooser, default_path, saving);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The dialog is not unreffed here: it lives until on_chooser_response, which frees this data
  // too.
  auto* pending = new ChooserCall{call, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// --- message boxes ---------------------------------------------------------

// The labels of a message box's buttons, by response id 0, 1, …, and the
// label that closing the box answers.
struct MessageButtons {
  std::vector<std::string> labels;
  std::string on_close;
};

// Throws the invalid-argument text for buttons it does not know.
MessageButtons message_buttons(const Json& args, const std::string& command) {
  const Json* buttons = member(args, "buttons");
  // Absent buttons, or "Ok", give a single Ok button, and closing the box also answers "Ok".
  if (buttons == nullptr || (buttons->is_string() && *buttons == "Ok")) return {{"Ok"}, "Ok"};
  if (buttons->is_string() && *buttons == "OkCancel") return {{"Ok", "Cancel"}, "Cancel"};
  if (buttons->is_string() && *buttons == "YesNo") return {{"Yes", "No"}, "No"};
  if (buttons->is_string() && *buttons == "YesNoCancel") {
    return {{"Yes", "No", "Cancel"}, "Cancel"};
  }
  // {OkCustom: "Got it"} gives one button "Got it", which closing also answers; a value that is
  // not a string falls through to the checks below.
  if (const Json* ok = buttons->is_object() ? member(*buttons, "OkCustom") : nullptr;
      ok != nullptr && ok->is_string()) {
    return {{ok->get<std::string>()}, ok->get<std::string>()};
  }
  // Needs exactly two strings: {OkCancelCustom: ["Save", "Discard"]} gives ids 0 and 1, and
  // closing answers "Discard".
  if (const Json* pair = buttons->is_object() ? member(*buttons, "OkCancelCustom") : nullptr;
      pair != nullptr && pair->is_array() && pair->size() == 2 && (*pair)[0].is_string() &&
      (*pair)[1].is_string()) {
    return {{(*pair)[0].get<std::string>(), (*pair)[1].get<std::string>()},
            (*pair)[1].get<std::string>()};
  }
  // Closing answers the last label, which is cancel when it is given and ok otherwise; a present
  // label that is not text is refused by optional_text.
  if (buttons->is_object() && member(*buttons, "ok") != nullptr) {
    MessageButtons custom{{optional_text(*buttons, "ok", command)}, {}};
    if (member(*buttons, "cancel") != nullptr) {
      custom.labels.push_back(optional_text(*buttons, "cancel", command));
    }
    custom.on_close = custom.labels.back();
    return custom;
  }
  // Anything else, such as "Retry" or a number, refuses the call with the accepted forms and the
  // value received.
  commands::Args(command, args)
      .fail("buttons",
            "expected \"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\", "
            "{OkCustom} or {OkCancelCustom}, got " +
                describe_json(*buttons));
}

// Allocated in show_message and deleted in on_message_response.
struct MessageCall {
  CallPtr call;
  MessageButtons buttons;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<MessageCall*>(data);
  const std::vector<std::string>& labels = pending->buttons.labels;
  // Button ids run from 0 to n-1; any other response, such as the negative id from closing the
  // box, answers on_close, so with YesNo both id 1 and closing answer "No".
  if (response >= 0 && static_cast<std::size_t>(response) < labels.size()) {
    pending->call->ok(labels[static_cast<std::size_t>(response)]);
  } else {
    pending->call->ok(pending->buttons.on_close);
  }
  delete pending;
  // The message box is a widget, so it is destroyed, whereas the native chooser only has its
  // reference dropped.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Every argument is read before anything is made, so a call refused for one
// leaves nothing behind.
void show_message(const CallPtr& call, const Json& args) {
  const std::string command = "message";
  // message is required and must be text; title and kind may be absent.
  const std::string message = text_arg(args, "message", command);
  const std::string title = optional_text(args, "title", command);
  const std::string kind = optional_text(args, "kind", command);
  MessageButtons buttons = message_buttons(args, command);

  // An absent or unknown kind, such as "question", gives an info box.
  const GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                              : kind == "error" ? GTK_MESSAGE_ERROR
                                                : GTK_MESSAGE_INFO;
  // "%s" keeps a percent sign in the message from being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(call->shell().main_window(), GTK_DIALOG_MODAL, type,
                                             GTK_BUTTONS_NONE, "%s", message.c_str());
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  for (std::size_t i = 0; i < buttons.labels.size(); ++i) {
    // Each label's position becomes its response id, which is how on_message_response maps the
    // response back to a label.
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons.labels[i].c_str(), static_cast<gint>(i));
  }
  // The first button is the default, so Enter presses Ok, Yes or the custom ok label.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  // buttons moves into the pending data, which on_message_response frees.
  auto* pending = new MessageCall{call, std::move(buttons)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  gtk_widget_show(dialog);
}

class DialogService : public Service {
 public:
  std::string_view name() const override { return "dialog"; }
  // Returns false for any other command so routing answers it as unknown; an invalid argument
  // throws out of handle before any dialog is shown.
  bool handle(const std::string& command, const Json& args, const CallPtr& call) override {
    if (command == "open") {
      show_chooser(call, args, command, false);
    } else if (command == "save") {
      show_chooser(call, args, command, true);
    } else if (command == "message") {
      show_message(call, args);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_dialog_service() {
  return std::make_unique<DialogService>();
}

}  // namespace quorvi::shell

/*
 * Routes a call from the page. A name that is not a platform command goes to the program's
 * handler, which declines by giving no reply. A platform command is first checked against the
 * calling window and then offered to the services named before its '|'. A failed check or a
 * service error becomes the answer, and anything left unhandled fails as unknown.
 */
#include "base/error.h"
#include "config/grant.h"
#include "shell/shell.h"

namespace quorvi::shell {

void Shell::handle_call(const std::string& name, const commands::CallBody& body,
                        const CallPtr& call) {
  if (!config::is_platform_command(name)) {
    // The program's own commands: no permission check.
    if (handler_ != nullptr) {
      if (auto reply = handler_(app_, name, body)) {
        call->answer(std::move(*reply));
        return;
      }
    }
    call->fail(commands::unknown_command_text(name));
    return;
  }
  commands::Reply refused = commands::reply_of([&] {
    config::check_platform_call(name, call->window_label());
    return commands::Reply::of(nullptr);
  });
  if (!refused.ok) {
    call->answer(std::move(refused));
    return;
  }
  // "plugin:" SERVICE "|" COMMAND
  const std::string_view rest = std::string_view(name).substr(7);
  // For "plugin:dialog|open", rest is "dialog|open", the service is "dialog" and the command is
  // "open"; a name without '|' matches no service.
  const std::size_t bar = rest.find('|');
  if (bar != std::string_view::npos) {
    const std::string_view service_name = rest.substr(0, bar);
    const std::string command(rest.substr(bar + 1));
    for (auto& service : services_) {
      if (service->name() != service_name) continue;
      bool handled = false;
      commands::Reply failed = commands::reply_of([&] {
        handled = service->handle(command, body.object, call);
        return commands::Reply::of(nullptr);
      });
      if (!failed.ok) {
        call->answer(std::move(failed));
        return;
      }
      // A matching service that returns false lets the loop try the next one with the same name.
      if (handled) return;
    }
  }
  call->fail(commands::unknown_command_text(name));
}

}  // namespace quorvi::shell

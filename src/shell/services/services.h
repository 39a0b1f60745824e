#pragma once

#include <memory>

#include "commands/args.h"
#include "shell/shell.h"

namespace quorvi::shell {

// The shell's own core services, present in every shell.
std::unique_ptr<Service> make_app_service();        // "app": name, version, identifier
std::unique_ptr<Service> make_window_service();     // "window": read-only queries
std::unique_ptr<Service> make_resources_service();  // "resources": closing handles

// The services the program registers at start, in this order.
std::unique_ptr<Service> make_opener_service();   // "opener"
std::unique_ptr<Service> make_dialog_service();   // "dialog"
std::unique_ptr<Service> make_updater_service();  // "updater"
std::unique_ptr<Service> make_process_service();  // "process"

// Shared by the services: a JSON string, or JsonReadError with the services'
// detail; read through Args so that a failure names the key and the command.
std::string service_string(const Json& value);
// A required text argument, or quorvi::Error naming it.
std::string text_arg(const Json& args, const char* key, const std::string& command);

}  // namespace quorvi::shell

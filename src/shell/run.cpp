#include "shell/run.h"

#include <glib.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "commands/dispatch.h"
#include "shell/services/services.h"
#include "shell/shell.h"

namespace quorvi::shell {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<ApplicationContext> context;
  std::string error;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = build_application_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

// The context is built on a thread of its own with a generous stack while the
// main thread waits; the two never run at once.
std::optional<ApplicationContext> build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(started) << '\n';
    return std::nullopt;
  }
  pthread_setname_np(thread, "quorvi-context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::cerr << "The generated application context failed during creation: " << job.error << '\n';
  }
  return std::move(job.context);
}

}  // namespace

int run(int argc, char** argv) {
  // The web process paints on the CPU: painting through GL keeps a texture
  // cache of its own that a flat page of tables gains nothing from. A value
  // set by the user stays.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // An update renames a new executable over ours; /proc/self/exe would go on
  // naming the old, unlinked file, so a restart starts the path instead.
  std::error_code no_path;
  const std::string executable = std::filesystem::read_symlink("/proc/self/exe", no_path).string();
  ShellOptions options;
  options.executable = executable;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }

  ShellBuilder builder;
  builder.register_service(make_opener_service());
  builder.register_service(make_dialog_service());
  builder.register_service(make_updater_service());
  builder.register_service(make_process_service());
  builder.set_command_handler(&commands::dispatch_command);

  std::optional<ApplicationContext> context = build_context_on_thread();
  if (!context) return 101;

  std::unique_ptr<Shell> shell;
  try {
    shell = builder.build(std::move(*context), options);
  } catch (const std::exception& e) {
    std::cerr << "error while running application: " << e.what() << '\n';
    return 101;
  }
  const int code = shell->run();
  const bool restart = shell->restart_requested();
  shell.reset();
  if (code == 0 && restart) {
    // A new process image in place of this one, with the same arguments.
    execv(executable.empty() ? "/proc/self/exe" : executable.c_str(), argv);
    std::cerr << "could not restart: " << std::strerror(errno) << '\n';
    return 1;
  }
  return code;
}

}  // namespace quorvi::shell

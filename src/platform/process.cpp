#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/error.h"
#include "platform/files.h"

extern char** environ;

namespace quorvi::platform {

namespace {

// posix_spawn's attribute objects, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// A descriptor closed when dropped.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Starts the program with `error_fd` (or the null device when negative) as
// its standard error and waits for it.
int run_with_error_output(const std::string& program, const std::vector<std::string>& args,
                          int error_fd) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int flags = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    const int rc =
        fd == STDERR_FILENO && error_fd >= 0
            ? posix_spawn_file_actions_adddup2(&setup.actions, error_fd, fd)
            : posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", flags, 0);
    if (rc != 0) throw Error(os_error_text(rc));
  }
  // The child starts with the default signal dispositions, whatever the
  // window's toolkit installed for itself.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int rc =
      posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  if (rc != 0) throw Error(os_error_text(rc));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw Error(os_error_text(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128;
}

}  // namespace

int run_process(const std::string& program, const std::vector<std::string>& args) {
  return run_with_error_output(program, args, -1);
}

ProcessEnd run_process_keeping_errors(const std::string& program,
                                      const std::vector<std::string>& args) {
  // A file in memory rather than a pipe: a viewer the program started keeps
  // the descriptor open, and reading a pipe would wait for the viewer to end.
  const Descriptor errors(::memfd_create("process-errors", MFD_CLOEXEC));
  if (errors.get() < 0) throw Error(os_error_text(errno));
  ProcessEnd end;
  end.exit_code = run_with_error_output(program, args, errors.get());
  char buffer[4096];
  const ssize_t n = ::pread(errors.get(), buffer, sizeof buffer, 0);
  if (n > 0) end.error_output.assign(buffer, static_cast<std::size_t>(n));
  return end;
}

void report_to_standard_error(const std::string& program, const std::string& subject,
                              const ProcessEnd& end) {
  std::string report =
      program + " ended with exit code " + std::to_string(end.exit_code) + " on " + subject;
  if (!end.error_output.empty()) {
    report += ":\n" + end.error_output;
    if (report.back() != '\n') report += '\n';
  } else {
    report += '\n';
  }
  std::fwrite(report.data(), 1, report.size(), stderr);
}

}  // namespace quorvi::platform

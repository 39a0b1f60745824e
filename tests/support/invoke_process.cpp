/*
 * Runs the tool under test as a child process joined to the test by two pipes: one carries request
 * lines to its standard input, the other carries its standard output back. The constructor spawns
 * the child with the test's environment, with XDG_DATA_HOME replaced. send writes whole lines, and
 * next_answer cuts complete lines out of pending_, which keeps any bytes read past the last
 * newline from one call to the next. call pairs the two, while finish and kill_and_drain end the
 * child in different ways and then read until the pipe reaches end of file. wait_for_exit reaps
 * the child and sets pid_ to -1, so the destructor does not kill or wait again.
 */
#include "support/invoke_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// The process's own environment list, which child_environment walks to build the child's.
extern char** environ;

namespace quorvi::testing {

namespace {

// Reads errno only when it throws, so it must be called straight after the failing system call,
// before anything else can change errno; posix_spawn's returned code is copied into errno before
// this is called for that reason.
[[noreturn]] void system_failure(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The test's own environment with XDG_DATA_HOME replaced.
std::vector<std::string> child_environment(const std::filesystem::path& xdg_data_home) {
  std::vector<std::string> env;
  // Drops every existing XDG_DATA_HOME entry by its 14-character prefix "XDG_DATA_HOME=", so the
  // child sees exactly one, the one appended below.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) env.emplace_back(*e);
  }
  env.push_back("XDG_DATA_HOME=" + xdg_data_home.string());
  return env;
}

}  // namespace

// The path the QUORVI_INVOKE_PATH macro names, the same one the tool tests put on their shell
// command lines.
std::filesystem::path invoke_tool_path() {
  return QUORVI_INVOKE_PATH;
}

InvokeProcess::InvokeProcess(const std::filesystem::path& xdg_data_home) {
  // A child that dies while we write to it must fail the write, not the test.
  ::signal(SIGPIPE, SIG_IGN);
  // in carries requests: the child reads in[0] as stdin and the test keeps in[1]; out runs the
  // other way. O_CLOEXEC keeps these ends out of the child except for the two dup2 copies, which
  // are not close-on-exec, so closing in[1] here gives the child end of input.
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) system_failure("pipe");
  if (::pipe2(out, O_CLOEXEC) != 0) system_failure("pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

  const std::string tool = invoke_tool_path().string();
  std::string flag = "--stdio";
  // argv and envp point into tool, flag and env, which stay alive until posix_spawn returns; flag
  // is a mutable string because argv wants char*.
  char* argv[] = {const_cast<char*>(tool.c_str()), flag.data(), nullptr};
  std::vector<std::string> env = child_environment(xdg_data_home);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = ::posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The child's ends were closed in the parent just above, so the child holds the only writer of
  // from_child_, and reading sees end of file once the child is gone.
  to_child_ = in[1];
  from_child_ = out[0];
  // posix_spawn returns its error code instead of setting errno, so the code is copied into errno
  // for system_failure.
  if (rc != 0) {
    errno = rc;
    system_failure("posix_spawn quorvi-invoke");
  }
}

InvokeProcess::~InvokeProcess() {
  // A child still running when the object dies is killed and reaped; after finish or
  // kill_and_drain, pid_ is already -1 and this is skipped.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait_for_exit();
  }
  if (to_child_ >= 0) ::close(to_child_);
  if (from_child_ >= 0) ::close(from_child_);
}

void InvokeProcess::send(const std::string& cmd, const Json& args) {
  const std::string line = Json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
  std::size_t done = 0;
  // Loops because write may take only part of a long line; EINTR retries the same remainder.
  while (done < line.size()) {
    const ssize_t n = ::write(to_child_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A process that is already gone takes no more requests; the caller
    // learns it from the answers that never come.
    if (n < 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Lines already buffered in pending_ are returned before any poll, so one read that brought
// several lines serves several calls. The time left is recomputed on each turn against one fixed
// deadline, so retries after EINTR or short reads never lengthen the total wait.
std::optional<Json> InvokeProcess::next_answer(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const auto eol = pending_.find('\n'); eol != std::string::npos) {
      Json answer = Json::parse(pending_.substr(0, eol));
      pending_.erase(0, eol + 1);
      return answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A remainder of exactly zero still polls once with timeout 0, so data already waiting is
    // read.
    if (left.count() < 0) return std::nullopt;
    pollfd pfd{from_child_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // ready == 0 is the timeout.
    if (ready <= 0) return std::nullopt;
    char buf[4096];
    const ssize_t n = ::read(from_child_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // n == 0 is end of file, meaning every writer is closed; bytes left in pending_ without a
    // newline stay there for drain_until_eof to report.
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

Json InvokeProcess::call(const std::string& cmd, const Json& args) {
  // Takes whatever line comes next, so answers must return in request order and no earlier answer
  // may be left unread.
  send(cmd, args);
  std::optional<Json> answer = next_answer(std::chrono::seconds(30));
  if (!answer) throw std::runtime_error("quorvi-invoke gave no answer to " + cmd);
  return *answer;
}

std::vector<Json> InvokeProcess::drain_until_eof() {
  std::vector<Json> answers;
  // Every writer of the pipe is gone once the process is, so this ends.
  while (std::optional<Json> answer = next_answer(std::chrono::seconds(30))) {
    answers.push_back(std::move(*answer));
  }
  // A leftover without a newline means the child stopped partway through a line.
  if (!pending_.empty()) {
    throw std::runtime_error("quorvi-invoke left a partial answer line: " + pending_);
  }
  return answers;
}

void InvokeProcess::wait_for_exit() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) system_failure("waitpid");
  }
  pid_ = -1;
  // Records an exit code, or the negative signal number when a signal ended the child: a SIGKILL
  // gives -9.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::vector<Json> InvokeProcess::kill_and_drain() {
  ::kill(pid_, SIGKILL);
  // Reaps the child before draining: once it is dead its end of the output pipe is closed, so the
  // drain ends at end of file and returns only what was written before the kill.
  wait_for_exit();
  return drain_until_eof();
}

std::vector<Json> InvokeProcess::finish() {
  ::close(to_child_);
  to_child_ = -1;
  std::vector<Json> answers = drain_until_eof();
  wait_for_exit();
  return answers;
}

}  // namespace quorvi::testing

/*
 * Runs a program as its own process and collects what it writes. Standard input comes from
 * /dev/null, standard output goes to an existing file or a pipe, and errors go to a pipe. The
 * environment is the caller's own, with the overrides applied and the display variables removed.
 * Both pipes are polled until each is closed, and then the exit status is collected.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

// Reports the current errno, so a caller passing false must set errno first.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The test's own environment with the settings' entries over it, and neither
// DISPLAY nor WAYLAND_DISPLAY: the program has no display to touch.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  // An entry without '=' gives its whole text as the key, since substr(0, npos) takes everything.
  const auto key = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = key(entry);
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") continue;
    bool replaced = false;
    // An override replaces any inherited entry of the same name. Overrides are then appended in
    // their given order, including any that name DISPLAY.
    for (const std::string& o : overrides) replaced = replaced || key(o) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunSettings& settings) {
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  // O_CLOEXEC keeps the parent's pipe ends out of the child, which gets only the dup2 copies.
  Check(::pipe2(err.data(), O_CLOEXEC) == 0, "pipe");
  int outWrite = -1;
  if (!settings.outputPath.empty()) {
    // Without O_CREAT, the path must already exist.
    outWrite = ::open(settings.outputPath.c_str(), O_WRONLY | O_CLOEXEC);
    Check(outWrite >= 0, "open");
  } else {
    Check(::pipe2(out.data(), O_CLOEXEC) == 0, "pipe");
    outWrite = out[1];
    // With no reader left, the child's writes to standard output fail with EPIPE or end it by
    // SIGPIPE.
    if (settings.outputClosed) {
      ::close(out[0]);
      out[0] = -1;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // as a shell leaves it: a closed pipe would kill
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argStrings.size() + 1);
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = Environment(settings.environment);
  std::vector<char*> envp;
  envp.reserve(envStrings.size() + 1);
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(outWrite);
  ::close(err[1]);
  // Both write ends were closed before this check, so a failed spawn leaks neither. Closing them
  // is also what lets the reads below reach end of file.
  if (spawned != 0) {
    // posix_spawn returns its error instead of setting errno.
    errno = spawned;
    Check(false, "posix_spawn");
  }

  ProgramRun run;
  int outRead = out[0];
  int errRead = err[0];
  std::array<char, 1 << 16> buffer{};
  // A closed end becomes -1, which poll skips.
  while (outRead >= 0 || errRead >= 0) {
    std::array<pollfd, 2> fds{{{outRead, POLLIN, 0}, {errRead, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      Check(errno == EINTR, "poll");
      continue;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      std::string& text = i == 0 ? run.out : run.err;
      if (n > 0) text.append(buffer.data(), static_cast<std::size_t>(n));
      // Only standard output is limited. With readLimit 10, a first read of 65536 bytes keeps all
      // 65536 and then closes the end.
      const bool enough = i == 0 && run.out.size() >= settings.readLimit;
      if (n <= 0 || enough) {
        ::close(fds[i].fd);
        (i == 0 ? outRead : errRead) = -1;
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) Check(errno == EINTR, "waitpid");
  // A death by SIGPIPE, which is signal 13 on Linux, gives 141.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

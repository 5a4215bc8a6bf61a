// parovik-cli: the calculation window's numbers in a terminal (cli/cli.h).
// No display, no Qt, no instance socket: the engine and standard output only.

#include <unistd.h>

#include <csignal>
#include <string_view>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // A closed output is seen as a failed write (EPIPE), not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::Output out(STDOUT_FILENO);
  cli::Output err(STDERR_FILENO);
  return cli::Run(args, out, err);
}

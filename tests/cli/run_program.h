#pragma once

// Runs parovik-cli as a user's shell would: a process of its own, its output
// and errors captured, SIGPIPE at its default, no display in its environment.

#include <cstddef>
#include <string>
#include <vector>

struct ProgramRun {
  // The exit code; 128 + the signal's number when a signal ended it.
  int status = -1;
  std::string out;
  std::string err;
};

struct RunSettings {
  // "NAME=value" entries put into the environment (over what it has).
  std::vector<std::string> environment;
  // Where standard output goes instead of a pipe we read: an open() path.
  std::string outputPath;
  // The pipe's reading end is closed before the program starts.
  bool outputClosed = false;
  // Once at least this much output has been read, the reading end is closed.
  std::size_t readLimit = static_cast<std::size_t>(-1);
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const RunSettings& settings = {});

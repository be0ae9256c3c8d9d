#pragma once
// Starting another process: the program itself again (a second window),
// with nothing connected to its standard streams and a thread that waits for
// it, so that no finished child is left behind, or a child on pipes held by
// this process (a till).
#include <string>
#include <vector>

#include "base/error.h"

namespace orlu::platform {

struct SelfProgram {
  std::string exec_path;  // what to start: the running program's image
  std::string name;       // its path as the system reports it
};

// The running program.
[[nodiscard]] Result<SelfProgram> self_program();

// Starts `exec_path` with `argv` (argv[0] included) on standard input, output
// and error of /dev/null, with default signal handling and no inherited
// descriptors. A background thread waits for the child. Answers its process id.
[[nodiscard]] Result<int> spawn_detached(const std::string& exec_path, const std::vector<std::string>& argv);

// A child whose standard input and output are pipes held by this process; its
// standard error is this process's. The caller closes both ends and waits
// for the child, and reads the child's output for as long as it runs: a
// child whose output pipe is full stops in its next write.
struct PipedChild {
  int pid = -1;
  int input = -1;   // write end of the child's standard input
  int output = -1;  // read end of the child's standard output
};

// Starts `exec_path` with `argv` (argv[0] included) on the two pipes, with
// default signal handling and no other inherited descriptors. The pipe ends
// kept here are closed on exec, so no later child holds them.
[[nodiscard]] Result<PipedChild> spawn_piped(const std::string& exec_path, const std::vector<std::string>& argv);

}  // namespace orlu::platform

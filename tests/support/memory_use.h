#pragma once
// The memory a process holds, as the system counts it: its resident size
// now and at its peak, in bytes. The peak can be started afresh.
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace orlu::testing {

// A field of /proc/<pid>/status given in kB ("VmRSS", "VmHWM"), in bytes;
// 0 when it cannot be read.
inline std::size_t memory_field(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

inline std::size_t resident_bytes(pid_t pid = ::getpid()) { return memory_field(pid, "VmRSS"); }
inline std::size_t peak_resident_bytes(pid_t pid = ::getpid()) { return memory_field(pid, "VmHWM"); }

// Starts the peak afresh from the resident size now; false when the system
// does not allow it.
inline bool reset_peak_resident(pid_t pid = ::getpid()) {
  std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
  out << "5";
  out.flush();
  return out.good();
}

}  // namespace orlu::testing

// The tests' shared helpers: running a built program as the pipeline host
// does, temporary directories, files and the time zone. The recording writer
// and hook are in recording.h, the framework's usage text in usage.h.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace testutil {

// Captured: a pipe the test reads; Closed: no descriptor 1 at all;
// BrokenPipe: a pipe without reader; AppendedToFile: the file
// RunOptions::stdoutFile, opened for appending as a shell's >> does.
enum class StdoutMode { Captured, Closed, BrokenPipe, AppendedToFile };

// A resource limit (RLIMIT_AS, RLIMIT_FSIZE, ...) set, soft and hard, on the program.
struct ResourceLimit {
  int resource;
  rlim_t value;
};

struct RunOptions {
  std::filesystem::path cwd;
  StdoutMode stdoutMode = StdoutMode::Captured;
  std::filesystem::path stdoutFile;   // for StdoutMode::AppendedToFile
  bool emptyArgv = false;             // start the program with no argument vector at all
  std::optional<std::string> argv0;  // the program path it is told, when not the executable's
  int uid = -1;                       // run as this user and group id instead of the test's own
  std::vector<ResourceLimit> limits;
  // StdoutMode::Captured only: the program's standard output is a
  // non-blocking pipe, as some hosts hand over, and standard error goes into
  // the same pipe when `stderrToStdout` is set (RunResult::out then holds both).
  bool nonBlockingStdout = false;
  bool stderrToStdout = false;
  // A slow reader: nothing of the program's output is read before this long.
  std::chrono::milliseconds readAfter{0};
  // Called while the program runs, with its process id and its standard
  // output so far: each time output arrives, and about every millisecond
  // between. A test acts on the running program from here (signals it,
  // changes its files).
  std::function<void(pid_t pid, std::string_view out)> whileRunning;
};

struct RunResult {
  int exitCode = -1;  // the exit status, or 128 + the signal number
  std::string out;
  std::string err;
};

// Runs `exe` with argv[0] = exe (or options.argv0) and the given arguments.
RunResult run(const std::string& exe, const std::vector<std::string>& args, const RunOptions& options);

// Prepares `program` to run as an ordinary user (uid and gid 65534) when the
// test runs as root, to whom every permission is granted: `dir`, the
// directory it works in, and the files in `owned` are handed to that user, and
// the program is copied into `dir`, since the build tree may lie under a
// directory only root may enter. Returns the program to run; without root,
// `program` itself, and `options` stay as they are.
std::string programAsOrdinaryUser(const std::string& program, const std::filesystem::path& dir,
                                  const std::vector<std::filesystem::path>& owned, RunOptions& options);

// The path of an installed program, searched on PATH and then in the system
// directories (where root's tools are); "" when there is none.
std::string findProgram(const std::string& name);

// A file of the source tree, by its path from the top.
std::filesystem::path sourcePath(const std::string& relative);

// A fresh directory, removed with everything in it at the end of its scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets TZ for the scope and restores it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

std::string readText(const std::filesystem::path& p);
void writeText(const std::filesystem::path& p, const std::string& text);

}  // namespace testutil

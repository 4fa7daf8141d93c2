/*
 * Runs a program in a forked child with a chosen argument vector, standard descriptors, user and
 * resource limits, and collects its output and exit code; the other functions help tests with
 * files, temporary directories, PATH lookup and TZ. run does all the child's setup between fork
 * and execv and reports each setup failure through its own exit code (120 to 125, and 127 for a
 * failed exec). It reads both pipes until end of file before it waits for the child.
 */
#include "testutil/testutil.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testutil {

RunResult run(const std::string& exe, const std::vector<std::string>& args, const RunOptions& options) {
  int outPipe[2], errPipe[2];
  // With O_CLOEXEC the pipe ends close at exec, except those dup2 copies onto descriptors 0 to 2,
  // which do not carry the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // argv points into the strings of argvText, so argvText must live until execv.
  std::vector<std::string> argvText{options.argv0.value_or(exe)};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  // With emptyArgv the program gets an argument vector holding only the terminating null, so argc
  // is 0.
  char* noArgs[] = {nullptr};

  pid_t pid = ::fork();
  if (pid == 0) {
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(120);
    // Standard input is /dev/null, so a program that reads it gets end of file at once.
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    switch (options.stdoutMode) {
      case StdoutMode::Captured:
        ::dup2(outPipe[1], 1);
        if (options.nonBlockingStdout && ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK) != 0) ::_exit(125);
        break;
      // Closed leaves descriptor 1 free, so the next file the program opens may take it.
      case StdoutMode::Closed: ::close(1); break;
      case StdoutMode::BrokenPipe: {
        // The read end is closed before exec, so every write to standard output meets a pipe
        // without a reader.
        int gone[2];
        if (::pipe(gone) != 0) ::_exit(121);
        ::close(gone[0]);
        ::dup2(gone[1], 1);
        ::close(gone[1]);
        break;
      }
      case StdoutMode::AppendedToFile: {
        int fd = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(123);
        ::close(fd);
        break;
      }
    }
    ::dup2(options.stderrToStdout ? 1 : errPipe[1], 2);
    // Supplementary groups are dropped and the gid set while still root; after setuid to another
    // user these calls would be refused.
    if (options.uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.uid)) != 0 ||
                             ::setuid(static_cast<uid_t>(options.uid)) != 0)) {
      ::_exit(122);
    }
    for (const ResourceLimit& l : options.limits) {
      // Soft and hard limits are equal, so the program cannot raise the soft limit.
      const rlimit value{l.value, l.value};
      if (::setrlimit(l.resource, &value) != 0) ::_exit(124);
    }
    ::execv(exe.c_str(), options.emptyArgv ? noArgs : argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (options.readAfter.count() > 0) {
    const auto ms = options.readAfter.count();
    // With 1500 ms the wait is 1 s and 500000000 ns; nanosleep resumes with the time left when a
    // signal cuts it short.
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&wait, &wait) != 0) {
    }
  }
  RunResult r;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  char buf[65536];
  // With whileRunning, poll times out every millisecond so the callback also runs between outputs;
  // without it, poll waits until there is data or end of file.
  const int pollMillis = options.whileRunning ? 1 : -1;
  while (open > 0) {
    if (options.whileRunning) options.whileRunning(pid, r.out);
    // A failed poll, such as one cut short by a signal, is simply tried again.
    if (::poll(fds, 2, pollMillis) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A hang-up without data, or a read error, gives n <= 0, and that pipe is closed and left
      // out from then on.
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 137.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string programAsOrdinaryUser(const std::string& program, const std::filesystem::path& dir,
                                  const std::vector<std::filesystem::path>& owned, RunOptions& options) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) return program;
  constexpr int kNobody = 65534;
  fs::path copy = dir / fs::path(program).filename();
  // The copy is given mode 0755 so that user 65534 can run it from dir.
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const fs::path& p : owned) {
    if (::chown(p.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown " + p.string());
  }
  // dir itself is handed over too, so the program can create files in it.
  if (::chown(dir.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown " + dir.string());
  options.uid = kNobody;
  return copy.string();
}

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // PATH comes first and the fixed system directories after it, so a directory may be tried twice;
  // empty entries are skipped.
  std::string dirs = std::string(path ? path : "") + ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  std::size_t start = 0;
  // The bound start <= size lets the last entry be read; the loop ends when start passes the end.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) {
      std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::filesystem::path sourcePath(const std::string& relative) {
  return std::filesystem::path(SKELVANE_SOURCE_DIR) / relative;
}

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, which is why it needs a writable buffer.
  std::string tmpl = (std::filesystem::temp_directory_path() / "skelvane-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write permission on anything a test made read-only, then remove.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  // An empty old_ means TZ was unset, so the destructor unsets it instead of setting it to empty;
  // tzset makes the C library use the new zone at once.
  if (const char* old = std::getenv("TZ")) old_ = old;
  ::setenv("TZ", tz, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (old_) {
    ::setenv("TZ", old_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::filesystem::path& p, const std::string& text) {
  // The temporary stream truncates an existing file and closes at the end of the statement.
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace testutil

#include "adapters/skelvane-results/testing/stepwise_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <set>

namespace stepwise {

namespace {

// The word a ptrace request takes as its data.
void* word(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

int run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd,
        const std::function<void(long call)>& afterEachCall) {
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull < 0 || ::chdir(cwd.c_str()) != 0 || ::dup2(devnull, 0) < 0 || ::dup2(devnull, 1) < 0 ||
        ::dup2(devnull, 2) < 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      ::_exit(120);
    }
    ::execv(program.c_str(), argv.data());  // stops at once: the tracer goes on from here
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
  // Syscall stops come as SIGTRAP | 0x80; the program does not outlive the tracer.
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, word(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int signal = 0;
  long call = -1;  // the system call under way
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, word(static_cast<std::uintptr_t>(signal)));
    if (::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    signal = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // the program's own: delivered as it would have been
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, word(sizeof info), &info) <= 0) continue;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) call = static_cast<long>(info.entry.nr);
    if (info.op == PTRACE_SYSCALL_INFO_EXIT) afterEachCall(call);
  }
}

bool mayChangeFiles(long call) {
  static const std::set<long> kCalls = {
      SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2, SYS_truncate, SYS_ftruncate, SYS_fallocate,
      SYS_openat, SYS_openat2, SYS_close, SYS_close_range, SYS_renameat, SYS_renameat2, SYS_linkat, SYS_unlinkat,
      SYS_mkdirat, SYS_fsync, SYS_fdatasync, SYS_sync_file_range, SYS_syncfs, SYS_copy_file_range, SYS_sendfile,
      SYS_splice, SYS_fchmod, SYS_fchown, SYS_fsetxattr, SYS_utimensat,
#ifdef SYS_open  // the calls that architectures added later do without
      SYS_open, SYS_creat, SYS_rename, SYS_link, SYS_unlink, SYS_mkdir,
#endif
  };
  return kCalls.count(call) > 0;
}

}  // namespace stepwise

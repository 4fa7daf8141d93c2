// measure: runs a command several times and reports its wall time and peak
// resident memory.
//
//   measure [--restore <src> <dst>]... [--sync] [--warmup <n>] [--verbose] <runs> <workdir> -- <command...>
//
// Each run starts the command in <workdir>; before each run (warm-up runs
// included) every --restore pair copies <src> over <dst>, and with --sync all
// dirty file data is written back (so no run pays for its predecessor's
// output), both outside the timed span. Wall time is taken with CLOCK_MONOTONIC
// around spawn and wait4; peak memory is ru_maxrss of the waited-for child (which
// includes this small program's own footprint at spawn time, a few MB). The
// command is spawned with posix_spawn (vfork and exec) to keep the launch cheap
// next to an empty program. The command's standard output
// and error are kept in memory and shown only when a run fails. Standard output
// gets one line of key=value pairs, times in microseconds, memory in KiB:
//
//   runs=5 wall_median_us=... wall_min_us=... wall_max_us=... user_median_us=... sys_median_us=...
//   rss_median_kb=... rss_max_kb=...
//
// (all on one line; user and sys are the child's CPU times from wait4).
//
// A run that exits non-zero or dies by a signal stops everything with exit code 1.

#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "measure: %s\n", what.c_str());
    std::exit(1);
}

[[noreturn]] void usage() {
    die("usage: measure [--restore <src> <dst>]... [--sync] [--warmup <n>] [--verbose] <runs> <workdir> "
        "-- <command...>");
}

std::uint64_t parse_count(const char* text) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') usage();
    return v;
}

std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Sample {
    std::int64_t wall_us;
    std::int64_t user_us;
    std::int64_t sys_us;
    long rss_kb;
};

std::int64_t micros(const timeval& tv) { return static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec; }

struct Options {
    std::vector<std::pair<std::string, std::string>> restores;
    std::uint64_t warmup = 0;
    std::uint64_t runs = 0;
    bool verbose = false;
    bool sync = false;
    std::string workdir;
    std::string program;  // the absolute form of a relative program path
    std::vector<char*> command;  // null-terminated for posix_spawnp
};

Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
        std::string_view opt = argv[i];
        if (opt == "--restore" && i + 2 < argc) {
            o.restores.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (opt == "--warmup" && i + 1 < argc) {
            o.warmup = parse_count(argv[++i]);
        } else if (opt == "--verbose") {
            o.verbose = true;
        } else if (opt == "--sync") {
            o.sync = true;
        } else {
            usage();
        }
    }
    if (argc - i < 4 || std::string_view(argv[i + 2]) != "--") usage();
    o.runs = parse_count(argv[i]);
    if (o.runs == 0) usage();
    o.workdir = argv[i + 1];
    // A program named by a relative path is found from here; its arguments are
    // taken as they are, so relative paths in them count from <workdir>.
    std::string_view program = argv[i + 3];
    if (program.find('/') != std::string_view::npos && !program.starts_with('/')) {
        o.program = std::filesystem::absolute(program).string();
    }
    o.command.assign(argv + i + 3, argv + argc);
    o.command.push_back(nullptr);
    if (!o.program.empty()) o.command[0] = o.program.data();
    return o;
}

std::string command_text(const Options& o) {
    std::string s;
    for (char* arg : o.command) {
        if (arg == nullptr) break;
        if (!s.empty()) s += ' ';
        s += arg;
    }
    return s;
}

void restore(const Options& o) {
    for (const auto& [src, dst] : o.restores) {
        std::error_code ec;
        std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) die("cannot copy " + src + " to " + dst + ": " + ec.message());
    }
}

// Prints the last part of what the failed command wrote.
void show_output(int fd) {
    off_t size = lseek(fd, 0, SEEK_END);
    constexpr off_t kTail = 8192;
    off_t from = size > kTail ? size - kTail : 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    ssize_t n = pread(fd, text.data(), text.size(), from);
    if (n <= 0) return;
    text.resize(static_cast<std::size_t>(n));
    std::fprintf(stderr, "measure: --- output of the failed run%s\n%s", from > 0 ? " (tail)" : "",
                 text.c_str());
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stderr);
    std::fprintf(stderr, "measure: ---\n");
}

Sample run_once(const Options& o, int output_fd, std::uint64_t number) {
    // The child shares the descriptor's offset, so rewind it as well as emptying the file.
    if (ftruncate(output_fd, 0) != 0 || lseek(output_fd, 0, SEEK_SET) != 0) {
        die(std::string("cannot reset output: ") + std::strerror(errno));
    }
    restore(o);
    if (o.sync) ::sync();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, o.workdir.c_str());
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDERR_FILENO);

    const std::int64_t start = now_ns();
    pid_t pid = 0;
    int err = posix_spawnp(&pid, o.command[0], &actions, nullptr, o.command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) die("cannot start " + command_text(o) + " in " + o.workdir + ": " + std::strerror(err));

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) die(std::string("wait4: ") + std::strerror(errno));
    }
    const std::int64_t end = now_ns();

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string how = WIFEXITED(status)
                              ? "exit code " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)) + " (" +
                                    strsignal(WTERMSIG(status)) + ")";
        show_output(output_fd);
        die("run " + std::to_string(number) + " of '" + command_text(o) + "' in " + o.workdir +
            " failed: " + how);
    }
    return Sample{(end - start + 500) / 1000, micros(usage.ru_utime), micros(usage.ru_stime), usage.ru_maxrss};
}

template <typename T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);

    // The child's output goes to memory: a terminal or pipe would add noise to the timing.
    int output_fd = memfd_create("measure-output", MFD_CLOEXEC);
    if (output_fd < 0) die(std::string("memfd_create: ") + std::strerror(errno));

    for (std::uint64_t i = 1; i <= o.warmup; ++i) run_once(o, output_fd, i);

    std::vector<std::int64_t> walls, users, syss;
    std::vector<long> rss;
    for (std::uint64_t i = 1; i <= o.runs; ++i) {
        Sample s = run_once(o, output_fd, o.warmup + i);
        if (o.verbose) {
            std::fprintf(stderr, "measure: run %llu: wall_us=%lld user_us=%lld sys_us=%lld rss_kb=%ld\n",
                         static_cast<unsigned long long>(i), static_cast<long long>(s.wall_us),
                         static_cast<long long>(s.user_us), static_cast<long long>(s.sys_us), s.rss_kb);
        }
        walls.push_back(s.wall_us);
        users.push_back(s.user_us);
        syss.push_back(s.sys_us);
        rss.push_back(s.rss_kb);
    }

    std::printf("runs=%llu wall_median_us=%lld wall_min_us=%lld wall_max_us=%lld user_median_us=%lld "
                "sys_median_us=%lld rss_median_kb=%ld rss_max_kb=%ld\n",
                static_cast<unsigned long long>(o.runs), static_cast<long long>(median(walls)),
                static_cast<long long>(*std::min_element(walls.begin(), walls.end())),
                static_cast<long long>(*std::max_element(walls.begin(), walls.end())),
                static_cast<long long>(median(users)), static_cast<long long>(median(syss)), median(rss),
                *std::max_element(rss.begin(), rss.end()));
    return 0;
}

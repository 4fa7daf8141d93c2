// measure: runs one or more commands alternately, several times each, and
// reports each one's wall time and peak resident memory.
//
//   measure [--sync] [--warmup <n>] [--verbose] <runs> <workdir> <command> [--- <command>]...
//   <command> is: [--restore <src> <dst>]... -- <program> [<arg>...]
//
// Every round runs each command once, in the given order in odd rounds and in
// the reverse order in even ones, so a drift in the machine's state (page
// cache, writeback, other load) falls on all of them alike. Warm-up rounds run
// the same way and are not counted.
//
// Before every run, warm-up runs included, the command's --restore pairs copy
// <src> over <dst>, and with --sync all dirty file data is then written back,
// so no run pays for what an earlier one left behind. Both happen outside the
// timed span. Wall time is taken with CLOCK_MONOTONIC around spawn and wait4;
// peak memory is ru_maxrss of the waited-for child (which counts this program's
// own peak at spawn time too; linked statically, that is about 1 MB). The command is spawned
// with posix_spawn (vfork and exec) to keep the launch cheap next to an empty
// program, and inherits this program's CPU affinity: run it under taskset to
// hold every command to the same CPUs. Relative paths among a command's
// arguments count from <workdir>.
//
// The commands' standard output and error are kept in memory and shown only
// when a run fails. Standard output gets one line per command, in the order
// given, of key=value pairs, times in microseconds, memory in KiB:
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
    die("usage: measure [--sync] [--warmup <n>] [--verbose] <runs> <workdir> <command> [--- <command>]...\n"
        "       <command> is: [--restore <src> <dst>]... -- <program> [<arg>...]");
}

std::uint64_t parseCount(const char* text) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') usage();
    return v;
}

std::int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Sample {
    std::int64_t wallUs;
    std::int64_t userUs;
    std::int64_t sysUs;
    long rssKb;
};

std::int64_t micros(const timeval& tv) { return static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec; }

struct Command {
    std::vector<std::pair<std::string, std::string>> restores;
    std::vector<std::string> words;  // the program (made absolute when given relative) and its arguments
    std::vector<Sample> samples;
};

struct Options {
    std::uint64_t warmup = 0;
    std::uint64_t runs = 0;
    bool verbose = false;
    bool sync = false;
    std::string workdir;
    std::vector<Command> commands;
};

Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
        std::string_view opt = argv[i];
        if (opt == "--warmup" && i + 1 < argc) {
            o.warmup = parseCount(argv[++i]);
        } else if (opt == "--verbose") {
            o.verbose = true;
        } else if (opt == "--sync") {
            o.sync = true;
        } else {
            usage();
        }
    }
    if (argc - i < 4) usage();
    o.runs = parseCount(argv[i++]);
    if (o.runs == 0) usage();
    o.workdir = argv[i++];
    while (i < argc) {
        Command c;
        for (; i < argc && std::string_view(argv[i]) == "--restore"; i += 3) {
            if (i + 2 >= argc) usage();
            c.restores.emplace_back(argv[i + 1], argv[i + 2]);
        }
        if (i >= argc || std::string_view(argv[i]) != "--") usage();
        for (++i; i < argc && std::string_view(argv[i]) != "---"; ++i) c.words.emplace_back(argv[i]);
        if (c.words.empty()) usage();
        // A program named by a relative path is found from here, not from <workdir>.
        std::string_view program = c.words[0];
        if (program.find('/') != std::string_view::npos && !program.starts_with('/')) {
            c.words[0] = std::filesystem::absolute(program).string();
        }
        o.commands.push_back(std::move(c));
        if (i < argc && ++i == argc) usage();  // a trailing "---"
    }
    return o;
}

std::string commandText(const Command& c) {
    std::string s;
    for (const std::string& word : c.words) {
        if (!s.empty()) s += ' ';
        s += word;
    }
    return s;
}

void restore(const Command& c) {
    for (const auto& [src, dst] : c.restores) {
        std::error_code ec;
        std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) die("cannot copy " + src + " to " + dst + ": " + ec.message());
    }
}

// Prints the last part of what the failed command wrote.
void showOutput(int fd) {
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

Sample runOnce(const Options& o, const Command& c, int outputFd, std::uint64_t round) {
    // The child shares the descriptor's offset, so rewind it as well as emptying the file.
    if (ftruncate(outputFd, 0) != 0 || lseek(outputFd, 0, SEEK_SET) != 0) {
        die(std::string("cannot reset output: ") + std::strerror(errno));
    }
    restore(c);
    if (o.sync) ::sync();

    std::vector<char*> argv;
    for (const std::string& word : c.words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, o.workdir.c_str());
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);

    const std::int64_t start = nowNs();
    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) die("cannot start " + commandText(c) + " in " + o.workdir + ": " + std::strerror(err));

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) die(std::string("wait4: ") + std::strerror(errno));
    }
    const std::int64_t end = nowNs();

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string how = WIFEXITED(status)
                              ? "exit code " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)) + " (" +
                                    strsignal(WTERMSIG(status)) + ")";
        showOutput(outputFd);
        die("round " + std::to_string(round) + " of '" + commandText(c) + "' in " + o.workdir +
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

void report(const Command& c) {
    std::vector<std::int64_t> walls, users, syss;
    std::vector<long> rss;
    for (const Sample& s : c.samples) {
        walls.push_back(s.wallUs);
        users.push_back(s.userUs);
        syss.push_back(s.sysUs);
        rss.push_back(s.rssKb);
    }
    std::printf("runs=%zu wall_median_us=%lld wall_min_us=%lld wall_max_us=%lld user_median_us=%lld "
                "sys_median_us=%lld rss_median_kb=%ld rss_max_kb=%ld\n",
                c.samples.size(), static_cast<long long>(median(walls)),
                static_cast<long long>(*std::min_element(walls.begin(), walls.end())),
                static_cast<long long>(*std::max_element(walls.begin(), walls.end())),
                static_cast<long long>(median(users)), static_cast<long long>(median(syss)), median(rss),
                *std::max_element(rss.begin(), rss.end()));
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);

    // The children's output goes to memory: a terminal or pipe would add noise to the timing.
    int outputFd = memfd_create("measure-output", MFD_CLOEXEC);
    if (outputFd < 0) die(std::string("memfd_create: ") + std::strerror(errno));

    const std::size_t count = o.commands.size();
    for (std::uint64_t round = 1; round <= o.warmup + o.runs; ++round) {
        const bool counted = round > o.warmup;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t which = round % 2 == 1 ? k : count - 1 - k;
            Command& c = o.commands[which];
            Sample s = runOnce(o, c, outputFd, round);
            if (o.verbose) {
                std::fprintf(stderr,
                             "measure: round %llu%s, command %zu: wall_us=%lld user_us=%lld sys_us=%lld "
                             "rss_kb=%ld\n",
                             static_cast<unsigned long long>(round), counted ? "" : " (warm-up)", which + 1,
                             static_cast<long long>(s.wallUs), static_cast<long long>(s.userUs),
                             static_cast<long long>(s.sysUs), s.rssKb);
            }
            if (counted) c.samples.push_back(s);
        }
    }
    for (const Command& c : o.commands) report(c);
    return 0;
}

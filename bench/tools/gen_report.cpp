// gen_report: writes a deterministic, realistic comparison report of about a
// given size, and a state file that points the adapter at it.
//
//   gen_report [--seed <n>] [--no-pr-comment] [--state-only] <size-MB> <report-path> <state-path>
//
// MB means 1,000,000 bytes. The same seed and size always give the same bytes.
// The state's "path" is <report-path> exactly as given. --state-only writes only
// the state file (the size is then ignored); --no-pr-comment sets "prComment"
// to false. On success one line "bytes=... issues=... comments=..." goes to
// standard output; comments counts the issues the adapter turns into records.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "gen_report: %s\n", what.c_str());
    std::exit(1);
}

// splitmix64: tiny, fast and identical everywhere, which is all a fixture needs.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool chance(std::size_t one_in) { return below(one_in) == 0; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) { return items[below(N)]; }

private:
    std::uint64_t state_;
};

// Buffered file output: appends go to memory and reach the file in large writes.
class Output {
public:
    explicit Output(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) die("cannot create " + path + ": " + std::strerror(errno));
        buf_.reserve(kChunk + 4096);
    }
    ~Output() {
        if (fd_ >= 0) ::close(fd_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void put(std::string_view s) {
        buf_.append(s);
        if (buf_.size() >= kChunk) flush();
    }
    void put(char c) { buf_.push_back(c); }
    void put_int(std::uint64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
    }
    std::uint64_t written() const { return total_ + buf_.size(); }

    void flush() {
        const char* p = buf_.data();
        std::size_t left = buf_.size();
        while (left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                die("cannot write " + path_ + ": " + std::strerror(errno));
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        total_ += buf_.size();
        buf_.clear();
    }
    void close() {
        flush();
        if (::close(fd_) != 0) die("cannot close " + path_ + ": " + std::strerror(errno));
        fd_ = -1;
    }

private:
    static constexpr std::size_t kChunk = 8u << 20;
    std::string path_;
    std::string buf_;
    std::uint64_t total_ = 0;
    int fd_ = -1;
};

struct IssueType {
    std::string_view description;
    std::string_view cwe;
};

constexpr std::array<IssueType, 24> kIssueTypes{{
    {"Resource leak", "772"},
    {"Unchecked return value", "252"},
    {"Out-of-bounds write", "787"},
    {"Out-of-bounds read", "125"},
    {"Dereference after null check", "476"},
    {"Explicit null dereferenced", "476"},
    {"Dereference null return value", "476"},
    {"Use after free", "416"},
    {"Double free", "415"},
    {"Uninitialized scalar variable", "457"},
    {"Uninitialized pointer read", "824"},
    {"Integer overflowed argument", "190"},
    {"Logically dead code", "561"},
    {"Copy into fixed size buffer", "120"},
    {"Division or modulo by zero", "369"},
    {"Unused value", "563"},
    {"Missing break in switch", "484"},
    {"Data race condition", "366"},
    {"String not null terminated", "170"},
    {"Untrusted value as argument", "20"},
    {"SQL injection", "89"},
    {"Bad bit shift operation", "758"},
    {"Operands don't affect result", "569"},
    {"Argument cannot be negative", "687"},
}};

constexpr std::array<std::string_view, 3> kImpacts{"High", "Medium", "Low"};

constexpr std::array<std::string_view, 24> kModules{
    "io",     "net",    "util",   "parse",   "core",    "crypto", "storage", "cache",
    "auth",   "http",   "json",   "config",  "sched",   "mem",    "log",     "codec",
    "render", "db",     "proto",  "plugins", "metrics", "fs",     "ipc",     "compat"};

constexpr std::array<std::string_view, 40> kFileWords{
    "reader",  "writer",  "buffer",  "socket",  "stream",   "table",   "index",  "queue",
    "parser",  "lexer",   "token",   "session", "handler",  "pool",    "arena",  "string",
    "hash",    "map",     "list",    "tree",    "cursor",   "page",    "block",  "frame",
    "request", "reply",   "channel", "worker",  "timer",    "signal",  "config", "option",
    "record",  "field",   "schema",  "loader",  "resolver", "encoder", "decoder", "cache"};

constexpr std::array<std::string_view, 4> kExtensions{".c", ".c", ".cpp", ".h"};

// Vocabulary of analysis messages; texts are drawn from it word by word.
constexpr std::array<std::string_view, 72> kWords{
    "variable", "pointer",  "buffer",   "handle",    "the",      "a",        "is",
    "was",      "freed",    "allocated", "returned", "by",       "call",     "to",
    "function", "leaks",    "storage",  "going",     "out",      "of",       "scope",
    "after",    "before",   "check",    "against",   "null",     "index",    "length",
    "which",    "past",     "its",      "end",       "when",     "this",     "path",
    "fp",       "buf",      "len",      "node",      "ctx",      "result",   "size",
    "value",    "may",      "overflow", "field",     "member",   "loop",     "condition",
    "every",    "branch",   "lock",     "mutex",     "held",     "without",  "holding",
    "close",    "release",  "memory",   "in",        "on",       "from",     "copy",
    "string",   "bytes",    "into",     "array",     "element",  "dereferenced", "then",
    "compared", "assigned"};

// Special fragments, already escaped for JSON: quotes, backslashes, HTML
// characters, line feeds, tabs and non-ASCII text both raw and as \u escapes.
constexpr std::array<std::string_view, 24> kSpecials{
    R"(\"buf\")",        R"(\"%s\")",         R"(C:\\build\\src)",   R"('\\0')",
    "<empty>",           "a < b",             "p->next",             "x >= len",
    "&&",                "&buf[0]",           "a & b",               R"(\n)",
    R"(\n  at line 12:)", R"(\t)",            "données",             "größe",
    "→",                 "“smart quotes”",    "日本語",              "😀",
    R"(\u00e9t\u00e9)",  R"(\ud83d\ude00)",   R"(\u003cnone\u003e)", R"(\u0026)"};

// Appends a message of min..max characters (escaped form counted).
void put_text(Output& out, Rng& rng, std::size_t min, std::size_t max) {
    const std::size_t target = min + rng.below(max - min + 1);
    std::size_t length = 0;
    bool first = true;
    while (length + 1 < target) {
        if (!first) {
            out.put(' ');
            ++length;
        }
        std::string_view word = rng.chance(60) ? rng.pick(kSpecials) : rng.pick(kWords);
        if (first && word[0] >= 'a' && word[0] <= 'z') {
            out.put(static_cast<char>(word[0] - 'a' + 'A'));
            out.put(word.substr(1));
        } else {
            out.put(word);
        }
        length += word.size();
        first = false;
    }
    out.put('.');
}

void put_hex(Output& out, Rng& rng, std::size_t digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < digits; i += 16) {
        std::uint64_t bits = rng.next();
        for (std::size_t j = 0; j < 16 && i + j < digits; ++j, bits >>= 4) out.put(kHex[bits & 15]);
    }
}

struct Counts {
    std::uint64_t issues = 0;
    std::uint64_t comments = 0;
};

// Writes one issue object at the indentation of a pretty-printing tool.
void put_issue(Output& out, Rng& rng, Counts& counts) {
    const IssueType& type = rng.pick(kIssueTypes);
    const bool no_line = rng.chance(50);
    const bool in_reference = rng.chance(3);
    const std::uint64_t line = no_line ? 0 : 1 + rng.below(4000);
    const std::uint64_t column = no_line ? 0 : 1 + rng.below(100);

    out.put("    {\n      \"mergeKey\": \"");
    put_hex(out, rng, 32);
    out.put("\",\n      \"strippedMainEventFilePathname\": \"src/");
    out.put(rng.pick(kModules));
    out.put('/');
    out.put(rng.pick(kFileWords));
    out.put('_');
    out.put(rng.pick(kFileWords));
    out.put(rng.pick(kExtensions));
    out.put("\",\n      \"mainEventLineNumber\": ");
    out.put_int(line);
    out.put(",\n      \"mainEventColumnNumber\": ");
    out.put_int(column);
    out.put(",\n      \"issueTypeDescription\": \"");
    out.put(type.description);
    out.put("\",\n      \"cweCategory\": \"");
    out.put(type.cwe);
    out.put("\",\n      \"impact\": \"");
    out.put(rng.pick(kImpacts));
    out.put("\",\n      \"mainEventDescription\": \"");
    put_text(out, rng, 40, 300);
    if (rng.chance(2)) {
        out.put("\",\n      \"localEffect\": \"");
        put_text(out, rng, 30, 200);
    }
    if (rng.chance(2)) {
        out.put("\",\n      \"remediationAdvice\": \"");
        put_text(out, rng, 30, 200);
    }
    out.put("\",\n      \"presentInReferenceSnapshot\": ");
    out.put(in_reference ? "true" : "false");
    out.put("\n    }");

    ++counts.issues;
    if (!no_line && !in_reference) ++counts.comments;
}

// Returns the number of bytes written.
std::uint64_t write_report(const std::string& path, std::uint64_t target_bytes, Rng& rng, Counts& counts) {
    static constexpr std::string_view kHead =
        "{\n  \"type\": \"Skelvane comparison report\",\n  \"formatVersion\": 3,\n  \"issues\": [";
    static constexpr std::string_view kTail = "\n  ]\n}\n";
    Output out(path);
    out.put(kHead);
    const std::uint64_t body_end = target_bytes > kTail.size() ? target_bytes - kTail.size() : 0;
    while (out.written() < body_end) {
        out.put(counts.issues == 0 ? "\n" : ",\n");
        put_issue(out, rng, counts);
    }
    out.put(counts.issues == 0 ? "]\n}\n" : kTail);
    out.close();
    return out.written();
}

// Escapes a path for a JSON text (quotes, backslashes and control characters).
std::string json_text(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char tmp[8];
            std::snprintf(tmp, sizeof tmp, "\\u%04x", static_cast<unsigned>(c));
            r += tmp;
        } else {
            r += c;
        }
    }
    return r;
}

void write_state(const std::string& path, const std::string& report_path, bool pr_comment) {
    Output out(path);
    out.put("{\n  \"ostrel\": {\n    \"log\": {\n      \"debug\": false,\n      \"jsonlog\": false,\n"
            "      \"newlog\": false\n    }\n  },\n  \"skelvane\": {\n    \"connect\": {\n"
            "      \"results\": {\n        \"comparison\": {\n          \"path\": \"");
    out.put(json_text(report_path));
    out.put("\"\n        }\n      }\n    },\n    \"automation\": {\n      \"prComment\": ");
    out.put(pr_comment ? "true" : "false");
    out.put("\n    }\n  },\n  \"commenter\": {\n    \"issues\": null\n  }\n}\n");
    out.close();
}

[[noreturn]] void usage() {
    die("usage: gen_report [--seed <n>] [--no-pr-comment] [--state-only] <size-MB> <report-path> "
        "<state-path>");
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 20240611;
    bool pr_comment = true;
    bool state_only = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        std::string_view opt = argv[i];
        if (opt == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0') usage();
        } else if (opt == "--no-pr-comment") {
            pr_comment = false;
        } else if (opt == "--state-only") {
            state_only = true;
        } else {
            usage();
        }
    }
    if (argc - i != 3) usage();
    char* end = nullptr;
    const double megabytes = std::strtod(argv[i], &end);
    if (*end != '\0' || !(megabytes > 0 && megabytes <= 100000)) die("size must be a number of MB in (0, 100000]");
    const std::string report_path = argv[i + 1];
    const std::string state_path = argv[i + 2];

    if (!state_only) {
        Rng rng(seed);
        Counts counts;
        const std::uint64_t bytes =
            write_report(report_path, static_cast<std::uint64_t>(megabytes * 1e6), rng, counts);
        std::printf("bytes=%llu issues=%llu comments=%llu\n", static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>(counts.issues),
                    static_cast<unsigned long long>(counts.comments));
    }
    write_state(state_path, report_path, pr_comment);
    return 0;
}

// gen_report: writes a deterministic comparison report of about a given size,
// and a state file that points the adapter at it.
//
//   gen_report [--kind plain|real] [--seed <n>] [--no-pr-comment] [--state-only]
//              <size-MB> <report-path> <state-path>
//   gen_report --stats <report-path>
//
// MB means 1,000,000 bytes. The same kind, seed and size always give the same
// bytes. The state's "path" is <report-path> exactly as given. --state-only
// writes only the state file (the size and kind are then ignored);
// --no-pr-comment sets "prComment" to false.
//
// Kinds:
//   plain  texts of loose words with a rare quote, escape, markup or non-ASCII
//          letter (about 0.08 escapes per 100 bytes); the default.
//   real   texts that read like real findings: quoted names, code, paths with
//          backslashes, multi-line traces, localized messages. It holds
//          2.5 backslash escapes per 100 bytes of report, non-ASCII letters in
//          1.3% of its bytes and raw "<", ">" and "&"; a few issues are written
//          by an ASCII-only writer (\u escapes) or one that escapes "/". It
//          keeps to those densities while it writes, so they hold at any size.
//
// On success one line goes to standard output:
//   bytes=... issues=... comments=... escapes=... escapes_per_100_bytes=...
//   backslashes=... non_ascii_bytes=... non_ascii_share=...% lt_gt_amp=...
// (all on one line); comments counts the issues the adapter turns into
// records, escapes the backslash escapes (\\ is one), lt_gt_amp the raw "<",
// ">" and "&". --stats prints the same figures, less issues and comments, for
// any report file.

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

// std::exit runs no destructors of local objects, so an Output in scope neither flushes nor closes
// its buffer; its unwritten bytes are lost.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "gen_report: %s\n", what.c_str());
    std::exit(1);
}

// splitmix64: tiny, fast and identical everywhere, which is all a fixture needs.
class Rng {
public:
    // The whole generator is one 64-bit state, so a seed fixes the entire sequence. This is what
    // makes the same seed, kind and size give the same bytes.
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Each call advances the state by a fixed constant and mixes only a copy of it with shifts
        // and multiplications. The state itself stays a plain counter.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Taken modulo n, so n must be above zero. When n is not a power of two, the lowest values
    // come very slightly more often.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // Both ends are included: between(40, 300) gives one of 261 values, 40 through 300.
    std::size_t between(std::size_t min, std::size_t max) { return min + below(max - min + 1); }
    // chance(60) is true once in 60 draws on average, and chance(1) is always true.
    bool chance(std::size_t oneIn) { return below(oneIn) == 0; }
    // The array's size N comes from its type, so every entry of a table can be drawn.
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) { return items[below(N)]; }

private:
    std::uint64_t state_;
};

// What a report holds of the bytes that make a codec slow: backslash escapes,
// bytes of non-ASCII letters, and the "<", ">" and "&" an encoder escapes.
class Density {
public:
    void add(std::string_view s) {
        for (char c : s) add(c);
    }
    // Each backslash is paired with the byte after it. A backslash followed by another backslash
    // counts as one escape and two backslashes; a backslash followed by n counts as one escape and
    // one backslash. afterBackslash_ carries over between calls, so a pair split across two calls
    // still counts once.
    void add(char c) {
        const auto b = static_cast<unsigned char>(c);
        ++bytes_;
        if (afterBackslash_) {
            afterBackslash_ = false;
            if (b == '\\') ++backslashes_;
        } else if (b == '\\') {
            afterBackslash_ = true;
            ++escapes_;
            ++backslashes_;
        }
        // Every byte of a multibyte UTF-8 letter counts, so a three-byte letter adds 3.
        if (b >= 0x80) ++nonAscii_;
        if (b == '<' || b == '>' || b == '&') ++markup_;
    }

    std::uint64_t bytes() const { return bytes_; }
    // Below the given escapes per 100 bytes (in hundredths).
    bool escapesBelow(std::uint64_t hundredthsPer100) const { return escapes_ * 10000 < bytes_ * hundredthsPer100; }
    // Below the given share of non-ASCII bytes (in hundredths of a percent).
    bool nonAsciiBelow(std::uint64_t hundredthsPercent) const { return nonAscii_ * 10000 < bytes_ * hundredthsPercent; }

    // The shares are printed per 100 bytes and in percent. With no bytes the divisor is 1, so an
    // empty file prints zeros instead of dividing by zero.
    void print() const {
        const double bytes = bytes_ > 0 ? static_cast<double>(bytes_) : 1.0;
        std::printf("bytes=%llu escapes=%llu escapes_per_100_bytes=%.3f backslashes=%llu non_ascii_bytes=%llu "
                    "non_ascii_share=%.3f%% lt_gt_amp=%llu",
                    static_cast<unsigned long long>(bytes_), static_cast<unsigned long long>(escapes_),
                    100.0 * static_cast<double>(escapes_) / bytes, static_cast<unsigned long long>(backslashes_),
                    static_cast<unsigned long long>(nonAscii_), 100.0 * static_cast<double>(nonAscii_) / bytes,
                    static_cast<unsigned long long>(markup_));
    }

private:
    std::uint64_t bytes_ = 0;
    std::uint64_t escapes_ = 0;
    // Backslash bytes themselves, so an escaped backslash counts twice here but once in escapes_.
    std::uint64_t backslashes_ = 0;
    std::uint64_t nonAscii_ = 0;
    std::uint64_t markup_ = 0;
    // Set after a backslash that opened an escape. The next byte is that escape's letter and never
    // opens an escape itself.
    bool afterBackslash_ = false;
};

// Buffered file output: appends go to memory and reach the file in large
// writes; what is written is counted as it is appended.
class Output {
public:
    // The file is created or emptied at once, and a failure ends the program. The buffer is
    // reserved a little above one chunk because put can take it past kChunk before it flushes.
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

    // Only this overload flushes, once the buffer holds at least kChunk. put(char) never flushes,
    // so the buffer can grow past kChunk until the next string is put.
    void put(std::string_view s) {
        buf_.append(s);
        // Density is counted on what is put, not on what reaches the file, so written() includes
        // bytes still in the buffer.
        density_.add(s);
        if (buf_.size() >= kChunk) flush();
    }
    void put(char c) {
        buf_.push_back(c);
        density_.add(c);
    }
    void putInt(std::uint64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        put(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
    }
    std::uint64_t written() const { return density_.bytes(); }
    const Density& density() const { return density_; }

    // Repeats after short writes until the whole buffer is in the file. EINTR is retried; any
    // other error ends the program.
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
        buf_.clear();
    }
    // Must be called for the last buffered bytes to reach the file, because the destructor only
    // closes the descriptor. Setting fd_ to -1 keeps the destructor from closing the descriptor a
    // second time.
    void close() {
        flush();
        if (::close(fd_) != 0) die("cannot close " + path_ + ": " + std::strerror(errno));
        fd_ = -1;
    }

private:
    // 8 MiB per write call.
    static constexpr std::size_t kChunk = 8u << 20;
    std::string path_;
    std::string buf_;
    Density density_;
    int fd_ = -1;
};

// issues counts every issue written. comments counts only issues with a nonzero line that are not
// in the reference snapshot; this is the same filter formatted() applies in the codec benchmark.
struct Counts {
    std::uint64_t issues = 0;
    std::uint64_t comments = 0;
};

// --- what both kinds share ----------------------------------------------------

struct IssueType {
    std::string_view description;
    std::string_view cwe;
};

// The real kind's main event templates follow this order: keep them in step.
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

// Drawn uniformly for each issue, so each impact takes about a third of the issues.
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

// ".c" appears twice, so about half of the files end in .c and a quarter each in .cpp and .h.
constexpr std::array<std::string_view, 4> kExtensions{".c", ".c", ".cpp", ".h"};

// Each 64-bit draw gives 16 hex digits, lowest 4 bits first. 32 digits take exactly two draws; a
// count that is not a multiple of 16 drops the unused bits of the last draw.
void putHex(Output& out, Rng& rng, std::size_t digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < digits; i += 16) {
        std::uint64_t bits = rng.next();
        for (std::size_t j = 0; j < 16 && i + j < digits; ++j, bits >>= 4) out.put(kHex[bits & 15]);
    }
}

// The fields of an issue up to its texts, at the indentation of a
// pretty-printing tool; `putPath` writes the file's path in JSON form.
template <typename PutPath>
void putIssueHead(Output& out, Rng& rng, std::uint64_t line, const IssueType& type, PutPath putPath) {
    // A line of 0, meaning no line, gets column 0; any other line gets a column from 1 to 100.
    // This draw comes before the merge key's draws, so moving it would change every byte that
    // follows for a given seed.
    const std::uint64_t column = line == 0 ? 0 : 1 + rng.below(100);
    // The written text leaves the "impact" string open. The caller goes on with the closing quote
    // of that string and then the next field.
    out.put("    {\n      \"mergeKey\": \"");
    putHex(out, rng, 32);
    out.put("\",\n      \"strippedMainEventFilePathname\": \"");
    // Called between the quotes, so it must write the path already escaped.
    putPath();
    out.put("\",\n      \"mainEventLineNumber\": ");
    out.putInt(line);
    out.put(",\n      \"mainEventColumnNumber\": ");
    out.putInt(column);
    out.put(",\n      \"issueTypeDescription\": \"");
    out.put(type.description);
    out.put("\",\n      \"cweCategory\": \"");
    out.put(type.cwe);
    out.put("\",\n      \"impact\": \"");
    out.put(rng.pick(kImpacts));
}

// Starts by closing the previous string, so the caller must have left a text field open.
void putIssueTail(Output& out, bool inReference) {
    out.put("\",\n      \"presentInReferenceSnapshot\": ");
    out.put(inReference ? "true" : "false");
    out.put("\n    }");
}

// --- plain kind -----------------------------------------------------------------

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
void putWords(Output& out, Rng& rng, std::size_t min, std::size_t max) {
    // Words are added while length + 1 is below the target, so the text can overshoot by a space
    // and one word, and the final period is not counted. With a target of 40 and a length of 38,
    // one more 10-byte word gives 49 bytes, then the period. Lengths are escaped lengths, because
    // specials are stored already escaped.
    const std::size_t target = rng.between(min, max);
    std::size_t length = 0;
    bool first = true;
    while (length + 1 < target) {
        if (!first) {
            out.put(' ');
            ++length;
        }
        // About one word in 60 is a special fragment.
        std::string_view word = rng.chance(60) ? rng.pick(kSpecials) : rng.pick(kWords);
        // Only a first word that starts with a lowercase ASCII letter is capitalized; a special
        // that starts with a quote or a non-ASCII letter stays as it is. Capitalizing does not
        // change word.size(), so the length count stays right.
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

// Draws come in a fixed order: type, no-line, in-reference, line, the head's draws, then the
// texts. Changing that order changes every later byte for a given seed.
void putPlainIssue(Output& out, Rng& rng, Counts& counts) {
    const IssueType& type = rng.pick(kIssueTypes);
    // One issue in 50 has no line, one in 3 is in the reference snapshot, and the other lines run
    // from 1 to 4000.
    const bool noLine = rng.chance(50);
    const bool inReference = rng.chance(3);
    const std::uint64_t line = noLine ? 0 : 1 + rng.below(4000);

    putIssueHead(out, rng, line, type, [&] {
        out.put("src/");
        out.put(rng.pick(kModules));
        out.put('/');
        out.put(rng.pick(kFileWords));
        out.put('_');
        out.put(rng.pick(kFileWords));
        out.put(rng.pick(kExtensions));
    });
    out.put("\",\n      \"mainEventDescription\": \"");
    putWords(out, rng, 40, 300);
    // The description is always written. Each of the two optional texts appears in about half of
    // the issues, so a reader must accept a missing field.
    if (rng.chance(2)) {
        out.put("\",\n      \"localEffect\": \"");
        putWords(out, rng, 30, 200);
    }
    if (rng.chance(2)) {
        out.put("\",\n      \"remediationAdvice\": \"");
        putWords(out, rng, 30, 200);
    }
    putIssueTail(out, inReference);

    ++counts.issues;
    if (!noLine && !inReference) ++counts.comments;
}

// --- real kind ------------------------------------------------------------------
//
// Texts are built raw from templates and escaped as a JSON writer would. In a
// template, "$" and one letter stand for a name from the tables below:
//   $v $w  a variable, $f $g a function, $m a member expression, $L a lock:
//          the same all through one issue
//   $t     a type          $c  a condition       $s  a format or message
//   $l     a localized message (non-ASCII)        $A  an author's name
//   $P     a Windows path  $q  another file's path $S  an SQL text
//   $n     a number        $i  a line number      $k $K  "k out of K" counts
//   $p     the issue's own file path

constexpr std::array<std::string_view, 32> kVariables{
    "buf",  "fp",   "len",  "node", "ctx",  "rc",     "ret",  "fd",    "sock",  "path",  "name",
    "hdr",  "entry", "req", "resp", "sess", "cfg",    "tmp",  "key",   "val",   "idx",   "count",
    "offset", "p",  "dst",  "src",  "line", "data",   "cur",  "next",  "nbytes", "handle"};

constexpr std::array<std::string_view, 40> kFunctions{
    "sqlite3_exec",   "sqlite3_prepare_v2", "fopen",          "fclose",          "fread",
    "fwrite",         "malloc",             "calloc",         "realloc",         "strcpy",
    "strncpy",        "memcpy",             "snprintf",       "sprintf",         "read",
    "recv",           "send",               "setsockopt",     "getaddrinfo",     "pthread_mutex_lock",
    "pthread_create", "open",               "mmap",           "ioctl",           "fstat",
    "json_parse",     "cache_lookup",       "buffer_append",  "session_close",   "parse_header",
    "config_load",    "hash_insert",        "list_remove",    "decode_frame",    "png_read_info",
    "SSL_read",       "EVP_DecryptUpdate",  "xmlParseFile",   "curl_easy_perform", "Session::reset"};

// The "->", "&" and "*" in these add to the count of raw "<", ">" and "&", but none of them needs
// a JSON escape.
constexpr std::array<std::string_view, 20> kMembers{
    "ctx->buf",      "req->hdr.len",  "node->next",    "this->size_",  "cfg.path",
    "entries[i]",    "&buf[0]",       "*p",            "sess->sock",   "hdr->fields[n]",
    "pool->free",    "resp->body",    "&ctx->state",   "frame->data",  "tbl->rows[idx]",
    "it->second",    "cache.map_",    "q->head->prev", "opts.timeout", "self->owner"};

// The angle brackets here reach the report as raw bytes and are counted in lt_gt_amp.
constexpr std::array<std::string_view, 14> kTypes{
    "std::vector<std::string>", "std::map<int, Node*>",     "char[256]",
    "struct sockaddr_in",       "std::unique_ptr<Session>", "const char *",
    "std::pair<int, int>",      "Buffer<uint8_t>",          "std::shared_ptr<Frame>",
    "uint8_t[64]",              "std::array<char, 32>",     "Result<Entry&, Error>",
    "std::function<void(int)>", "std::optional<std::string_view>"};

constexpr std::array<std::string_view, 20> kConditions{
    "len < 0",           "idx >= count",          "(flags & O_NONBLOCK) != 0", "p != NULL && p->next",
    "n > INT_MAX / 2",   "(mask & 0xff) == 0",    "i <= size",                 "ptr->data[i] < 0",
    "rc < 0 || rc > n",  "a >> 32 != 0",          "x << n > limit",            "!(state & READY)",
    "len >= sizeof(buf)", "fd < 0",               "errno == EINTR && !done",   "s[0] == '\\0'",
    "count > 0 && !buf", "off + len > size",      "ret != SQLITE_OK",          "nread <= 0"};

// These hold raw tabs, line feeds, carriage returns, quotes and backslashes. escape() turns each
// into a two-byte escape, so every one adds to the escape density.
constexpr std::array<std::string_view, 18> kFormats{
    "%s: %d\n",                 "error: %s\n",          "\tat %s:%d\n",       "%-20s\t%8zu\n",
    "<html><body>%s</body></html>", "key=%s&value=%s",  "open(\"%s\") failed\n", "%s\\%s",
    "line %d:\t%s\r\n",         "expected '>' after \"%s\"", "usage: %s <file>\n", "\\n",
    "{\"id\": %d, \"name\": \"%s\"}", "a < b: %d\n",    "C:\\temp\\%s.log",   "%s -> %s\n",
    "path \"%s\" not found",    "\t\t%s = %s;\n"};

constexpr std::array<std::string_view, 24> kLocalized{
    "Größe überschritten",            "Échec de l’ouverture du fichier",  "données invalides",
    "ファイルを開けません",           "接続がタイムアウトしました",       "Ошибка чтения файла",
    "Dateiname zu lang: %s",          "señal recibida: %d",               "内存不足",
    "Ungültige Länge",                "Längenangabe fehlt",               "configuración no válida",
    "読み込みエラー",                 "Résumé introuvable",               "Zugriff verweigert für „%s“",
    "Nie można otworzyć pliku",       "Ç’a échoué à l’étape %d",          "無効なパラメータです",
    "Fehler beim Schließen",          "ошибка: неверный формат",          "Kapasite aşıldı",
    "Ο χρήστης δεν βρέθηκε",          "잘못된 요청입니다",                 "Tiêu đề không hợp lệ"};

constexpr std::array<std::string_view, 10> kAuthors{
    "Jürgen Müller", "José Peña",   "田中太郎",     "François Lefèvre", "Søren Kjær",
    "Zoë Brontë",    "Łukasz Wójcik", "山本 さくら", "Ana Conceição",   "Björn Åström"};

// Each backslash here is one raw byte. escape() doubles it into one escape.
constexpr std::array<std::string_view, 12> kWindowsPaths{
    "C:\\build\\src\\net\\socket.c",          "D:\\a\\project\\src\\io\\reader.cpp",
    "C:\\Program Files\\Vendor\\include\\api.h", "..\\..\\third_party\\zlib\\inflate.c",
    "C:\\Users\\builder\\AppData\\Local\\Temp\\cfg.ini", "\\\\fileserver\\share\\logs\\out.log",
    "E:\\ci\\work\\1\\s\\lib\\cache\\map.h",  "C:\\src\\vendor\\sqlite\\sqlite3.c",
    "D:\\builds\\x64\\Release\\gen\\proto.pb.cc", "C:\\Windows\\System32\\drivers\\etc\\hosts",
    "src\\util\\strings.c",                   "include\\core\\list.h"};

// The first entry holds raw double quotes, each written as an escape. The %% stays as two percent
// signs because nothing formats these texts.
constexpr std::array<std::string_view, 8> kSql{
    "SELECT * FROM users WHERE name = '\" + name + \"'",
    "DELETE FROM sessions WHERE id = %s",
    "UPDATE accounts SET balance = balance - %d WHERE id = '%s'",
    "INSERT INTO log (msg) VALUES ('%s')",
    "SELECT id FROM items WHERE price < %s AND qty > 0",
    "SELECT * FROM t WHERE a <> '%s' AND b & 4 = 4",
    "DROP TABLE IF EXISTS %s",
    "SELECT name FROM users WHERE email LIKE '%%%s%%'"};

constexpr std::array<std::string_view, 6> kLocks{"ctx->lock", "g_cache_mutex", "pool->mu", "sess->lock_",
                                                 "&table->rwlock", "state_mutex"};

// The main event of each issue type, in the order of kIssueTypes.
constexpr std::array<std::string_view, 24> kMainEvents{
    "Variable \"$v\" going out of scope leaks the storage it points to.",
    "Calling \"$f\" without checking return value (as is done elsewhere $k out of $K times).",
    "Overrunning array \"$v\" of $n bytes at byte offset $n using index \"$w\" (which evaluates to $n).",
    "Overrunning array of $n bytes at byte offset $n by dereferencing pointer \"$m\".",
    "Dereferencing \"$v\", which is known to be \"NULL\" after the check \"$v != NULL\" at $p:$i.",
    "Dereferencing null pointer \"$m\".",
    "Dereferencing a pointer that might be \"nullptr\" \"$v\" when calling \"$f\".",
    "Calling \"$f\" dereferences freed pointer \"$v\", freed by \"free($v)\" at $p:$i.",
    "Calling \"free\" frees pointer \"$v\" which has already been freed.",
    "Using uninitialized value \"$v\" when calling \"$f\".",
    "Using uninitialized value \"$v\". Field \"$m\" is uninitialized when calling \"$f\".",
    "\"$v\", which might have overflowed, is passed to \"$f($v, $w)\".",
    "Execution cannot reach this statement: \"return $v;\". The condition \"$c\" cannot be true.",
    "You might overrun the $n-character fixed-size string \"$m\" by copying \"$v\" without checking the length.",
    "In expression \"$v / $w\", division by expression \"$w\" which may be zero has undefined behavior.",
    "Assigning value from \"$f($v)\" to \"$w\" here, but that stored value is overwritten before it can be used.",
    "The case for value \"$n\" is not terminated by a \"break\" statement.",
    "Accessing \"$m\" without holding lock \"$L\". Elsewhere, \"$m\" is written to with \"$L\" held $k out of $K times.",
    "Passing unterminated string \"$v\" to \"$f\", which expects a null-terminated string.",
    "Passing tainted expression \"$m\" to \"$f\", which uses it as a length.",
    "Passing tainted string \"$v\" to \"$f\", which executes it as SQL: \"$S\".",
    "In expression \"1 << $v\", left shifting by more than 31 bits has undefined behavior. The shift amount, "
    "\"$v\", is as much as $n.",
    "\"$v & 0xff00000000\" is always 0 regardless of the values of its operands.",
    "\"$v\" is passed to a parameter that cannot be negative: \"$f($v, $w, $n)\"."};

// Drawn independently of the issue type, unlike the main event.
constexpr std::array<std::string_view, 12> kLocalEffects{
    "\"$f\" returns an error code that is lost; \"$v\" keeps its old value.",
    "The storage allocated by \"$g\" is lost each time \"$c\" holds.",
    "The call reads past the end of \"$m\", which holds \"$t\" elements.",
    "Callers of \"$g\" then see \"$v\" as valid and pass it to \"$f\".",
    "A crash in \"$g\" follows when \"$c\" holds on entry.",
    "The next call to \"$f\" writes over \"$m\" & the bytes after it.",
    "\"$w\" ends up with a value of type \"$t\" that no caller expects.",
    "Memory owned by \"$m\" is released twice when \"$g\" fails.",
    "The log then shows \"$s\" with garbage after it.",
    "Every request through \"$g\" in $q leaks $n bytes.",
    "A thread in \"$g\" may read \"$m\" half written.",
    "The result of \"$f\" depends on \"$c\", which the caller does not check."};

constexpr std::array<std::string_view, 12> kAdvice{
    "Check the return value of \"$f\" and handle the error, as is done in $q.",
    "Release \"$v\" with \"$g\" before every return.",
    "Use \"strncpy($v, $w, sizeof($v) - 1)\" or \"snprintf\" instead of \"strcpy\".",
    "Bound \"$v\" by \"sizeof($w)\" before the copy.",
    "Initialize \"$v\" where it is declared, e.g. \"$t $v = {};\".",
    "Test \"$c\" before dereferencing \"$m\".",
    "Take \"$L\" around every access to \"$m\".",
    "Pass \"$w\" as a bound parameter instead of building the query with \"$f\".",
    "Make \"$v\" unsigned or test \"$v < 0\" before calling \"$f\".",
    "Set \"$v\" to \"NULL\" after \"free($v)\" so that a second call does nothing.",
    "Replace the shift by a \"uint64_t\" one, or check \"$v < 32\" first.",
    "Remove the dead branch or fix \"$c\"."};

// Sentences that carry many escapes.
constexpr std::array<std::string_view, 12> kEscapeRich{
    "The value comes from \"$f\" at $p:$i.",
    "The file is opened from \"$P\".",
    "Trace:\n  1. \"$v\" = \"$f($w)\"\n  2. \"$w\" is freed by \"$g\"\n  3. \"$v\" is used",
    "Code:\n\tif ($c)\n\t\treturn $v;",
    "The format \"$s\" expects $k arguments.",
    "\"$f\" is called with \"$v\" and \"$w\" swapped.",
    "Path \"$P\" is built with \"$f\" from \"$v\".",
    "Event \"$g\": \"$v\" is passed to \"$f\".",
    "Code:\n\t$t $v = $f($w);\n\tassert($c);",
    "Called as \"$f(\\\"$v\\\")\" from \"$g\".",
    "Both \"$m\" and \"$v\" are reached from \"$P\".",
    "The string \"$s\" is written by \"$g\"."};

// Sentences that carry non-ASCII letters.
constexpr std::array<std::string_view, 8> kNonAsciiRich{
    "The message \"$l\" is logged when \"$f\" fails.",
    "Comment at $p:$i: \"TODO($A): $l\".",
    "The user sees \"$l\" and then \"$l\".",
    "Reported by $A; the build log says \"$l\".",
    "Strings: « $l » — « $l ».",
    "The translation \"$l\" is longer than \"$v\".",
    "Last changed by $A: “$l”.",
    "$A notes: $l."};

// Sentences with code in them: "<", ">" and "&".
constexpr std::array<std::string_view, 6> kMarkupRich{
    "\"$v\" has type \"$t\".",
    "The condition \"$c\" is always false here.",
    "Compare \"$c\" in \"$g\".",
    "\"$m\" is a \"$t\" & is read as one.",
    "The loop runs while \"$c\".",
    "\"$f\" takes a \"$t\" by reference."};

// Sentences with none of those.
constexpr std::array<std::string_view, 6> kNeutral{
    "This path is taken when the loop runs $k times.",
    "The same pattern appears in $k other places.",
    "The event is on the error path of $q.",
    "It was introduced in the last $k commits.",
    "The branch is taken on every retry.",
    "This happens only on the first call."};

// The names one issue talks about.
struct Cast {
    // Fixed once per issue, so a template that names $v twice shows the same variable both times.
    std::string_view v, w, f, g, m, lock;
    // Kept raw with the issue's separator and escaped only when written, so a backslash path gains
    // escapes in the head and in every $p.
    std::string path;  // raw, with "/"
    // Holds the last $k drawn, so a following $K is larger: a $k of 5 gives a $K of 6 to 17.
    std::uint64_t k = 0;
};

// Writes issues of the real kind one at a time, sharing the Output and Rng with writeReport. Each
// issue first fixes its writer style and its Cast. Each text is then expanded from templates into
// raw_ and escaped into escaped_ before it is put. Sentences after a text's first come from
// nextSentence, which reads the densities counted so far; this keeps the report near its targets
// at any size.
class RealWriter {
public:
    // Densities kept: escapes per 100 bytes and non-ASCII share, in hundredths.
    static constexpr std::uint64_t kEscapesPer100 = 250;
    // A sentence is picked for escapes while escapes * 10000 < bytes * 250, which means below 2.5
    // escapes per 100 bytes. 130 stands for 1.3% of bytes in the same test for non-ASCII bytes.
    static constexpr std::uint64_t kNonAsciiPercent = 130;

    RealWriter(Output& out, Rng& rng) : out_(out), rng_(rng) {}

    void putIssue(Counts& counts) {
        const std::size_t typeIndex = rng_.below(kIssueTypes.size());
        // One issue in 12 has no line and one in 4 is in the reference snapshot; lines run from 1
        // to 6000.
        const bool noLine = rng_.chance(12);
        const bool inReference = rng_.chance(4);
        const std::uint64_t line = noLine ? 0 : 1 + rng_.below(6000);
        // Reports get merged from several writers: a few escape every "/", a
        // few write only ASCII.
        escapeSlash_ = rng_.chance(25);
        asciiOnly_ = rng_.chance(30);

        cast_.v = rng_.pick(kVariables);
        // w is redrawn until it differs from v, so a template such as "$v / $w" names two
        // different variables.
        do cast_.w = rng_.pick(kVariables);
        while (cast_.w == cast_.v);
        cast_.f = rng_.pick(kFunctions);
        cast_.g = rng_.pick(kFunctions);
        cast_.m = rng_.pick(kMembers);
        cast_.lock = rng_.pick(kLocks);
        // One path in 20 uses backslashes, and each one becomes an escape in the JSON.
        cast_.path = filePath(rng_.chance(20) ? '\\' : '/');

        putIssueHead(out_, rng_, line, kIssueTypes[typeIndex], [&] {
            escaped_.clear();
            escape(cast_.path, escaped_);
            out_.put(escaped_);
        });
        out_.put("\",\n      \"mainEventDescription\": \"");
        // The main event is chosen by the same index as the type, which is why kMainEvents must
        // stay in the order of kIssueTypes.
        putText(kMainEvents[typeIndex], rng_.between(60, 260));
        // Written unless a one-in-3 draw hits, so about two issues in three have each optional
        // text.
        if (!rng_.chance(3)) {
            out_.put("\",\n      \"localEffect\": \"");
            putText(rng_.pick(kLocalEffects), rng_.between(50, 240));
        }
        if (!rng_.chance(3)) {
            out_.put("\",\n      \"remediationAdvice\": \"");
            putText(rng_.pick(kAdvice), rng_.between(60, 320));
        }
        putIssueTail(out_, inReference);

        ++counts.issues;
        if (!noLine && !inReference) ++counts.comments;
    }

private:
    std::string filePath(char separator) {
        std::string p = rng_.chance(8) ? "lib" : "src";
        p.push_back(separator);
        p.append(rng_.pick(kModules)).push_back(separator);
        p.append(rng_.pick(kFileWords)).append("_").append(rng_.pick(kFileWords)).append(rng_.pick(kExtensions));
        return p;
    }

    // One text: its template, then further sentences until it is `length`
    // bytes long, each from the kind of sentence the report lacks most.
    void putText(std::string_view first, std::size_t length) {
        // The first template is expanded in full even when it is already longer than `length`.
        // More sentences follow only while the raw text is shorter, so a text can exceed `length`
        // by one sentence. The length is measured raw, before escaping adds bytes.
        raw_.clear();
        expand(first);
        std::string_view last;
        while (raw_.size() < length) {
            std::string_view next = nextSentence();
            // A repeat of the previous sentence is redrawn once, and the second draw may still
            // repeat it.
            if (next == last) next = nextSentence();  // once is enough to read well
            raw_.push_back(' ');
            expand(next);
            last = next;
        }
        escaped_.clear();
        escape(raw_, escaped_);
        out_.put(escaped_);
    }

    // The densities cover only what has been put, because the current text is still in raw_.
    // Non-ASCII sentences come first when letters are short: always if escapes are enough, half
    // the time if both are short. Otherwise escape-rich sentences come while escapes are short,
    // then markup or neutral sentences at even odds.
    std::string_view nextSentence() {
        const Density& d = out_.density();
        const bool fewEscapes = d.escapesBelow(kEscapesPer100);
        const bool fewLetters = d.nonAsciiBelow(kNonAsciiPercent);
        if (fewLetters && (!fewEscapes || rng_.chance(2))) return rng_.pick(kNonAsciiRich);
        if (fewEscapes) return rng_.pick(kEscapeRich);
        return rng_.chance(2) ? rng_.pick(kMarkupRich) : rng_.pick(kNeutral);
    }

    // A $ at the very end of a template is copied as it is. A $ before an unknown letter is copied
    // together with that letter.
    void expand(std::string_view tmpl) {
        for (std::size_t i = 0; i < tmpl.size(); ++i) {
            if (tmpl[i] != '$' || i + 1 == tmpl.size()) {
                raw_.push_back(tmpl[i]);
                continue;
            }
            switch (tmpl[++i]) {
                case 'v': raw_.append(cast_.v); break;
                case 'w': raw_.append(cast_.w); break;
                case 'f': raw_.append(cast_.f); break;
                case 'g': raw_.append(cast_.g); break;
                case 'm': raw_.append(cast_.m); break;
                case 'L': raw_.append(cast_.lock); break;
                case 'p': raw_.append(cast_.path); break;
                // Unlike $p, $q draws a fresh path each time and always uses slashes.
                case 'q': raw_.append(filePath('/')); break;
                case 't': raw_.append(rng_.pick(kTypes)); break;
                case 'c': raw_.append(rng_.pick(kConditions)); break;
                case 's': raw_.append(rng_.pick(kFormats)); break;
                case 'l': raw_.append(rng_.pick(kLocalized)); break;
                case 'A': raw_.append(rng_.pick(kAuthors)); break;
                case 'P': raw_.append(rng_.pick(kWindowsPaths)); break;
                case 'S': raw_.append(rng_.pick(kSql)); break;
                case 'i': appendInt(1 + rng_.below(6000)); break;
                // Gives 1 to 512, or 1 to 65536 in one draw out of 4.
                case 'n': appendInt(1 + rng_.below(rng_.chance(4) ? 65536 : 512)); break;
                // Stores the drawn value in cast_.k as it writes it, which is what a later $K
                // builds on.
                case 'k': appendInt(cast_.k = rng_.between(2, 9)); break;
                case 'K': appendInt(cast_.k + rng_.between(1, 12)); break;
                default: raw_.push_back('$'); raw_.push_back(tmpl[i]); break;
            }
        }
    }

    void appendInt(std::uint64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        raw_.append(tmp, static_cast<std::size_t>(r.ptr - tmp));
    }

    // The JSON form of a raw text, as this issue's writer makes it.
    void escape(std::string_view raw, std::string& to) const {
        static constexpr char kHex[] = "0123456789abcdef";
        auto putU = [&](std::uint32_t unit) {
            to.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) to.push_back(kHex[(unit >> shift) & 15]);
        };
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const auto b = static_cast<unsigned char>(raw[i]);
            switch (b) {
                case '"': to.append("\\\""); continue;
                case '\\': to.append("\\\\"); continue;
                case '\n': to.append("\\n"); continue;
                case '\t': to.append("\\t"); continue;
                case '\r': to.append("\\r"); continue;
                case '/':
                    to.append(escapeSlash_ ? "\\/" : "/");
                    continue;
                default: break;
            }
            if (b < 0x20) {
                putU(b);
            } else if (b < 0x80 || !asciiOnly_) {
                to.push_back(static_cast<char>(b));
            } else {
                // The tables hold valid UTF-8 only.
                const std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
                std::uint32_t cp = b & (0x3Fu >> extra);
                for (std::size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (raw[i + k] & 0x3Fu);
                i += extra;
                // A code point above 0xFFFF becomes a surrogate pair. 0x1F600 minus 0x10000 is
                // 0xF600; its top 10 bits, 0x3D, give 0xD83D, and its low 10 bits, 0x200, give
                // 0xDE00.
                if (cp >= 0x10000) {
                    cp -= 0x10000;
                    putU(0xD800 + (cp >> 10));
                    putU(0xDC00 + (cp & 0x3FF));
                } else {
                    putU(cp);
                }
            }
        }
    }

    Output& out_;
    Rng& rng_;
    Cast cast_;
    bool escapeSlash_ = false;
    bool asciiOnly_ = false;
    // raw_ and escaped_ are reused for every text so their capacity carries over between issues.
    // escaped_ also serves the path in the head's lambda, which runs before any text of the issue.
    std::string raw_;
    std::string escaped_;
};

// --- the files ------------------------------------------------------------------

enum class Kind { plain, real };

// Writes the report and gives what it holds.
void writeReport(const std::string& path, Kind kind, std::uint64_t targetBytes, Rng& rng, Counts& counts) {
    // The head and tail are fixed. Issues are added between them until the bytes put reach the
    // target less the tail, so the report can pass the target by at most one issue.
    static constexpr std::string_view kHead =
        "{\n  \"type\": \"Skelvane comparison report\",\n  \"formatVersion\": 3,\n  \"issues\": [";
    static constexpr std::string_view kTail = "\n  ]\n}\n";
    Output out(path);
    // Built even for the plain kind, but it draws nothing unless putIssue is called.
    RealWriter real(out, rng);
    out.put(kHead);
    // With a target of 10,000,000 and a 7-byte tail, issues are added while fewer than 9,999,993
    // bytes are put. A target the head alone reaches gets no issue.
    const std::uint64_t bodyEnd = targetBytes > kTail.size() ? targetBytes - kTail.size() : 0;
    while (out.written() < bodyEnd) {
        // The first issue follows a bare line feed; each later one follows a comma.
        out.put(counts.issues == 0 ? "\n" : ",\n");
        if (kind == Kind::real) {
            real.putIssue(counts);
        } else {
            putPlainIssue(out, rng, counts);
        }
    }
    // With no issues the array closes on the same line, giving "issues": [].
    out.put(counts.issues == 0 ? "]\n}\n" : kTail);
    out.close();
    // Printed only after close() has succeeded. The density figures follow on the same line, which
    // the printf below ends.
    std::printf("issues=%llu comments=%llu ", static_cast<unsigned long long>(counts.issues),
                static_cast<unsigned long long>(counts.comments));
    out.density().print();
    std::printf("\n");
}

// The figures of any report file.
void printStats(const std::string& path) {
    // The file is read in 1 MiB blocks. Density carries a pending backslash across blocks, so an
    // escape split at a block edge is counted once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("cannot open " + path + ": " + std::strerror(errno));
    Density density;
    std::string buf(1u << 20, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) die("cannot read " + path + ": " + std::strerror(errno));
        if (n == 0) break;
        density.add(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    density.print();
    std::printf("\n");
}

// Escapes a path for a JSON text (quotes, backslashes and control characters).
std::string jsonText(std::string_view s) {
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

void writeState(const std::string& path, const std::string& reportPath, bool prComment) {
    Output out(path);
    // The path goes in exactly as given on the command line, escaped, and "issues" starts out as
    // null.
    out.put("{\n  \"ostrel\": {\n    \"log\": {\n      \"debug\": false,\n      \"jsonlog\": false,\n"
            "      \"newlog\": false\n    }\n  },\n  \"skelvane\": {\n    \"connect\": {\n"
            "      \"results\": {\n        \"comparison\": {\n          \"path\": \"");
    out.put(jsonText(reportPath));
    out.put("\"\n        }\n      }\n    },\n    \"automation\": {\n      \"prComment\": ");
    out.put(prComment ? "true" : "false");
    out.put("\n    }\n  },\n  \"commenter\": {\n    \"issues\": null\n  }\n}\n");
    out.close();
}

[[noreturn]] void usage() {
    die("usage: gen_report [--kind plain|real] [--seed <n>] [--no-pr-comment] [--state-only] <size-MB> "
        "<report-path> <state-path>\n       gen_report --stats <report-path>");
}

}  // namespace

int main(int argc, char** argv) {
    // --stats is recognized only as the first of exactly two arguments. Anywhere else it reaches
    // the option loop, which rejects it.
    if (argc == 3 && std::string_view(argv[1]) == "--stats") {
        printStats(argv[2]);
        return 0;
    }
    std::uint64_t seed = 20240611;
    Kind kind = Kind::plain;
    bool prComment = true;
    bool stateOnly = false;
    int i = 1;
    // Options are read while an argument starts with two dashes, and the first other argument ends
    // them, so options must come before the size.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        std::string_view opt = argv[i];
        // A --seed or --kind given as the last argument has no value and falls through to usage().
        if (opt == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            // The whole argument must be decimal digits. An empty value gives seed 0, because end
            // then points at its terminating zero.
            seed = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0') usage();
        } else if (opt == "--kind" && i + 1 < argc) {
            std::string_view name = argv[++i];
            if (name == "plain") {
                kind = Kind::plain;
            } else if (name == "real") {
                kind = Kind::real;
            } else {
                usage();
            }
        } else if (opt == "--no-pr-comment") {
            prComment = false;
        } else if (opt == "--state-only") {
            stateOnly = true;
        } else {
            usage();
        }
    }
    if (argc - i != 3) usage();
    char* end = nullptr;
    // Fractions are allowed: 2.5 gives a target of 2,500,000 bytes. The size is checked even with
    // --state-only, where it is not used afterwards.
    const double megabytes = std::strtod(argv[i], &end);
    // The negated range test also rejects NaN, since every comparison with NaN is false.
    if (*end != '\0' || !(megabytes > 0 && megabytes <= 100000)) die("size must be a number of MB in (0, 100000]");
    const std::string reportPath = argv[i + 1];
    const std::string statePath = argv[i + 2];

    // Only the report draws from the Rng; the state file draws nothing.
    if (!stateOnly) {
        Rng rng(seed);
        Counts counts;
        writeReport(reportPath, kind, static_cast<std::uint64_t>(megabytes * 1e6), rng, counts);
    }
    // Written in every case, after the report when there is one.
    writeState(statePath, reportPath, prComment);
    return 0;
}

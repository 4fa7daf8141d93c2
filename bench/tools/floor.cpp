// floor: the least work any adapter run must do, as a yardstick for it.
//
//   floor <report-path> <output-bytes> <state-path>
//
// Reads the whole report into one buffer with one read, fills a fresh output
// buffer of the given size from it (an adapter, too, builds its output in new
// memory) and writes that buffer over the state file with one write. The
// caller resets the state file to its small pre-run content before each run,
// as it does for the adapter, so neither pays for dropping a large old output.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "floor: %s\n", what.c_str());
    std::exit(1);
}

std::string why() { return std::strerror(errno); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) die("usage: floor <report-path> <output-bytes> <state-path>");
    char* end = nullptr;
    const unsigned long long outSize = std::strtoull(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0') die("output size must be a number of bytes");

    int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) die(std::string("cannot open ") + argv[1] + ": " + why());
    struct stat st {};
    if (fstat(in, &st) != 0) die("fstat: " + why());
    const auto inSize = static_cast<std::size_t>(st.st_size);
    auto input = std::make_unique_for_overwrite<char[]>(inSize);
    // One read call; the loop only covers the kernel's 2 GiB cap per call.
    for (std::size_t got = 0; got < inSize;) {
        ssize_t n = ::read(in, input.get() + got, inSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die(std::string("cannot read ") + argv[1] + ": " + (n < 0 ? why() : "short file"));
        got += static_cast<std::size_t>(n);
    }
    ::close(in);

    // Produce the output from the input, so every output byte is written once in memory.
    auto output = std::make_unique_for_overwrite<char[]>(outSize);
    for (std::size_t at = 0; at < outSize && inSize > 0;) {
        std::size_t n = std::min<std::size_t>(inSize, outSize - at);
        std::memcpy(output.get() + at, input.get(), n);
        at += n;
    }

    int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) die(std::string("cannot create ") + argv[3] + ": " + why());
    for (std::size_t put = 0; put < outSize;) {
        ssize_t n = ::write(out, output.get() + put, outSize - put);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) die(std::string("cannot write ") + argv[3] + ": " + why());
        put += static_cast<std::size_t>(n);
    }
    if (::close(out) != 0) die(std::string("cannot close ") + argv[3] + ": " + why());
    return 0;
}

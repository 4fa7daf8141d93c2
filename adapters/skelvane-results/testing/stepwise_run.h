// A program run one system call at a time, for a test to act between any two
// of its calls (write back what the program changed so far, for one).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace stepwise {

// Runs `program` with `args` in `cwd`, its output discarded, and calls
// `afterEachCall` with the number of each of its system calls once it has
// returned, while the program waits. Returns its exit status, 128 + the
// signal that ended it, or -1 when it could not be traced.
int run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd,
        const std::function<void(long call)>& afterEachCall);

// Whether the system call numbered `call` may change a file or what a file
// system holds: writes, truncations, reservations, opens that create or
// truncate, closes (which may start a writeback), renames, links, syncs.
bool mayChangeFiles(long call);

}  // namespace stepwise

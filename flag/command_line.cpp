/*
 * Holds the process's argument vector in a function-local static, along with the process-wide
 * option set, which is made on first use and named after the vector's first entry, or an empty
 * name when there is none.
 */
#include "skelvane/flag/flag.h"

namespace skelvane::flag {

namespace {

std::vector<std::string>& storedArgs() {
  static std::vector<std::string> args;
  return args;
}

std::string programPath() { return storedArgs().empty() ? std::string() : storedArgs().front(); }

}  // namespace

void setProcessArgs(int argc, char** argv) {
  std::vector<std::string>& args = storedArgs();
  args.clear();
  if (argv != nullptr) {
    args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
    // Copying stops at argc or at the first null entry, whichever comes first.
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
  }
  // The option set may have been made before main stored the vector.
  commandLine().setName(programPath());
}

const std::vector<std::string>& processArgs() { return storedArgs(); }

FlagSet& commandLine() {
  static FlagSet set(programPath(), ErrorHandling::ExitOnError);
  return set;
}

}  // namespace skelvane::flag

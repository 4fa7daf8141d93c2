#include "flag/flag.h"

namespace flag {

namespace {

std::vector<std::string>& processArgs() {
  static std::vector<std::string> args;
  return args;
}

std::string programPath() { return processArgs().empty() ? std::string() : processArgs().front(); }

}  // namespace

void SetProcessArgs(int argc, char** argv) {
  std::vector<std::string>& args = processArgs();
  args.clear();
  if (argv != nullptr) {
    args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) args.emplace_back(argv[i]);
  }
  // The option set may have been made before main stored the vector.
  CommandLine().SetName(programPath());
}

const std::vector<std::string>& ProcessArgs() { return processArgs(); }

FlagSet& CommandLine() {
  static FlagSet set(programPath(), ErrorHandling::ExitOnError);
  return set;
}

}  // namespace flag

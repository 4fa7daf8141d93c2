// The option parser on an argument vector made from the input, split at NUL
// bytes, with the six options that the framework defines.
#include <vector>

#include "fuzz/fuzz_check.h"
#include "skelvane/cliopt/cliopt.h"
#include "skelvane/flag/flag.h"
#include "skelvane/sdk/internal/adapter.h"

// The framework's modules by their short names.
namespace iox = skelvane::iox;
namespace flag = skelvane::flag;
namespace cliopt = skelvane::cliopt;
namespace sdk = skelvane::sdk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view rest = fuzz::text(data, size);
  while (!rest.empty()) {
    std::size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }

  // The usage text goes through the two-dash writer, as in the program.
  cliopt::appendDashWriter out(iox::discard());
  flag::FlagSet set("skelvane-results", flag::ErrorHandling::ContinueOnError);
  set.SetOutput(&out);
  set.setExit([](int) {});
  bool model = false, debug = false, newLog = false, jsonLog = false;
  std::string stage, name;
  sdk::defineOptions(set, {&model, &debug, &newLog, &jsonLog, &stage, &name}, "Skelvane Results");

  flag::ParseResult result = set.parse(args);
  fuzz::expect(set.parsed(), "not marked as parsed");
  fuzz::expect(result.ok() == result.message.empty() || result.status == flag::ParseResult::Status::Help,
               "an error without a message, or a message without an error", result.message);
  // What is left is always the tail of the vector.
  const auto& left = set.args();
  fuzz::expect(left.size() <= args.size(), "more arguments left than given");
  fuzz::expect(std::equal(left.begin(), left.end(), args.end() - static_cast<std::ptrdiff_t>(left.size())),
               "the arguments left are not the tail of the vector");
  return 0;
}

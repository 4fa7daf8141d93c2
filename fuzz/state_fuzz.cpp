// Reading the adapter's state record from arbitrary bytes, then writing it
// as the state file is written.
#include "adapters/skelvane-results/state.h"
#include "fuzz/fuzz_check.h"

// The framework's module by its short name.
namespace jsonio = skelvane::jsonio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  results::State state;
  (void)jsonio::decode(fuzz::text(data, size), state);  // a type error leaves the record partly filled
  fuzz::expectStableRoundTrip(state);
  return 0;
}

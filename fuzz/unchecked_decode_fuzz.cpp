// The decoder on text that the syntax check never passed, with array lengths
// made up from the input: whatever it meets, it reads and writes only inside
// the text and the values, and comes to an end. (It is only ever given checked
// text; this is what keeps a fault in the check from becoming a fault in memory.)
#include <cstring>
#include <memory>

#include "adapters/skelvane-results/report.h"
#include "adapters/skelvane-results/state.h"
#include "fuzz/fuzz_check.h"
#include "jsonio/internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte: whether strings count as valid UTF-8, and how many array
  // lengths follow, one byte each.
  jsonio::detail::ScanInfo info;
  info.validUtf8 = (data[0] & 0x80) != 0;
  std::size_t lengths = data[0] & 0x0F;
  std::size_t pos = 1;
  for (; lengths > 0 && pos < size; --lengths) info.arrayLengths.push_back(data[pos++]);

  const std::size_t n = size - pos;
  std::unique_ptr<char[]> text(new char[n]);  // exactly the text: ASan sees any read past it
  if (n != 0) std::memcpy(text.get(), data + pos, n);
  const std::string_view view(text.get(), n);

  jsonio::TextStore store;
  skelvane::SkelvaneReport report;
  (void)jsonio::detail::decodeChecked(view, info, meta::typeOf<skelvane::SkelvaneReport>(), &report, &store);
  skelvane::State state;
  (void)jsonio::detail::decodeChecked(view, info, meta::typeOf<skelvane::State>(), &state, nullptr);
  return 0;
}

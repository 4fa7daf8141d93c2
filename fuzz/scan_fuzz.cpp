// The block scans against the byte-at-a-time reference on arbitrary bytes:
// the stop bytes found, the end of white space, the syntax check's verdict
// and error text, the unquoted, requoted and escaped bytes must all be the
// same.
#include "fuzz/fuzz_check.h"
#include "skelvane/jsonio/internal.h"
#include "skelvane/jsontext/jsontext.h"
#include "skelvane/jsontext/scan.h"
#include "skelvane/utf8/utf8.h"

// The framework's modules by their short names.
namespace utf8 = skelvane::utf8;
namespace strfmt = skelvane::strfmt;
namespace jsontext = skelvane::jsontext;
namespace jsonio = skelvane::jsonio;

namespace {

using jsontext::BlockScan;
using jsontext::ByteScan;

// Every stop from the start and from each of the first offsets, so that stops
// fall at every place in a block and runs end at every distance from the end.
template <unsigned S, unsigned Block>
void sameStops(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (std::size_t first = 0; first < 32 && first <= text.size(); ++first) {
    for (const char* p = begin + first;; ++p) {
      const char* fast = BlockScan::plain<S, Block>(p, end);
      const char* slow = ByteScan::plain<S>(p, end);
      if (fast != slow) {
        fuzz::fail("the block scan stops elsewhere", "stops " + std::to_string(S) + ", block " +
                                                         std::to_string(Block) + ", from offset " +
                                                         std::to_string(p - begin) + ": " +
                                                         std::to_string(fast - begin) + " against " +
                                                         std::to_string(slow - begin));
      }
      if (slow == end) break;
      p = slow;
    }
  }
}

// Where white space ends, from every offset.
void sameSpace(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const char* p = begin; p <= end; ++p) {
    const char* fast = BlockScan::space(p, end);
    const char* slow = ByteScan::space(p, end);
    if (fast != slow) {
      fuzz::fail("the white space ends elsewhere", "from offset " + std::to_string(p - begin) + ": " +
                                                       std::to_string(fast - begin) + " against " +
                                                       std::to_string(slow - begin));
    }
  }
}

// Whether the text is valid JSON.
bool sameCheck(std::string_view text) {
  strfmt::MaybeError fast = jsonio::detail::checkWith<BlockScan>(text);
  strfmt::MaybeError slow = jsonio::detail::checkWith<ByteScan>(text);
  fuzz::expect(fast.has_value() == slow.has_value() && (!fast || fast->message == slow->message),
               "the check's verdict differs", (fast ? fast->message : "(valid)") + "\n" + (slow ? slow->message : "(valid)"));
  return !fast;
}

bool validUtf8(std::string_view text) {
  for (const char* p = text.data(); p < text.data() + text.size();) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const std::size_t n = utf8::sequenceLength(p, text.data() + text.size());
    if (n == 0) return false;
    p += n;
  }
  return true;
}

void sameUnquoted(std::string_view body, bool validUtf8) {
  std::string fast = "pre", slow = "pre";
  jsontext::appendUnquotedWith<BlockScan>(fast, body, validUtf8);
  jsontext::appendUnquotedWith<ByteScan>(slow, body, validUtf8);
  fuzz::expect(fast == slow, "the unquoted bytes differ", fast + "\n----\n" + slow);
}

// Unquoting and escaping in one pass writes what the two passes write.
void sameRequoted(std::string_view body) {
  std::string fast = "pre", slow = "pre", twoPasses = "pre", text;
  jsontext::appendRequotedWith<BlockScan>(fast, body);
  jsontext::appendRequotedWith<ByteScan>(slow, body);
  fuzz::expect(fast == slow, "the requoted bytes differ", fast + "\n----\n" + slow);
  jsontext::appendUnquoted(text, body);
  jsontext::appendEscaped(twoPasses, text);
  fuzz::expect(fast == twoPasses, "requoting differs from unquoting and escaping", fast + "\n----\n" + twoPasses);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::text(data, size);
  sameStops<jsontext::kQuoteBackslash, 16>(text);
  sameStops<jsontext::kQuoteBackslash, 32>(text);
  sameStops<jsontext::kQuoteBackslash | jsontext::kControl, 32>(text);
  sameStops<jsontext::kQuoteBackslash | jsontext::kControlHigh, 16>(text);
  sameStops<jsontext::kQuoteBackslash | jsontext::kControlHigh, 32>(text);
  sameStops<jsontext::kQuoteBackslash | jsontext::kControlHigh | jsontext::kHtml, 16>(text);
  sameSpace(text);

  // The input as a whole text, and as the content of one string.
  sameCheck(text);
  std::string quoted = "\"" + std::string(text) + "\"";
  if (sameCheck(quoted)) {
    // Only a checked body may be unquoted; unknown UTF-8 may always be assumed invalid.
    sameUnquoted(text, false);
    if (validUtf8(text)) sameUnquoted(text, true);
    sameRequoted(text);
  }

  std::string fast = "pre", slow = "pre";
  jsontext::appendStringWith<BlockScan>(fast, text);
  jsontext::appendStringWith<ByteScan>(slow, text);
  fuzz::expect(fast == slow, "the escaped bytes differ", fast + "\n----\n" + slow);
  return 0;
}

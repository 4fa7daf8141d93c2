// The syntax check on arbitrary bytes: it must return without crashing,
// whatever the nesting, and the reader must report the same syntax error.
#include "fuzz/fuzz_check.h"
#include "skelvane/meta/meta.h"

// The framework's modules by their short names.
namespace meta = skelvane::meta;
namespace jsonio = skelvane::jsonio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::text(data, size);
  auto err = jsonio::check(text);
  if (!err) return 0;
  fuzz::expect(!err->message.empty(), "a syntax error without a text");
  meta::List<meta::List<std::string>> sink;
  auto decodeErr = jsonio::decode(text, sink);
  fuzz::expect(decodeErr && decodeErr->message == err->message, "the reader and the check disagree",
               err->message + "\n" + (decodeErr ? decodeErr->message : std::string("(no error)")));
  fuzz::expect(!sink.has_value(), "the reader stored something despite a syntax error");
  return 0;
}

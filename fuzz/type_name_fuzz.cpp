// The model type name of a type at a namespace from the input. The first
// byte picks one of a few types, among them unnamed records; past the table
// the type text comes from the input as well (namespace, NUL, type text).
#include <array>

#include "adapter-sdk/sdk/sdk.h"
#include "fuzz/fuzz_check.h"

namespace {

meta::Type TypeOf(std::string text) { return meta::Type::Basic(meta::Kind::Record, std::move(text)); }

const std::array<meta::Type, 10>& Table() {
  static const std::array<meta::Type, 10> types = {
      TypeOf("struct {}"),
      TypeOf("struct { Name string; Count int }"),
      TypeOf("[]struct { Name string }"),
      TypeOf("*struct { Results main.Results }"),
      TypeOf("[2]struct {}"),
      TypeOf("*[]struct { A []main.Record }"),
      TypeOf("main.CommenterIssue"),
      TypeOf("[]main.CommenterIssue"),
      TypeOf("*[]main.Record"),
      TypeOf("string"),
  };
  return types;
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest = fuzz::Text(data + 1, size - 1);
  meta::Type own;
  const meta::Type* type;
  std::string_view ns = rest;
  if (data[0] < Table().size()) {
    type = &Table()[data[0]];
  } else {
    std::size_t nul = rest.find('\0');
    ns = rest.substr(0, nul);
    own = TypeOf(std::string(nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1)));
    type = &own;
  }

  std::string name = sdk::ostrelTypeName(ns, type);
  std::string_view text = type->text;
  bool unnamed = text.find("struct {") != std::string_view::npos;
  if (text.starts_with("[]") || text.starts_with("*[]")) {
    fuzz::Expect(name.starts_with("[]"), "a list type without the list prefix", name);
  }
  if (!unnamed || ns.empty()) {
    fuzz::Expect(name == sdk::ostrelTypeName("", type), "the namespace changed the name of a named type", name);
  } else if (type != &own) {
    // Named after the namespace: its pieces joined, title-cased, invalid
    // bytes replaced.
    fuzz::Expect(name.find('.') == std::string::npos, "a dot in a name made from a namespace", name);
    fuzz::Expect(ValidUtf8(name), "invalid UTF-8 in a name made from a namespace", name);
  }
  return 0;
}

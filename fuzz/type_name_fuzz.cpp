// The model type name of a type at a namespace from the input. The first
// byte picks one of a few described types, among them unnamed records and
// lists, references and arrays of them; the rest of the input is the namespace.
#include <array>

#include "fuzz/fuzz_check.h"
#include "skelvane/sdk/internal/state.h"
#include "skelvane/utf8/utf8.h"

// The framework's modules by their short names.
namespace utf8 = skelvane::utf8;
namespace meta = skelvane::meta;
namespace sdk = skelvane::sdk;

namespace {

struct Row {
  meta::List<std::string> Columns;
};
struct Issue {
  std::string UID;
};
struct Empty {};
struct Pair {
  std::string Name;
  std::int64_t Count = 0;
};
struct Nested {
  Row Rows;
  meta::List<Pair> Pairs;
};

}  // namespace

SKELVANE_RECORD(Row, "main", "Row", SKELVANE_FIELD(Columns, "columns"));
SKELVANE_RECORD(Issue, "main", "Issue", SKELVANE_FIELD(UID, "uid"));
SKELVANE_RECORD(Empty, "", "");
SKELVANE_RECORD(Pair, "", "", SKELVANE_FIELD(Name), SKELVANE_FIELD(Count));
SKELVANE_RECORD(Nested, "", "", SKELVANE_FIELD(Rows), SKELVANE_FIELD(Pairs));

namespace {

struct Entry {
  const meta::Type* type;
  bool unnamed;  // an unnamed record stands in it
  bool list;     // shown with the list prefix
};

const std::array<Entry, 12>& table() {
  using meta::List;
  using meta::typeOf;
  static const std::array<Entry, 12> types = {{
      {typeOf<Empty>(), true, false},
      {typeOf<Pair>(), true, false},
      {typeOf<List<Pair>>(), true, true},
      {typeOf<std::shared_ptr<Nested>>(), true, false},
      {typeOf<std::array<Empty, 2>>(), true, false},
      {typeOf<std::shared_ptr<List<Nested>>>(), true, true},
      {typeOf<List<List<Pair>>>(), true, true},
      {typeOf<Issue>(), false, false},
      {typeOf<List<Issue>>(), false, true},
      {typeOf<std::shared_ptr<List<Row>>>(), false, true},
      {typeOf<std::string>(), false, false},
      {typeOf<std::array<std::string, 3>>(), false, false},
  }};
  return types;
}

bool validUtf8(std::string_view s) {
  bool valid = true;
  utf8::forEachRune(s, [&](const utf8::Rune& r) { valid = valid && r.valid; });
  return valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Entry& e = table()[data[0] % table().size()];
  const std::string_view ns = fuzz::text(data + 1, size - 1);

  const std::string name = sdk::ostrelTypeName(ns, e.type);
  fuzz::expect(!e.list || name.starts_with("[]"), "a list type without the list prefix", name);
  if (!e.unnamed || ns.empty()) {
    fuzz::expect(name == sdk::ostrelTypeName("", e.type), "the namespace changed the name of a named type", name);
  } else {
    // Named after the namespace: its pieces joined, title-cased, invalid
    // bytes replaced.
    fuzz::expect(name.find('.') == std::string::npos, "a dot in a name made from a namespace", name);
    fuzz::expect(validUtf8(name), "invalid UTF-8 in a name made from a namespace", name);
  }
  return 0;
}

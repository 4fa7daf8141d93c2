// Model type names, the list test, JSON names and description operations.
#include <gtest/gtest.h>

#include <array>

#include "adapter-sdk/sdk/testing/model_test_support.h"

namespace skelvane {

namespace {

// A named text type: its type text is not "string".
struct Text {
  std::string v;
};

// Each field pairs with a member named after it plus "Desc", each of a different shape, so one
// record covers every description case. UID has no such member, and DataDesc is a data field, so
// both are looked up and not found.
struct Described {
  std::string UID;
  std::string Path;
  std::string lower;
  std::string Arg;
  std::string Void;
  std::string Int;
  std::string Named;
  std::string View;
  std::string Quiet;
  std::string Chars;
  std::string Bound;
  std::string Moved;
  std::string Shared;
  std::string Data;
  std::string Odd;
  std::string DataDesc;  // a field, not an operation
  // The returned text shows which record the call ran on: with a fresh zero record UID is empty,
  // and the result is just "on pointer:".
  std::string PathDesc() { return "on pointer:" + UID; }  // non-const: declared on a reference
  // It has the accepted shape, yet the tests expect it to be reported as missing rather than as
  // wrongly shaped.
  std::string lowerDesc() const { return "never found"; }
  std::string ArgDesc(std::int64_t) const { return ""; }
  void VoidDesc() const {}
  std::int64_t IntDesc() const { return 0; }
  // Text's type text is "main.Text", so this result is rejected, while ViewDesc, whose type text
  // is "string", is accepted.
  Text NamedDesc() const { return {}; }
  std::string_view ViewDesc() const { return "view"; }
  std::string QuietDesc() const noexcept { return "quiet"; }
  // Shapes other than "no input, one text result" on the record or a reference to it.
  const char* CharsDesc() const { return "chars"; }
  std::string BoundDesc() const& { return "bound"; }
  std::string MovedDesc() && { return "moved"; }
  static std::string SharedDesc() { return "shared"; }
  std::string OddDesc() const volatile { return "odd"; }
};

// Named records.
struct Row {
  // A named record holding a list, used to check that references and lists around a named record
  // all reduce to "Row".
  meta::List<std::string> Columns;
};
struct Issue {
  std::string UID;
  // Its text is the description the tests expect for Issue's UID field.
  std::string UIDDesc() const { return "UID the unique id of the issue"; }
};
// A named record whose name is lower-case. The model name keeps it as it stands, because a named
// type's name is never re-cased.
struct Lower {};

// Records without a name, described by the place where they stand.
struct Anonymous {
  std::string A;
};
// Its type text is "struct {}", which has no dot, so with an empty namespace the whole text
// becomes the name.
struct NoFields {};
struct HoldsNamed {
  // This gives the text "struct { Rows main.Row }". With an empty namespace the name is whatever
  // follows the last dot, "Row }".
  Row Rows;
};

}  // namespace

// Described as a named text type with a package and a name, so its model name is "Text" and its
// type text is not "string".
template <>
struct meta::Describe<Text> {
  static Type describe() {
    Type t = Type::basic(Kind::String, "main.Text");
    t.package = "main";
    t.name = "Text";
    t.ops = valueOps<Text>();
    return t;
  }
};

SKELVANE_RECORD(Row, "main", "Row", SKELVANE_FIELD(Columns, "columns"));
SKELVANE_RECORD(Issue, "main", "Issue", SKELVANE_FIELD(UID, "uid"));
SKELVANE_RECORD(Lower, "main", "lower");

// An empty package and name register a record without a name. Its type text then lists its fields,
// as the assertions in the unnamed-record test check.
SKELVANE_RECORD(Anonymous, "", "", SKELVANE_FIELD(A));
SKELVANE_RECORD(NoFields, "", "");
SKELVANE_RECORD(HoldsNamed, "", "", SKELVANE_FIELD(Rows));

SKELVANE_RECORD(Described, "main", "Described",
                SKELVANE_FIELD(UID, "uid"),
                SKELVANE_FIELD(Path, "path"),
                SKELVANE_FIELD(lower, "lower"),
                SKELVANE_FIELD(Arg, "arg"),
                SKELVANE_FIELD(Void, "void"),
                SKELVANE_FIELD(Int, "int"),
                SKELVANE_FIELD(Named, "named"),
                SKELVANE_FIELD(View, "view"),
                SKELVANE_FIELD(Quiet, "quiet"),
                SKELVANE_FIELD(Chars, "chars"),
                SKELVANE_FIELD(Bound, "bound"),
                SKELVANE_FIELD(Moved, "moved"),
                SKELVANE_FIELD(Shared, "shared"),
                SKELVANE_FIELD(Data, "data"),
                SKELVANE_FIELD(Odd, "odd"));

namespace sdk::testing {
namespace {

using meta::typeOf;

// Each case goes through shortName. Row** drops one reference, finds no list and reads "*main.Row"
// after its last dot, which gives "Row". List<string*> gets "[]", then "*string" loses its leading
// mark. "[1]string" has no dot and is kept whole, while std::array<Row,1> keeps only "Row". A
// namespace counts only when an unnamed record is inside, so Issue stays "Issue" even with one.
TEST(ModelTypeName, NamedTypesAndTheirWrappings) {
  struct Case {
    std::string_view ns;
    const meta::Type* type;
    std::string_view want;
  } cases[] = {
      {"", typeOf<std::string>(), "string"},
      {"", typeOf<meta::List<std::string>>(), "[]string"},
      {"", typeOf<Issue>(), "Issue"},
      {"", typeOf<meta::List<Issue>>(), "[]Issue"},
      {"commenter.issues", typeOf<Issue>(), "Issue"},
      {"", typeOf<Lower>(), "lower"},
      {"", typeOf<std::shared_ptr<Row>>(), "Row"},
      {"", typeOf<std::shared_ptr<meta::List<Row>>>(), "[]Row"},
      {"", typeOf<meta::List<std::shared_ptr<Row>>>(), "[]Row"},
      {"", typeOf<Row**>(), "Row"},
      {"", typeOf<meta::List<meta::List<std::string>>>(), "[][]string"},
      {"", typeOf<std::string*>(), "string"},
      {"", typeOf<std::shared_ptr<meta::List<std::string>>>(), "[]string"},
      {"", typeOf<meta::List<std::string*>>(), "[]string"},
      {"", typeOf<std::array<std::string, 1>>(), "[1]string"},
      {"", typeOf<std::array<Row, 1>>(), "Row"},
      {"", typeOf<double>(), "float64"},
      {"", typeOf<std::int64_t>(), "int"},
  };
  for (const auto& c : cases) EXPECT_EQ(ostrelTypeName(c.ns, c.type), c.want) << c.ns << " " << c.type->text;
}

// Take "a.b_c.d": it splits into a, b_c and d. The underscore is a word character, so only the
// first letter of b_c is title-cased, which gives "AB_cD". Only one trailing ".*" is removed, so
// "a.*.*" yields "A*", and ".*" alone leaves one empty piece and an empty name. An array of
// records gets no "[]", because only lists are shown as lists.
TEST(ModelTypeName, UnnamedRecordsAreNamedAfterTheirNamespace) {
  const meta::Type& rec = *typeOf<Anonymous>();
  const meta::Type& list = *typeOf<meta::List<Anonymous>>();
  const meta::Type& ref = *typeOf<std::shared_ptr<Anonymous>>();
  const meta::Type& array = *typeOf<std::array<Anonymous, 2>>();
  const meta::Type& empty = *typeOf<NoFields>();
  const meta::Type& nested = *typeOf<HoldsNamed>();
  // The empty-namespace cases cut these texts after their last dot, so any change in how record
  // texts are written fails here before those cases run.
  ASSERT_EQ(rec.text, "struct { A string }");
  ASSERT_EQ(nested.text, "struct { Rows main.Row }");
  struct Case {
    std::string_view ns;
    const meta::Type* type;
    std::string_view want;
  } cases[] = {
      {"a.b_c.d", &rec, "AB_cD"},
      {"commenter.issues.*", &rec, "CommenterIssues"},
      {"commenter.issues.*", &list, "[]CommenterIssues"},
      {"commenter.issues", &ref, "CommenterIssues"},
      {"x.y", &array, "XY"},
      {"a..b", &rec, "AB"},
      {".*", &rec, ""},
      {"a.*.*", &rec, "A*"},
      {"my-field.x2y.9lives", &rec, "My-FieldX2y9lives"},
      {"", &empty, "struct {}"},
      {"", &nested, "Row }"},
      // Title-casing: separators, joiners, non-ASCII case mappings, bad bytes.
      {"aBC.a$b.a\tb.x_y", &rec, "ABCA$BA\tBX_y"},
      {"\u01c6a", &rec, "\u01c5a"},                           // title case, not upper case
      {"\u00e9a-\u00fcb", &rec, "\u00c9a-\u00dcb"},
      {"a\u00a0b.a\u0085b.a\u2003b", &rec, "A\u00a0BA\u0085BA\u2003B"},  // White_Space separates
      {"a\u00b7b.a\u00e9b", &rec, "A\u00b7bA\u00e9b"},      // other non-ASCII does not
      {"a\xff" "b", &rec, "A\ufffd" "b"},                     // U+FFFD does not separate
      {"-\xe2\x82" "a", &rec, "-\ufffd\ufffd" "a"},           // one U+FFFD per bad byte
  };
  for (const auto& c : cases) EXPECT_EQ(ostrelTypeName(c.ns, c.type), c.want) << c.ns << " " << c.type->text;
}

// Only the outer kind matters here. A fixed-length array counts and a reference to a list does
// not, which is the opposite of the model name's "[]" rule.
TEST(ListTest, ListsAndArraysButNotReferencesToThem) {
  EXPECT_TRUE(isArrayType(typeOf<meta::List<std::string>>()));
  EXPECT_TRUE(isArrayType(typeOf<std::array<Row, 1>>()));
  EXPECT_FALSE(isArrayType(typeOf<std::shared_ptr<meta::List<Row>>>()));
  EXPECT_FALSE(isArrayType(typeOf<Row>()));
  EXPECT_FALSE(isArrayType(typeOf<std::string>()));
}

// Only an empty result warns. "-" gives an empty name silently, and blanks before the comma are
// kept as they stand.
TEST_F(ModelTest, JSONNameIsTheTagUpToItsFirstComma) {
  const meta::Type* str = typeOf<std::string>();
  struct Case {
    std::string_view tag, want;
    bool warns;
  } cases[] = {
      {"path,omitempty", "path", false}, {"prComment", "prComment", false}, {"", "", true},
      {",omitempty", "", true},          {"-", "", false},                  {"-,", "", false},
      {" a b ,x", " a b ", false},
  };
  for (const auto& c : cases) {
    // Each case builds its own record, so the field carries only the tag under test. The warning
    // names the record by "Issue" and the field by "Heads".
    meta::Type record = meta::Type::basic(meta::Kind::Record, "main.Issue");
    record.name = "Issue";
    record.fields.push_back(meta::FieldEntry("Heads", c.tag, "", str, nullptr));
    // The recording hook keeps lines from all earlier cases, so only the lines logged after this
    // mark belong to the current tag.
    const std::size_t before = logged().size();
    EXPECT_EQ(getValidJSONTag(&record, record.fields[0]), c.want) << c.tag;
    std::vector<std::string> lines(logged().begin() + static_cast<std::ptrdiff_t>(before), logged().end());
    EXPECT_EQ(lines, c.warns ? std::vector<std::string>{"warning: Field Heads in Issue do not have JSON tag"}
                             : std::vector<std::string>{})
        << c.tag;
  }
}

// Throwing on an unknown name makes a misspelled case fail the test instead of quietly checking
// another field.
const meta::FieldEntry& fieldOf(const meta::Type* t, std::string_view name) {
  for (const auto& f : t->fields) {
    if (f.name == name) return f;
  }
  throw std::logic_error("no field " + std::string(name));
}

TEST(Description, CallsTheOperationOnAFreshZeroRecord) {
  const meta::Type* d = typeOf<Described>();
  struct Case {
    const meta::Type* type;
    std::string_view field, want;
  } cases[] = {
      {typeOf<Issue>(), "UID", "UID the unique id of the issue"},
      // Declared on a reference only: found by the second search, called on a zero record.
      {d, "Path", "on pointer:"},
      // A text view's type text is "string" too, and its text is used.
      {d, "View", "view"},
      // noexcept does not change the shape.
      {d, "Quiet", "quiet"},
  };
  for (const auto& c : cases) {
    // The call returns the text and an optional error. Every case here must give no error and the
    // operation's own text.
    auto [text, err] = parseDescription(c.type, fieldOf(c.type, c.field));
    EXPECT_FALSE(err) << c.field;
    EXPECT_EQ(text, c.want) << c.field;
  }
}

TEST(Description, MissingOrWrongOperationIsAnError) {
  const meta::Type* d = typeOf<Described>();
  // This is a hand-built copy of Described whose UIDDesc has two text results and no callable. The
  // expected error shows the shape is rejected before anything is called.
  meta::Type twoResults = meta::Type::basic(meta::Kind::Record, "main.Described");
  twoResults.name = "Described";
  twoResults.fields.push_back(meta::FieldEntry("UID", "uid", "", typeOf<std::string>(), nullptr));
  twoResults.methods.push_back({"UIDDesc", false, {}, {&typeOf<std::string>, &typeOf<std::string>}, nullptr});
  struct Case {
    const meta::Type* type;
    std::string_view field, want;
  } cases[] = {
      {d, "UID",
       "cant find description method for UID, please define a method 'UIDDesc() string' in Described"},
      {d, "lower",
       "cant find description method for lower, please define a method 'lowerDesc() string' in Described"},
      {d, "Arg", "wrong signature of Described.ArgDesc, should be 'ArgDesc() string'"},
      {d, "Void", "wrong signature of Described.VoidDesc, should be 'VoidDesc() string'"},
      {d, "Int", "wrong signature of Described.IntDesc, should be 'IntDesc() string'"},
      {d, "Named", "wrong signature of Described.NamedDesc, should be 'NamedDesc() string'"},
      {d, "Chars", "wrong signature of Described.CharsDesc, should be 'CharsDesc() string'"},
      {d, "Bound", "wrong signature of Described.BoundDesc, should be 'BoundDesc() string'"},
      {d, "Moved", "wrong signature of Described.MovedDesc, should be 'MovedDesc() string'"},
      {d, "Shared", "wrong signature of Described.SharedDesc, should be 'SharedDesc() string'"},
      {d, "Odd", "wrong signature of Described.OddDesc, should be 'OddDesc() string'"},
      {d, "Data", "cant find description method for Data, please define a method 'DataDesc() string' in Described"},
      {&twoResults, "UID", "wrong signature of Described.UIDDesc, should be 'UIDDesc() string'"},
  };
  // Every failure must leave the text empty. ASSERT stops the case before an absent error's
  // message is read.
  for (const auto& c : cases) {
    auto [text, err] = parseDescription(c.type, fieldOf(c.type, c.field));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(err) << c.field;
    EXPECT_EQ(err->message, c.want);
  }
}

}  // namespace
}  // namespace sdk::testing

}  // namespace skelvane

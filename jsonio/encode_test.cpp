/*
 * Checks the JSON encoder against exact expected bytes: indented and compact layout, omitempty,
 * number formatting, failure on NaN and infinities, reading the output back with decode, and
 * output split into pieces. Records are described with SKELVANE_RECORD, and each field tag gives a
 * JSON name, ",omitempty", "-" to leave the field out, or "" to keep the member's own name.
 * Several tests start from a non-empty output string or pieces object, which shows that the
 * encoders append to it and leave it untouched when they fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jsonio/testing/encoding.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/jsontext/escaped.h"

namespace skelvane {

namespace {

// Path is omitempty, so an Inner with an empty Path is written as {"on":false}.
struct Inner {
  std::string Path;
  bool On = false;
};

// Absent stays unset and is written as null, while None is set to an empty list and is written as
// []; Hidden is tagged "-" and is never written.
struct Outer {
  std::string Name;
  std::int64_t Count = 0;
  Inner Nested;
  Inner Empty;
  meta::List<std::string> Absent;
  meta::List<std::string> None;
  meta::List<Inner> Items;
  std::map<std::string, std::int64_t> Order;
  std::map<std::string, std::int64_t> NoKeys;
  std::shared_ptr<Inner> Ref;
  std::string Hidden;
  double Ratio = 0;
};

// Every field is omitempty, so each empty kind can be seen dropped, except the record R.
struct Omit {
  bool B = false;
  std::int64_t I = 0;
  std::string S;
  meta::List<std::string> L;
  std::map<std::string, std::string> M;
  std::shared_ptr<Inner> P;
  Inner R;
};

struct Floats {
  double D = 0;
  float F = 0;
};

// Arrays of one array, N deep around an array of two integers.
template <int N>
struct Nested {
  using type = std::array<typename Nested<N - 1>::type, 1>;
};
template <>
struct Nested<0> {
  using type = std::array<std::int64_t, 2>;
};

}  // namespace

SKELVANE_RECORD(Inner, "main", "Inner",
                SKELVANE_FIELD(Path, "path,omitempty"),
                SKELVANE_FIELD(On, "on"));
// The empty tag on Count writes the key under the member name "Count".
SKELVANE_RECORD(Outer, "main", "Outer",
                SKELVANE_FIELD(Name, "name"),
                SKELVANE_FIELD(Count, ""),
                SKELVANE_FIELD(Nested, "nested,omitempty"),
                SKELVANE_FIELD(Empty, "empty"),
                SKELVANE_FIELD(Absent, "absent"),
                SKELVANE_FIELD(None, "none"),
                SKELVANE_FIELD(Items, "items"),
                SKELVANE_FIELD(Order, "order"),
                SKELVANE_FIELD(NoKeys, "noKeys"),
                SKELVANE_FIELD(Ref, "ref"),
                SKELVANE_FIELD(Hidden, "-"),
                SKELVANE_FIELD(Ratio, "ratio"));
SKELVANE_RECORD(Omit, "main", "Omit",
                SKELVANE_FIELD(B, "b,omitempty"),
                SKELVANE_FIELD(I, "i,omitempty"),
                SKELVANE_FIELD(S, "s,omitempty"),
                SKELVANE_FIELD(L, "l,omitempty"),
                SKELVANE_FIELD(M, "m,omitempty"),
                SKELVANE_FIELD(P, "p,omitempty"),
                SKELVANE_FIELD(R, "r,omitempty"));
SKELVANE_RECORD(Floats, "main", "Floats",
                SKELVANE_FIELD(D, "d"),
                SKELVANE_FIELD(F, "f"));

namespace {

Outer sample() {
  Outer o;
  o.Name = "n<1>";
  o.Count = -3;
  o.Nested.Path = "p";
  o.None = std::vector<std::string>{};
  // The second item has an empty Path, so it is written with only its "on" key.
  o.Items = std::vector<Inner>{{"a", true}, {"", false}};
  // Keys are written in byte order: "B" (0x42) comes before "a" (0x61), which comes before "b".
  o.Order = {{"b", 2}, {"B", 1}, {"a", 3}};
  o.Hidden = "never";
  o.Ratio = 0.5;
  return o;
}

// Each level is indented by two spaces, and one newline follows the closing brace.
TEST(EncodeTest, IndentedIsByteExact) {
  std::string out;
  ASSERT_FALSE(jsonio::encodeIndented(out, sample()));
  EXPECT_EQ(out, R"({
  "name": "n\u003c1\u003e",
  "Count": -3,
  "nested": {
    "path": "p",
    "on": false
  },
  "empty": {
    "on": false
  },
  "absent": null,
  "none": [],
  "items": [
    {
      "path": "a",
      "on": true
    },
    {
      "on": false
    }
  ],
  "order": {
    "B": 1,
    "a": 3,
    "b": 2
  },
  "noKeys": {},
  "ref": null,
  "ratio": 0.5
}
)");
}

// Deeper than the indentation written in one piece, too.
template <int N>
void fill(typename Nested<N>::type& a) {
  // Recursion at compile time descends through element 0 of each wrapper and writes {1, 2} into
  // the innermost pair.
  if constexpr (N == 0) {
    a = {1, 2};
  } else {
    fill<N - 1>(a[0]);
  }
}

TEST(EncodeTest, IndentedAtEveryDepth) {
  constexpr int kDepth = 40;
  Nested<kDepth>::type value;
  fill<kDepth>(value);
  std::string want;
  // The array at depth d holds its element at an indent of 2d+2 and closes at 2d. With kDepth 40,
  // the two integers sit at 82 spaces.
  for (int depth = 0; depth <= kDepth; ++depth) want += "[\n" + std::string(2 * depth + 2, ' ');
  want += "1,\n" + std::string(2 * kDepth + 2, ' ') + "2";
  for (int depth = kDepth; depth >= 0; --depth) want += "\n" + std::string(2 * depth, ' ') + "]";
  std::string out;
  // This uses the type-erased overload, with the type taken from typeOf and the value passed by
  // pointer.
  ASSERT_FALSE(jsonio::encodeIndented(out, meta::typeOf<Nested<kDepth>::type>(), &value));
  EXPECT_EQ(out, want + "\n");
}

// The compact form that tests write their expectations in keeps the blanks
// and escaped quotation marks of strings.
TEST(EncodeTest, CompactFormDropsOnlyTheBlanksBetweenTokens) {
  Outer o = sample();
  o.Name = "a \"b\" <1>\n";
  // The leading "x" must survive, because the encoder appends to out.
  std::string out = "x";
  ASSERT_FALSE(jsonio::testing::encodeCompact(out, o));
  EXPECT_EQ(out,
            R"(x{"name":"a \"b\" \u003c1\u003e\n","Count":-3,"nested":{"path":"p","on":false},"empty":{"on":false},)"
            R"("absent":null,"none":[],"items":[{"path":"a","on":true},{"on":false}],"order":{"B":1,"a":3,"b":2},)"
            R"("noKeys":{},"ref":null,"ratio":0.5})");
}

// omitempty drops false, 0, "", an absent or empty list, an empty map and a null pointer. A record
// is always written, even when all of its fields are empty.
TEST(EncodeTest, OmitEmptyLeavesOutEmptyValuesButNotRecords) {
  Omit emptyList;
  // The list is present but empty, and it is left out just like an absent one.
  emptyList.L = std::vector<std::string>{};
  struct Case {
    const char* name;
    Omit value;
    std::string out;
  } cases[] = {
      {"all empty", Omit{}, R"({"r":{"on":false}})"},
      {"an empty list is left out as an absent one is", emptyList, R"({"r":{"on":false}})"},
      {"none empty", Omit{true, 7, "s", std::vector<std::string>{"x"}, {{"k", "v"}}, std::make_shared<Inner>(), {}},
       R"({"b":true,"i":7,"s":"s","l":["x"],"m":{"k":"v"},"p":{"on":false},"r":{"on":false}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    ASSERT_FALSE(jsonio::testing::encodeCompact(out, c.value));
    EXPECT_EQ(out, c.out);
  }
}

TEST(EncodeTest, NumbersAreWrittenAsTheHostWritesThem) {
  struct Case {
    double d;
    float f;
    std::string out;
  };
  // Numbers are written in the shortest form that reads back: 1e20 in full but 1e21 as 1e+21,
  // 0.000001 plain but 1e-7 with an exponent. A float is written by its own precision, so 0.1F
  // gives 0.1.
  const Case cases[] = {
      {0, 0, R"({"d":0,"f":0})"},
      {-0.0, 1.5F, R"({"d":-0,"f":1.5})"},
      {0.1, 0.1F, R"({"d":0.1,"f":0.1})"},
      {1e20, 1e20F, R"({"d":100000000000000000000,"f":100000000000000000000})"},
      {1e21, 1e21F, R"({"d":1e+21,"f":1e+21})"},
      {0.000001, 1e-7F, R"({"d":0.000001,"f":1e-7})"},
      {1.5e-10, 3.4e38F, R"({"d":1.5e-10,"f":3.4e+38})"},
      {123456789.125, -2.5F, R"({"d":123456789.125,"f":-2.5})"},
      {5e-324, 1e-6F, R"({"d":5e-324,"f":0.000001})"},
      {1.7976931348623157e308, 16777216.0F, R"({"d":1.7976931348623157e+308,"f":16777216})"},
      {1234.5678, 0.00123F, R"({"d":1234.5678,"f":0.00123})"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_FALSE(jsonio::testing::encodeCompact(out, Floats{c.d, c.f}));
    EXPECT_EQ(out, c.out);
  }

  std::string out;
  // The int64 extremes are written exactly, with no detour through double.
  meta::List<std::int64_t> ints = std::vector<std::int64_t>{INT64_MIN, 0, INT64_MAX};
  ASSERT_FALSE(jsonio::testing::encodeCompact(out, ints));
  EXPECT_EQ(out, "[-9223372036854775808,0,9223372036854775807]");
}

TEST(EncodeTest, UnsupportedValuesFailAndAppendNothing) {
  // Each of NaN, +Inf and -Inf must fail with a message naming that value.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    std::string out = "keep";
    strfmt::MaybeError err = jsonio::encodeIndented(out, Floats{bad, 0});
    ASSERT_TRUE(err);
    // A failed encoding leaves the earlier content of out as it was.
    EXPECT_EQ(out, "keep");
    EXPECT_EQ(err->message, std::string("json: unsupported value: ") +
                                (std::isnan(bad) ? "NaN" : bad > 0 ? "+Inf" : "-Inf"));
  }
}

TEST(EncodeTest, WhatIsWrittenReadsBack) {
  Outer o = sample();
  o.Ref = std::make_shared<Inner>(Inner{"r\xFF", true});
  std::string out;
  ASSERT_FALSE(jsonio::encodeIndented(out, o));
  Outer back;
  // Hidden is not written, so decoding must keep the value already held.
  back.Hidden = "mine";
  // Maps are not read back; everything else is, and the map fields are skipped.
  strfmt::MaybeError err = jsonio::decode(out, back);
  // The map fields produce an error, yet the other fields are still filled in.
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("maps are not read"), std::string::npos) << err->message;
  EXPECT_EQ(back.Name, o.Name);
  EXPECT_EQ(back.Count, o.Count);
  EXPECT_EQ(back.Nested.Path, "p");
  EXPECT_FALSE(back.Absent.has_value());
  ASSERT_TRUE(back.None.has_value());
  EXPECT_TRUE(back.None->empty());
  ASSERT_EQ(back.Items->size(), 2U);
  EXPECT_TRUE((*back.Items)[0].On);
  ASSERT_NE(back.Ref, nullptr);
  EXPECT_EQ(back.Ref->Path, "r\xEF\xBF\xBD");
  EXPECT_EQ(back.Hidden, "mine");
  EXPECT_EQ(back.Ratio, 0.5);
}

}  // namespace

namespace {

struct Note {
  jsontext::EscapedText Text;
  std::string Tag;
};

}  // namespace

SKELVANE_RECORD(Note, "main", "Note",
                SKELVANE_FIELD(Text, "text"),
                SKELVANE_FIELD(Tag, "tag"));

namespace {

// In pieces, long escaped texts are written from where the records hold
// them; the pieces make the text that one buffer holds, byte for byte.
TEST(EncodeTest, PiecesReferToLongEscapedTextsAndMakeTheSameText) {
  // The text is exactly kReferAtLeast bytes long, and its '<' characters must be escaped.
  const std::string longText(jsonio::TextPieces::kReferAtLeast, '<');
  meta::List<Note> notes = std::vector<Note>{{jsontext::EscapedText("short\n"), "a"},
                                             {jsontext::EscapedText(longText), "b"},
                                             {jsontext::EscapedText(longText + "\n"), "c"}};
  std::string whole;
  ASSERT_FALSE(jsonio::encodeIndented(whole, notes));
  jsonio::TextPieces pieces;
  ASSERT_FALSE(jsonio::encodeIndented(pieces, meta::typeOf<meta::List<Note>>(), &notes));
  EXPECT_EQ(jsonio::testing::joined(pieces), whole);
  const std::vector<std::string_view> views = pieces.pieces();
  // Five pieces: the text up to note b's text, that escaped text, the text between, note c's
  // escaped text, and the rest. The short text "short\n" is copied inline.
  ASSERT_EQ(views.size(), 5U);
  // Equal data pointers show that the piece refers to the record's own escaped bytes rather than a
  // copy.
  EXPECT_EQ(views[1].data(), (*notes)[1].Text.escaped().data());
  EXPECT_EQ(views[3].data(), (*notes)[2].Text.escaped().data());

  // A failed encoding leaves nothing behind.
  meta::List<double> bad = std::vector<double>{std::nan("")};
  // A true result means an error; NaN fails, and the pieces must still join to the earlier output.
  EXPECT_TRUE(jsonio::encodeIndented(pieces, meta::typeOf<meta::List<double>>(), &bad));
  EXPECT_EQ(jsonio::testing::joined(pieces), whole);
}

}  // namespace

}  // namespace skelvane

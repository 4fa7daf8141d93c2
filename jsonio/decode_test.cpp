/*
 * Tests how decoding stores JSON into registered records. It covers key matching, what null does
 * to each kind of field, merging into values that already hold data, and type errors that are
 * reported while the read goes on. It also covers syntax errors that leave the value as it was,
 * integer and float ranges, and string repair. decodeViews is tested with its TextStore, where
 * plain texts point into the input and unescaped ones into the store. Expected messages and
 * offsets are compared in full.
 */
#include <gtest/gtest.h>

#include "jsonio/testing/encoding.h"
#include "skelvane/jsonio/internal.h"
#include "skelvane/jsonio/jsonio.h"

namespace skelvane {

namespace {

// One string field per kind of name tag: a plain name, upper case, "-", empty and ",omitempty".
struct Keys {
  std::string Kind, Skelvane, Name, NameUpper, Hidden, Plain, Opt;
};

struct Leaf {
  std::string A, B;
  std::int64_t N = 0;
  // Defaulted equality lets whole records be compared in EXPECT_EQ.
  bool operator==(const Leaf&) const = default;
};

// One field of each kind the decoder handles differently: scalars, a nested record, lists, a
// reference, a fixed array and a map.
struct Holder {
  std::string Str;
  std::int64_t Int = 0;
  bool Bool = false;
  double Float = 0;
  Leaf Rec;
  meta::List<std::string> Tags;
  meta::List<Leaf> Leaves;
  std::shared_ptr<Leaf> Ref;
  std::array<std::int64_t, 2> Pair{};
  std::map<std::string, std::string> Map;
};

// Integer widths and floats, to probe range limits per type.
struct Numbers {
  std::int64_t I = 0;
  long long I64 = 0;
  int I32 = 0;
  signed char I8 = 0;
  std::uint64_t U64 = 0;
  unsigned char U8 = 0;
  double F64 = 0;
  float F32 = 0;
};

}  // namespace

SKELVANE_RECORD(Keys, "main", "Keys",
                SKELVANE_FIELD(Kind, "kind"),
                SKELVANE_FIELD(Skelvane, "skelvane"),
                SKELVANE_FIELD(Name, "name"),
                SKELVANE_FIELD(NameUpper, "NAME"),
                SKELVANE_FIELD(Hidden, "-"),
                SKELVANE_FIELD(Plain, ""),
                SKELVANE_FIELD(Opt, ",omitempty"));
SKELVANE_RECORD(Leaf, "main", "Leaf",
                SKELVANE_FIELD(A, "a"),
                SKELVANE_FIELD(B, "b"),
                SKELVANE_FIELD(N, "n"));
SKELVANE_RECORD(Holder, "main", "Holder",
                SKELVANE_FIELD(Str, "str"),
                SKELVANE_FIELD(Int, "int"),
                SKELVANE_FIELD(Bool, "bool"),
                SKELVANE_FIELD(Float, "float"),
                SKELVANE_FIELD(Rec, "rec"),
                SKELVANE_FIELD(Tags, "tags"),
                SKELVANE_FIELD(Leaves, "leaves"),
                SKELVANE_FIELD(Ref, "ref"),
                SKELVANE_FIELD(Pair, "pair"),
                SKELVANE_FIELD(Map, "map"));
SKELVANE_RECORD(Numbers, "main", "Numbers",
                SKELVANE_FIELD(I, "i"),
                SKELVANE_FIELD(I64, "i64"),
                SKELVANE_FIELD(I32, "i32"),
                SKELVANE_FIELD(I8, "i8"),
                SKELVANE_FIELD(U64, "u64"),
                SKELVANE_FIELD(U8, "u8"),
                SKELVANE_FIELD(F64, "f64"),
                SKELVANE_FIELD(F32, "f32"));

namespace {

using Strings = std::vector<std::string>;

TEST(DecodeTest, KeysMatchExactlyElseUnderCaseFolding) {
  struct Case {
    std::string json;
    // A member pointer to the field that must end up holding "v".
    std::string Keys::*field;  // the one field that must hold "v"
  };
  const Case cases[] = {
      {R"({"kind":"v"})", &Keys::Kind},
      {R"({"KinD":"v"})", &Keys::Kind},
      {R"({"\u212Aind":"v"})", &Keys::Kind},     // Kelvin sign folds to k
      {"{\"\xE2\x84\xAAind\":\"v\"}", &Keys::Kind},  // the same, not escaped
      {R"({"\u017Fkelvane":"v"})", &Keys::Skelvane},  // long s folds to s
      {R"({"\u0073kelvane":"v"})", &Keys::Skelvane},  // escapes are decoded before matching
      {R"({"name":"v"})", &Keys::Name},
      {R"({"NAME":"v"})", &Keys::NameUpper},  // an exact match wins over an earlier folded one
      {R"({"Name":"v"})", &Keys::Name},       // folded: the first field in order
      {R"({"plain":"v"})", &Keys::Plain},     // no JSON name: the program name
      {R"({"Opt":"v"})", &Keys::Opt},
  };
  for (const Case& c : cases) {
    Keys k;
    ASSERT_FALSE(jsonio::decode(c.json, k)) << c.json;
    EXPECT_EQ(k.*(c.field), "v") << c.json;
    // Exactly one field may be set, so a key never lands in two fields and the "-" field is never
    // reached.
    int set = 0;
    for (auto f : {&Keys::Kind, &Keys::Skelvane, &Keys::Name, &Keys::NameUpper, &Keys::Hidden, &Keys::Plain,
                   &Keys::Opt}) {
      set += !(k.*f).empty();
    }
    EXPECT_EQ(set, 1) << c.json;
  }
}

// Neither "-" nor the program name "Hidden" reaches the field tagged "-", and unknown keys are
// skipped with their nested values.
TEST(DecodeTest, KeysThatMatchNothingAreSkipped) {
  Keys k;
  ASSERT_FALSE(jsonio::decode(R"({"-":"x","Hidden":"x","k\u0131nd":"x","other":{"a":[1,{"b":null}]},"kind":"v"})",
                              k));
  EXPECT_EQ(k.Hidden, "");
  EXPECT_EQ(k.Kind, "v");  // U+0131 (dotless i) does not fold to i
}

// Every field holds a non-zero value, so a test can see which ones a null cleared.
Holder filled() {
  Holder h;
  h.Str = "keep";
  h.Int = 5;
  h.Bool = true;
  h.Float = 1.5;
  h.Rec = {"a", "b", 1};
  h.Tags = Strings{"t"};
  h.Leaves = std::vector<Leaf>{{"x", "y", 2}};
  h.Ref = std::make_shared<Leaf>();
  h.Pair = {7, 8};
  h.Map = {{"k", "v"}};
  return h;
}

// Null keeps scalars, records and fixed arrays as they were, but makes lists absent, the reference
// null and the map empty.
TEST(DecodeTest, NullLeavesFieldsAsTheyWereButEmptiesListsAndReferences) {
  Holder h = filled();
  ASSERT_FALSE(jsonio::decode(R"({"str":null,"int":null,"bool":null,"float":null,"rec":null,"pair":null,
                                  "tags":null,"leaves":null,"ref":null,"map":null})",
                              h));
  EXPECT_EQ(h.Str, "keep");
  EXPECT_EQ(h.Int, 5);
  EXPECT_TRUE(h.Bool);
  EXPECT_EQ(h.Float, 1.5);
  EXPECT_EQ(h.Rec, (Leaf{"a", "b", 1}));
  EXPECT_EQ(h.Pair, (std::array<std::int64_t, 2>{7, 8}));
  EXPECT_FALSE(h.Tags.has_value());
  EXPECT_FALSE(h.Leaves.has_value());
  EXPECT_EQ(h.Ref, nullptr);
  EXPECT_TRUE(h.Map.empty());

  Holder top = filled();
  // A top-level null changes nothing at all.
  ASSERT_FALSE(jsonio::decode(" null ", top));
  EXPECT_EQ(top.Str, "keep");
  EXPECT_TRUE(top.Tags.has_value());
}

TEST(DecodeTest, NullElementsAreZeroInNewElementsAndKeepOldOnes) {
  Holder h;
  // New elements decoded from null are zero values.
  ASSERT_FALSE(jsonio::decode(R"({"tags":["a",null],"leaves":[null,{"a":"x"}]})", h));
  EXPECT_EQ(h.Tags, (Strings{"a", ""}));
  EXPECT_EQ(h.Leaves, (std::vector<Leaf>{{}, {"x", "", 0}}));
  // Null on an element that already exists keeps it: "a" and "b" stay, and "c" is added as the
  // third.
  ASSERT_FALSE(jsonio::decode(R"({"tags":["a","b"],"tags":[null,null,"c"]})", h));
  EXPECT_EQ(h.Tags, (Strings{"a", "b", "c"}));
}

TEST(DecodeTest, RepeatedKeysDecodeIntoTheSameField) {
  Holder h;
  ASSERT_FALSE(jsonio::decode(R"({"rec":{"a":"1","b":"2"},"rec":{"b":"3"},"str":"x","str":"y"})", h));
  // The second "rec" merges into the first: b becomes "3", and a keeps "1".
  EXPECT_EQ(h.Rec, (Leaf{"1", "3", 0}));
  EXPECT_EQ(h.Str, "y");

  // Index by index into the existing elements, then the new length.
  ASSERT_FALSE(jsonio::decode(R"({"leaves":[{"a":"1","n":1},{"a":"2"}],"leaves":[{"b":"b"}]})", h));
  EXPECT_EQ(h.Leaves, (std::vector<Leaf>{{"1", "b", 1}}));
  ASSERT_FALSE(jsonio::decode(R"({"tags":["x"],"tags":[]})", h));
  // An empty JSON list leaves a present, empty list; null leaves none.
  EXPECT_EQ(h.Tags, Strings{});
  ASSERT_FALSE(jsonio::decode(R"({"tags":["x"],"tags":null})", h));
  EXPECT_FALSE(h.Tags.has_value());
}

TEST(DecodeTest, TypeErrorsDoNotStopTheReadAndTheFirstIsReported) {
  Holder h;
  // str gets a number first, and that error is the one reported. rec.a, the second leaf's b and
  // bool are still stored after it, while the tags field given an object stays absent.
  strfmt::MaybeError err = jsonio::decode(
      R"({"str":5,"rec":{"n":"7","a":"x"},"int":true,"tags":{"a":[1,[2]]},"leaves":[{"n":1.5},{"b":"y"}],"bool":true})",
      h);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "json: cannot unmarshal number into Go struct field Holder.str of type string");
  EXPECT_EQ(h.Rec.A, "x");
  EXPECT_FALSE(h.Tags.has_value());
  ASSERT_TRUE(h.Leaves.has_value());
  EXPECT_EQ(h.Leaves->size(), 2U);
  EXPECT_EQ((*h.Leaves)[1].B, "y");
  EXPECT_TRUE(h.Bool);

  struct Case {
    std::string json, message;
  };
  // A field error names the record type holding the field, then the path of JSON keys from the
  // top; a mismatch at the top names the target type.
  const Case cases[] = {
      {R"({"rec":{"n":"7"}})", "json: cannot unmarshal string into Go struct field Leaf.rec.n of type int"},
      {R"({"leaves":[{},{"n":1.5}]})",
       "json: cannot unmarshal number 1.5 into Go struct field Leaf.leaves.n of type int"},
      {R"({"tags":[1]})", "json: cannot unmarshal number into Go struct field Holder.tags of type string"},
      {R"({"rec":[]})", "json: cannot unmarshal array into Go struct field Holder.rec of type main.Leaf"},
      {R"({"bool":"true"})", "json: cannot unmarshal string into Go struct field Holder.bool of type bool"},
      {R"({"float":false})", "json: cannot unmarshal bool into Go struct field Holder.float of type float64"},
      {R"({"tags":{}})", "json: cannot unmarshal object into Go struct field Holder.tags of type []string"},
      {R"([])", "json: cannot unmarshal array into Go value of type main.Holder"},
      {R"("x")", "json: cannot unmarshal string into Go value of type main.Holder"},
  };
  for (const Case& c : cases) {
    // A fresh Holder each time, so no case depends on what an earlier one stored.
    Holder fresh;
    err = jsonio::decode(c.json, fresh);
    ASSERT_TRUE(err) << c.json;
    EXPECT_EQ(err->message, c.message) << c.json;
  }
}

TEST(DecodeTest, SyntaxErrorStoresNothing) {
  Holder h;
  // The '}' after the trailing comma is at offset 24. Nothing before it is stored, not even str.
  strfmt::MaybeError err = jsonio::decode(R"({"str":"x","tags":["a"],})", h);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "invalid character '}' looking for beginning of object key string at offset 24");
  EXPECT_EQ(h.Str, "");
  EXPECT_FALSE(h.Tags.has_value());
  // Empty input, extra bytes before the object, and a second top-level value are all errors.
  EXPECT_TRUE(jsonio::decode("", h));
  EXPECT_TRUE(jsonio::decode("\xEF\xBB\xBF{}", h));
  EXPECT_TRUE(jsonio::decode("{} {}", h));
}

TEST(DecodeTest, IntegersTakeOnlyIntegerLiteralsInRange) {
  struct Case {
    std::string json;
    bool ok;
  };
  const Case cases[] = {
      {R"({"i":0})", true},
      {R"({"i":-0})", true},
      {R"({"i":9223372036854775807})", true},
      {R"({"i":-9223372036854775808})", true},
      {R"({"i":9223372036854775808})", false},
      {R"({"i":-9223372036854775809})", false},
      {R"({"i":18446744073709551616})", false},
      {R"({"i":1.0})", false},
      {R"({"i":1e2})", false},
      {R"({"i":"1"})", false},
      {R"({"i64":-9223372036854775808})", true},
      {R"({"i32":-2147483648})", true},
      {R"({"i32":2147483648})", false},
      {R"({"i8":-128})", true},
      {R"({"i8":128})", false},
      {R"({"u64":18446744073709551615})", true},
      {R"({"u64":18446744073709551616})", false},
      {R"({"u8":255})", true},
      {R"({"u8":256})", false},
      {R"({"u8":-1})", false},
      {R"({"u8":-0})", false},
      {R"({"f64":1e2})", true},
      {R"({"f64":-0.5E-3})", true},
      {R"({"f64":1e400})", false},
      {R"({"f64":1e-400})", true},
      {R"({"f32":3.4e38})", true},
      {R"({"f32":1e39})", false},
  };
  for (const Case& c : cases) {
    Numbers n;
    strfmt::MaybeError err = jsonio::decode(c.json, n);
    EXPECT_EQ(!err, c.ok) << c.json << (err ? ": " + err->message : "");
  }

  Numbers n;
  ASSERT_FALSE(jsonio::decode(
      R"({"i":-9223372036854775808,"i64":42,"i32":-7,"i8":-128,"u64":18446744073709551615,"u8":200,"f64":-0.5E-3,"f32":0.25})",
      n));
  EXPECT_EQ(n.I, INT64_MIN);
  EXPECT_EQ(n.I64, 42);
  EXPECT_EQ(n.I32, -7);
  EXPECT_EQ(n.I8, -128);
  EXPECT_EQ(n.U64, UINT64_MAX);
  EXPECT_EQ(n.U8, 200);
  EXPECT_EQ(n.F64, -0.0005);
  EXPECT_EQ(n.F32, 0.25F);

  strfmt::MaybeError err = jsonio::decode(R"({"i":1e2})", n);
  ASSERT_TRUE(err);
  // The message quotes the number as written, here "1e2".
  EXPECT_EQ(err->message, "json: cannot unmarshal number 1e2 into Go struct field Numbers.i of type int");
}

TEST(DecodeTest, StringsDecodeEscapesAndRepairInvalidUtf8) {
  // The replacement sequence that invalid input is turned into.
  const std::string kFFFD = "\xEF\xBF\xBD";
  struct Case {
    std::string json, text;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("\ud834\udd1e")", "\xF0\x9D\x84\x9E"},
      {R"("\ud800")", kFFFD},
      {R"("\ud800x")", kFFFD + "x"},
      {R"("\ud800\u0041")", kFFFD + "A"},
      {R"("\udc00\ud800")", kFFFD + kFFFD},
      {R"("\ud800\ud800\udc00")", kFFFD + "\xF0\x90\x80\x80"},
      {"\"a\xFF" "b\"", "a" + kFFFD + "b"},
      {"\"\xE2\x82\"", kFFFD + kFFFD},                 // cut sequence: each byte
      {"\"\xED\xA0\x80\"", kFFFD + kFFFD + kFFFD},     // an encoded surrogate
      {"\"\xC0\xAF\"", kFFFD + kFFFD},                 // overlong
      {"\"\xC3\xA9\\n\xFF\"", "\xC3\xA9\n" + kFFFD},  // valid, escaped and invalid together
      {"\"\x7F\"", "\x7F"},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so each case shows the old contents are replaced, not appended to.
    std::string s = "old";
    ASSERT_FALSE(jsonio::decode(c.json, s)) << c.json;
    EXPECT_EQ(s, c.text) << c.json;
  }
  // Invalid bytes elsewhere in the text do not disturb valid strings.
  Holder h;
  // Key "x" holds an invalid byte and is skipped; the valid multi-byte text in str comes through
  // unchanged.
  ASSERT_FALSE(jsonio::decode("{\"x\":\"\xFF\",\"str\":\"\xC3\xA9t\xC3\xA9\",\"tags\":[\"\xFF\"]}", h));
  EXPECT_EQ(h.Str, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(h.Tags, Strings{kFFFD});
}

TEST(DecodeTest, ReferencesArraysAndMaps) {
  Holder h;
  // A null reference gets a new target to decode into.
  ASSERT_FALSE(jsonio::decode(R"({"ref":{"a":"made"},"pair":[1,2,3]})", h));
  ASSERT_NE(h.Ref, nullptr);
  EXPECT_EQ(h.Ref->A, "made");
  EXPECT_EQ(h.Pair, (std::array<std::int64_t, 2>{1, 2}));  // extra elements dropped
  ASSERT_FALSE(jsonio::decode(R"({"pair":[5]})", h));
  EXPECT_EQ(h.Pair, (std::array<std::int64_t, 2>{5, 0}));  // missing ones zeroed

  // A map field is an error, but the read goes on, so str is still stored.
  strfmt::MaybeError err = jsonio::decode(R"({"map":{"k":"v"},"str":"later"})", h);
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("maps are not read"), std::string::npos) << err->message;
  EXPECT_EQ(h.Str, "later");
}

TEST(DecodeTest, DepthLimitHoldsInSkippedValues) {
  auto arrays = [](int n) { return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']'); };
  Holder h;
  // The object is one level, so 9999 arrays inside it make 10000.
  EXPECT_FALSE(jsonio::decode("{\"unknown\":" + arrays(jsonio::kMaxDepth - 1) + ",\"str\":\"x\"}", h));
  EXPECT_EQ(h.Str, "x");
  strfmt::MaybeError err = jsonio::decode("{\"unknown\":" + arrays(jsonio::kMaxDepth) + "}", h);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "exceeded max depth of 10000 at offset 10010");
  // A hundred thousand levels under a known list field fail the same way.
  EXPECT_TRUE(jsonio::decode("{\"tags\":" + arrays(100000) + "}", h));
}

TEST(DecodeTest, LargeListsKeepEveryElement) {
  // A skipped key with nested arrays comes before the list, to show that skipping does not disturb
  // what follows.
  std::string json = "{\"skip\":[[1],[2,3]],\"leaves\":[";
  for (int i = 0; i < 1000; ++i) json += (i ? "," : "") + std::string("{\"n\":") + std::to_string(i) + "}";
  json += "],\"tags\":[\"a\",\"b\"]}";
  Holder h;
  ASSERT_FALSE(jsonio::decode(json, h));
  ASSERT_EQ(h.Leaves->size(), 1000U);
  EXPECT_EQ((*h.Leaves)[999].N, 999);
  EXPECT_EQ(h.Tags, (Strings{"a", "b"}));
}

// No reference and no map, so a decode into it checks and stores in one pass.
struct Flat {
  std::string Str;
  Leaf Rec;
  meta::List<std::string> Tags;
  meta::List<Leaf> Leaves;
  std::array<std::int64_t, 2> Pair{};
};

}  // namespace

SKELVANE_RECORD(Flat, "main", "Flat",
                SKELVANE_FIELD(Str, "str"),
                SKELVANE_FIELD(Rec, "rec"),
                SKELVANE_FIELD(Tags, "tags"),
                SKELVANE_FIELD(Leaves, "leaves"),
                SKELVANE_FIELD(Pair, "pair"));

namespace {

// One pass checks and stores at once: a syntax error met after values were
// stored, merged and emptied puts the value back exactly as it was, and wins
// over a type error met before it. A value that holds references is checked
// whole first instead, so its references' targets are never touched.
TEST(DecodeTest, SyntaxErrorLateLeavesTheValueAsItWas) {
  // Leaves the object open after a comma; each tail then finishes it or breaks it. The prefix is
  // 102 bytes, so each expected offset is 102 plus the position in the tail.
  const std::string stores =
      R"({"str":"new","rec":{"a":"A"},"rec":{"n":"x"},"tags":null,"leaves":[{"b":"B"},null,{"n":3}],"pair":[9],)";
  struct Case {
    std::string tail, message;
  } cases[] = {
      {R"("unknown":[1,{"a":tru}]})", "invalid character '}' in literal true (expecting 'e') at offset 123"},
      {R"("str":"\x"})", "invalid character 'x' in string escape code at offset 110"},
      {"\"str\":\"a\"", "unexpected end of JSON input"},
      {"\"str\":\"a\"}  x", "invalid character 'x' after top-level value at offset 114"},
      {"\"deep\":" + std::string(jsonio::kMaxDepth, '[') + std::string(jsonio::kMaxDepth, ']') + "}",
       "exceeded max depth of 10000 at offset 10108"},
  };
  for (const Case& c : cases) {
    Flat f;
    f.Str = "old";
    f.Rec = {"a", "b", 1};
    f.Tags = Strings{"t"};
    f.Leaves = std::vector<Leaf>{{"x", "y", 2}};
    f.Pair = {7, 8};
    std::string before, after;
    // Encoding before and after compares the whole value, including lists that were emptied or
    // merged along the way.
    ASSERT_FALSE(jsonio::testing::encodeCompact(before, f));
    strfmt::MaybeError err = jsonio::decode(stores + c.tail, f);
    ASSERT_TRUE(err) << c.tail;
    EXPECT_EQ(err->message, c.message) << c.tail;
    ASSERT_FALSE(jsonio::testing::encodeCompact(after, f));
    EXPECT_EQ(after, before) << c.tail;
  }

  Holder h = filled();
  // A second handle on the old target shows it is unchanged even though h.Ref could be replaced.
  const std::shared_ptr<Leaf> target = h.Ref;
  const Leaf kept = *target;
  strfmt::MaybeError err = jsonio::decode(R"({"ref":{"a":"changed"},"str":1,"tags":[)", h);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "unexpected end of JSON input");
  EXPECT_EQ(*target, kept);
  EXPECT_EQ(h.Str, "keep");
}

}  // namespace

namespace {

// Text view fields can only be filled by decodeViews.
struct Views {
  std::string_view A, B;
  meta::List<std::string_view> More;
};

}  // namespace

SKELVANE_RECORD(Views, "main", "Views",
                SKELVANE_FIELD(A, "a"),
                SKELVANE_FIELD(B, "b"),
                SKELVANE_FIELD(More, "more"));

namespace {

TEST(decodeViews, PlainTextsReferToTheInputOthersToTheStore) {
  // Holds a plain text, escapes, an unpaired surrogate, an invalid byte and an empty text.
  std::string text = std::string(R"({"a":"plain","b":"t\u00e9\n\"x\"","more":["\ud800", "bad )") + "\xff" +
                     R"( byte", ""]})";
  jsonio::TextStore store;
  Views v;
  ASSERT_FALSE(jsonio::decodeViews(text, v, store));
  EXPECT_EQ(v.A, "plain");
  // A text with nothing to unescape points into the input itself.
  EXPECT_TRUE(v.A.data() >= text.data() && v.A.data() < text.data() + text.size());
  EXPECT_EQ(v.B, "t\xc3\xa9\n\"x\"");
  // An unescaped text lives in the store, not in the input.
  EXPECT_FALSE(v.B.data() >= text.data() && v.B.data() < text.data() + text.size());
  ASSERT_TRUE(v.More.has_value());
  EXPECT_EQ((*v.More)[0], "\xef\xbf\xbd");
  EXPECT_EQ((*v.More)[1], "bad \xef\xbf\xbd byte");
  EXPECT_EQ((*v.More)[2], "");

  // Views into the store survive later, larger texts.
  std::string big = "{\"b\":\"" + std::string(3 << 20, 'y') + "\\n\"}";
  Views w;
  ASSERT_FALSE(jsonio::decodeViews(big, w, store));
  EXPECT_EQ(v.B, "t\xc3\xa9\n\"x\"");
  // The escaped line feed adds one byte to the 3 << 20 letters.
  EXPECT_EQ(w.B.size(), (3u << 20) + 1);

  std::string out;
  ASSERT_FALSE(jsonio::testing::encodeCompact(out, v));
  EXPECT_EQ(out, R"({"a":"plain","b":"té\n\"x\"","more":["�","bad � byte",""]})");
}

}  // namespace

namespace {

// A raw string, a kept escaped text and a plain string, all given the same JSON text.
struct Passing {
  jsontext::RawString Raw;
  jsontext::EscapedText Kept;
  std::string Plain;
};

}  // namespace

SKELVANE_RECORD(Passing, "main", "Passing",
                SKELVANE_FIELD(Raw, "raw"),
                SKELVANE_FIELD(Kept, "kept"),
                SKELVANE_FIELD(Plain, "plain"));

namespace {

// Texts that only pass through are kept escaped: the raw ones as they stand
// in the text, the kept ones as the writer writes them. Either is written as
// the same text in a plain string would be.
TEST(decodeViews, EscapedTextsPassThroughAsTheyAre) {
  // Holds quote and "<" escapes, an escaped slash, an unpaired surrogate and an invalid byte.
  const std::string body = R"(q\"\u003c\/\ud800 )" "\xFF";
  const std::string text = R"({"raw":")" + body + R"(","kept":")" + body + R"(","plain":")" + body + R"("})";
  jsonio::TextStore store;
  Passing p;
  ASSERT_FALSE(jsonio::decodeViews(text, p, store));
  // The raw body is the exact bytes between the quotes and points into the input.
  EXPECT_EQ(p.Raw.body(), body);
  EXPECT_TRUE(p.Raw.body().data() >= text.data() && p.Raw.body().data() < text.data() + text.size());
  // The kept form drops the needless slash escape and turns the surrogate and the invalid byte
  // into the replacement sequence; the quote and "<" escapes stay.
  EXPECT_EQ(p.Kept.escaped(), R"(q\"\u003c/)" "\xEF\xBF\xBD \xEF\xBF\xBD");
  EXPECT_EQ(p.Kept.text(), p.Plain);
  EXPECT_EQ(p.Raw.text(), p.Plain);

  std::string out;
  ASSERT_FALSE(jsonio::testing::encodeCompact(out, p));
  const std::string written = R"("q\"\u003c/)" "\xEF\xBF\xBD \xEF\xBF\xBD\"";
  // All three fields write the same JSON text.
  EXPECT_EQ(out, R"({"raw":)" + written + R"(,"kept":)" + written + R"(,"plain":)" + written + "}");

  Passing none;
  // An escaped text field still takes only strings.
  strfmt::MaybeError err = jsonio::decodeViews(R"({"kept":1})", none, store);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "json: cannot unmarshal number into Go struct field Passing.kept of type string");
}

// Text views and raw texts refer into the text or a store: a plain decode,
// which has no store, refuses them.
TEST(decodeViews, PlainDecodeRefusesTextViews) {
  Views views;
  Passing raw;
  struct Case {
    const char* name;
    strfmt::MaybeError err;
  } cases[] = {
      {"text views", jsonio::decode(R"({"a":"x","b":"y"})", views)},
      {"raw texts", jsonio::decode(R"({"raw":"x"})", raw)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.err);
    EXPECT_NE(c.err->message.find("text store"), std::string::npos) << c.err->message;
  }
}

}  // namespace

}  // namespace skelvane

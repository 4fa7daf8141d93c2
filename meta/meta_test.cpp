/*
 * Checks type descriptions against declared C++ types: the texts and kinds that typeOf gives, how
 * field and state tags are read, and how operations are found. It also checks the process exit for
 * records that hold themselves, omitempty emptiness, and how Any calls callables with a record
 * state. The described types sit in an unnamed namespace and a ring namespace and are registered
 * at global scope with SKELVANE_RECORD. Types left unregistered show their demangled C++ names.
 * Some tables run their cases in order on one shared record, so a case sees what earlier cases
 * changed.
 */
#include <gtest/gtest.h>

#include "skelvane/meta/meta.h"

// The described types are an author's, outside the framework's namespace: their
// C++ names are the type texts of the types without a description.
namespace {

// Each *Desc function has a different shape: const with no input returning std::string, non-const
// returning a view, and const with an int input. The tests expect all three to be found as
// operations; Plain has no such function.
struct Leaf {
  skelvane::meta::List<std::string> Columns;
  std::string Touch;
  std::int64_t Wrong = 0;
  bool Plain = false;
  std::string ColumnsDesc() const { return "Columns of issue"; }
  std::string_view TouchDesc() { return "t"; }
  int WrongDesc(int) const { return 0; }
};

// Registered with an empty package and name, so its type text is built from its fields: "struct {
// Name string; Inner main.Record }".
struct Anonymous {
  std::string Name;
  Leaf Inner;
};

struct Unlisted {};  // no description of its own
// Only declared, never defined, yet a pointer to it still gets a text from its C++ name.
struct Incomplete;

// Each enumeration takes the kind of its underlying type: std::int64_t gives Int, int gives Int32
// and char gives Other. Its text stays its own C++ name.
enum class Code : std::int64_t { Done = 5 };
enum class Small : int { One = 1 };
enum class Letter : char { A = 'a' };

// Its five fields carry the tag shapes checked by FieldsInDeclarationOrderWithTheirTagsRead.
struct Holder {
  std::string Name;
  std::int64_t Count = 0;
  skelvane::meta::List<Leaf> Leaves;
  std::shared_ptr<Leaf> Ref;
  std::array<std::string, 1> One;
};

// A record whose description operations take and give the record itself.
struct Reflexive {
  std::string Name;
  // Takes the record by const reference, so its parameter is the pointer type *main.Reflexive.
  std::string NameDesc(const Reflexive&) const { return ""; }
  // Gives the record by value, so its result is the record's own description.
  Reflexive OtherDesc() const { return {}; }
  std::string Other;
};

}  // namespace

// Records that hold one another, and one that holds them.
namespace ring {
struct Down;
// Up holds Down through a list, and Down holds Up through shared pointers in a map. Neither holds
// the other directly, yet describing either one reaches the other.
struct Up {
  skelvane::meta::List<Down> Downs;
};
struct Down {
  std::map<std::string, std::shared_ptr<Up>> Ups;
};
// Holds Up by value, so describing it runs into the Up and Down cycle too.
struct Outside {
  ring::Up Up;
};
}  // namespace ring

// Leaf is registered as main.Record, and that is the text the tests expect for it, not its C++
// name.
SKELVANE_RECORD(Leaf, "main", "Record",
                SKELVANE_FIELD(Columns, "columns"),
                SKELVANE_FIELD(Touch, "touch"),
                SKELVANE_FIELD(Wrong, "wrong"),
                SKELVANE_FIELD(Plain, "plain"));
SKELVANE_RECORD(Anonymous, "", "",
                SKELVANE_FIELD(Name, "name"),
                SKELVANE_FIELD(Inner, "inner"));
SKELVANE_RECORD(Reflexive, "main", "Reflexive",
                SKELVANE_FIELD(Name, "name"),
                SKELVANE_FIELD(Other, "other"));
SKELVANE_RECORD(ring::Up, "main", "Up", SKELVANE_FIELD(Downs, "downs"));
SKELVANE_RECORD(ring::Down, "main", "Down", SKELVANE_FIELD(Ups, "ups"));
SKELVANE_RECORD(ring::Outside, "main", "Outside", SKELVANE_FIELD(Up, "up"));
// The tags per field are: omitempty with a state type, an empty tag, a state type alone, the skip
// tag "-", and an option with no name.
SKELVANE_RECORD(Holder, "main", "Holder",
                SKELVANE_FIELD(Name, "name,omitempty", "optional"),
                SKELVANE_FIELD(Count, ""),
                SKELVANE_FIELD(Leaves, "leaves", "produce"),
                SKELVANE_FIELD(Ref, "-"),
                SKELVANE_FIELD(One, ",omitempty"));

namespace skelvane {

namespace {

// Leaves Count unchanged; with Count 41 it returns 42.
std::int64_t work(Holder* h) { return h->Count + 1; }

// std::int64_t and long long are expected to be distinct C++ types, with the texts int and int64.
// A lambda is described from its call operator. char, and an enumeration over char, fall to Other
// with their C++ names.
TEST(typeOf, TypeTexts) {
  auto lambda = [](const Holder&, char) -> std::int64_t { return 0; };
  struct Case {
    const meta::Type* type;
    const char* text;
    meta::Kind kind;
  } cases[] = {
      {meta::typeOf<std::string>(), "string", meta::Kind::String},
      {meta::typeOf<std::int64_t>(), "int", meta::Kind::Int},
      {meta::typeOf<long long>(), "int64", meta::Kind::Int64},
      {meta::typeOf<int>(), "int32", meta::Kind::Int32},
      {meta::typeOf<bool>(), "bool", meta::Kind::Bool},
      {meta::typeOf<double>(), "float64", meta::Kind::Float64},
      {meta::typeOf<meta::List<std::string>>(), "[]string", meta::Kind::List},
      {meta::typeOf<Leaf>(), "main.Record", meta::Kind::Record},
      {meta::typeOf<Leaf*>(), "*main.Record", meta::Kind::Pointer},
      {meta::typeOf<std::shared_ptr<Leaf>>(), "*main.Record", meta::Kind::Pointer},
      {meta::typeOf<meta::List<std::shared_ptr<Leaf>>>(), "[]*main.Record", meta::Kind::List},
      {meta::typeOf<std::array<std::string, 1>>(), "[1]string", meta::Kind::Array},
      {meta::typeOf<std::map<std::string, meta::List<std::string>>>(), "map[string][]string", meta::Kind::Map},
      {meta::typeOf<std::int64_t (*)(Holder*)>(), "func(*main.Holder) int", meta::Kind::Func},
      {meta::typeOf<void (*)()>(), "func()", meta::Kind::Func},
      {meta::typeOf<std::function<std::int64_t(Holder*)>>(), "func(*main.Holder) int", meta::Kind::Func},
      {meta::typeOf<decltype(lambda)>(), "func(*main.Holder, char) int", meta::Kind::Func},
      {meta::typeOf<char>(), "char", meta::Kind::Other},
      {meta::typeOf<Unlisted>(), "(anonymous namespace)::Unlisted", meta::Kind::Other},
      {meta::typeOf<const char*>(), "*char", meta::Kind::Pointer},
      {meta::typeOf<Incomplete*>(), "*(anonymous namespace)::Incomplete", meta::Kind::Pointer},
      {meta::typeOf<meta::List<char>>(), "[]char", meta::Kind::List},
      {meta::typeOf<Anonymous>(), "struct { Name string; Inner main.Record }", meta::Kind::Record},
      {meta::typeOf<meta::List<Anonymous>>(), "[]struct { Name string; Inner main.Record }", meta::Kind::List},
      // An enumeration: its underlying type's kind, its own name.
      {meta::typeOf<Code>(), "(anonymous namespace)::Code", meta::Kind::Int},
      {meta::typeOf<Small>(), "(anonymous namespace)::Small", meta::Kind::Int32},
      {meta::typeOf<Letter>(), "(anonymous namespace)::Letter", meta::Kind::Other},
      {meta::typeOf<Code (*)(Holder*)>(), "func(*main.Holder) (anonymous namespace)::Code", meta::Kind::Func},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type->text, c.text);
    EXPECT_EQ(c.type->kind, c.kind) << c.text;
  }
  // There is one description per type, so asking twice gives the same address.
  EXPECT_EQ(meta::typeOf<Leaf>(), meta::typeOf<Leaf>());
  EXPECT_NE(meta::typeOf<Leaf*>(), meta::typeOf<Holder*>());
  // A reference to a record, and a pointer to const, are the plain pointer.
  for (const meta::Type* fn : {meta::typeOf<std::int64_t (*)(const Holder&)>(), meta::typeOf<void (*)(Holder&&)>(),
                               meta::typeOf<void (*)(const Holder*)>(), meta::typeOf<decltype(lambda)>()}) {
    // A const reference, an rvalue reference, a pointer to const and the lambda's const Holder&
    // all map to the one description of Holder*.
    EXPECT_EQ(fn->params[0], meta::typeOf<Holder*>()) << fn->text;
  }
  // Both are undescribed C++ types, yet each keeps a description of its own.
  EXPECT_NE(meta::typeOf<Unlisted>(), meta::typeOf<Incomplete*>()->elem);
  EXPECT_TRUE(meta::typeOf<Anonymous>()->isUnnamedRecord());
  EXPECT_FALSE(meta::typeOf<Leaf>()->isUnnamedRecord());
  EXPECT_EQ(meta::typeOf<Leaf>()->name, "Record");
  EXPECT_EQ(meta::typeOf<Leaf>()->package, "main");
}

TEST(Record, FieldsInDeclarationOrderWithTheirTagsRead) {
  const meta::Type* t = meta::typeOf<Holder>();
  ASSERT_EQ(t->fields.size(), 5u);
  const meta::FieldEntry& name = t->fields[0];
  EXPECT_EQ(name.name, "Name");
  EXPECT_EQ(name.jsonName, "name");
  EXPECT_EQ(name.codecName, "name");
  // quotedName holds the codec name already written as a JSON string, quotes included.
  EXPECT_EQ(name.quotedName, "\"name\"");
  EXPECT_TRUE(name.omitEmpty);
  EXPECT_EQ(name.state.stateType, "optional");
  EXPECT_EQ(t->fields[1].jsonName, "");
  EXPECT_EQ(t->fields[1].codecName, "Count");  // no tag: the program name
  EXPECT_TRUE(t->fields[3].skipped);
  EXPECT_EQ(t->fields[4].jsonName, "");
  EXPECT_EQ(t->fields[4].codecName, "One");
  EXPECT_TRUE(t->fields[4].omitEmpty);
  Holder h;
  h.Count = 4;
  // at maps a record's address to the address of this field inside it.
  EXPECT_EQ(t->fields[1].at(&h), &h.Count);
}

TEST(Record, JsonTagsAreReadOnce) {
  struct Case {
    const char* tag;
    const char* jsonName;
    bool skipped, omitEmpty;
  } cases[] = {
      {"", "", false, false},         {"a", "a", false, false},          {"a,omitempty", "a", false, true},
      {",omitempty", "", false, true}, {"-", "-", true, false},           {"-,", "-", false, false},
      {"a,string,omitempty", "a", false, true}, {"a,omitemptyx", "a", false, false}, {" a ", " a ", false, false},
  };
  for (const Case& c : cases) {
    // The accessor is null because only the tag is read. "-," names the field "-" and does not
    // skip it, "a,omitemptyx" does not match omitempty, and " a " keeps its spaces. An empty name
    // falls back to Prog.
    const meta::FieldEntry f("Prog", c.tag, "", meta::typeOf<int>(), nullptr);
    EXPECT_EQ(f.jsonName, c.jsonName) << c.tag;
    EXPECT_EQ(f.codecName, *c.jsonName ? c.jsonName : "Prog") << c.tag;
    EXPECT_EQ(f.skipped, c.skipped) << c.tag;
    EXPECT_EQ(f.omitEmpty, c.omitEmpty) << c.tag;
  }
}

TEST(Record, StateTagsAreReadOnce) {
  using Form = meta::StateTag::Form;
  struct Case {
    const char* tag;
    Form form;
    const char* stateType;
    bool sensitive;
    const char* secondPart;
  } cases[] = {
      {"", Form::Valid, "", false, ""},
      {"produce", Form::Valid, "produce", false, ""},
      {"Produce", Form::Valid, "Produce", false, ""},
      {"sensitive", Form::Valid, "", true, ""},
      {"optional,sensitive", Form::Valid, "optional", true, ""},
      {",sensitive", Form::Valid, "", true, ""},
      {"sensitive,sensitive", Form::Valid, "sensitive", true, ""},
      {"produce, sensitive", Form::BadSensitive, "", false, " sensitive"},
      {"produce,", Form::BadSensitive, "", false, ""},
      {"produce,sensitive,x", Form::TooManyParts, "", false, ""},
  };
  // Traced through parse: ",sensitive" gives an empty type, and "sensitive,sensitive" keeps its
  // first part as the type. "produce," is BadSensitive with an empty second part. With three
  // parts, only the form is set.
  for (const Case& c : cases) {
    const meta::StateTag t = meta::StateTag::parse(c.tag);
    EXPECT_EQ(t.form, c.form) << c.tag;
    EXPECT_EQ(t.stateType, c.stateType) << c.tag;
    EXPECT_EQ(t.sensitive, c.sensitive) << c.tag;
    EXPECT_EQ(t.secondPart, c.secondPart) << c.tag;
  }
}

TEST(Record, DescriptionOperationsAreFoundByTheirNames) {
  const meta::Type* t = meta::typeOf<Leaf>();
  ASSERT_EQ(t->methods.size(), 3u);  // Plain has none
  Leaf zero;
  const meta::Method* columns = t->method("ColumnsDesc", false);
  ASSERT_NE(columns, nullptr);
  ASSERT_NE(columns->callText, nullptr);
  // callText runs ColumnsDesc on the record and returns its text as a std::string.
  EXPECT_EQ(columns->callText(&zero), "Columns of issue");
  // A non-const operation is declared on a reference; a view of text is text.
  EXPECT_EQ(t->method("TouchDesc", false), nullptr);
  const meta::Method* touch = t->method("TouchDesc", true);
  ASSERT_NE(touch, nullptr);
  ASSERT_NE(touch->callText, nullptr);
  EXPECT_EQ(touch->callText(&zero), "t");
  const meta::Method* wrong = t->method("WrongDesc", false);
  ASSERT_NE(wrong, nullptr);
  // WrongDesc takes an input, so it gets no text caller, although its parameter and its int
  // result, text int32, are still described.
  EXPECT_EQ(wrong->callText, nullptr);
  ASSERT_EQ(wrong->params.size(), 1u);
  EXPECT_EQ(wrong->results[0]()->text, "int32");
}

// An operation's types are described when asked for: a record's own
// operations may take or give the record.
TEST(Record, OperationsMayTakeOrGiveTheRecord) {
  const meta::Type* t = meta::typeOf<Reflexive>();
  const meta::Method* takes = t->method("NameDesc", false);
  const meta::Method* gives = t->method("OtherDesc", false);
  ASSERT_NE(takes, nullptr);
  ASSERT_NE(gives, nullptr);
  ASSERT_EQ(takes->params.size(), 1u);
  // The const Reflexive& parameter reads as *main.Reflexive, and the by-value result is the very
  // description that was asked for.
  EXPECT_EQ(takes->params[0](), meta::typeOf<Reflexive*>());
  ASSERT_EQ(gives->results.size(), 1u);
  EXPECT_EQ(gives->results[0](), t);
}

// Records that hold one another have no description: the process ends with
// a line that names the record and the records it holds itself through.
TEST(RecordDeathTest, HoldingItselfThroughOtherRecordsEndsTheProcess) {
  // Each EXPECT_EXIT runs the call in a child process and matches the whole stderr line. Reaching
  // Up through a pointer or through Outside gives the same line, starting at Up, because Outside
  // itself is not part of the cycle. Starting from a list of Down names Down first.
  const std::string upDownUp =
      "refusing to start: the record ring::Up holds itself: ring::Up holds ring::Down, which holds ring::Up\n";
  EXPECT_EXIT(meta::typeOf<ring::Up*>(), ::testing::ExitedWithCode(1), "^" + upDownUp + "$");
  EXPECT_EXIT(meta::typeOf<ring::Outside>(), ::testing::ExitedWithCode(1), "^" + upDownUp + "$");
  EXPECT_EXIT(meta::typeOf<meta::List<ring::Down>>(), ::testing::ExitedWithCode(1),
              "^refusing to start: the record ring::Down holds itself: ring::Down holds ring::Up, which holds "
              "ring::Down\n$");
}

TEST(Scalars, EmptyValues) {
  struct Case {
    meta::Any zero, set;
  } cases[] = {
      {meta::Any::of(false), meta::Any::of(true)},
      {meta::Any::of(std::int64_t{0}), meta::Any::of(std::int64_t{-1})},
      {meta::Any::of(0u), meta::Any::of(7u)},
      {meta::Any::of(-0.0), meta::Any::of(0.5)},
      {meta::Any::of(std::string()), meta::Any::of(std::string("x"))},
      {meta::Any::of(std::string_view()), meta::Any::of(std::string_view("x"))},
      {meta::Any::of(std::shared_ptr<Leaf>()), meta::Any::of(std::make_shared<Leaf>())},
      {meta::Any::of(meta::List<int>(std::vector<int>{})), meta::Any::of(meta::List<int>(std::vector<int>{1}))},
  };
  // -0.0 equals 0.0 and so is empty. A present but empty list is empty as well, a null shared_ptr
  // is empty, and a made one is not.
  for (const Case& c : cases) {
    EXPECT_TRUE(meta::isEmptyValue(c.zero.type(), c.zero.ptr())) << c.zero.type()->text;
    EXPECT_FALSE(meta::isEmptyValue(c.set.type(), c.set.ptr())) << c.set.type()->text;
  }
  Leaf record;
  EXPECT_FALSE(meta::isEmptyValue(meta::typeOf<Leaf>(), &record));  // a record is always written
}

TEST(Any, CarriesTheTypeOfItsValue) {
  Holder h;
  meta::Any state = meta::Any::of(&h);
  meta::Any fn = meta::Any::of(&work);
  EXPECT_EQ(state.type()->text, "*main.Holder");
  ASSERT_EQ(fn.type()->params.size(), 1u);
  // The function's parameter and the state share one description address.
  EXPECT_EQ(fn.type()->params[0], state.type());
}

// The calls share one record, in order: a case sees what the ones before it changed.
TEST(Any, CallsEveryCallable) {
  // ops.call takes the callable, the address of the state Any and a result address, and returns
  // whether it called. Traced with Count 41: work returns 42 without changing Count, the plain
  // lambda reads 41, the capturing lambda adds step 2 and returns 43, and the last two read 43.
  Holder h;
  h.Count = 41;
  meta::Any state = meta::Any::of(&h);
  std::int64_t step = 2;
  struct Case {
    const char* name;
    meta::Any fn;
    std::int64_t result;
  } cases[] = {
      {"function pointer", meta::Any::of(&work), 42},
      {"lambda", meta::Any::of([](Holder* x) -> std::int64_t { return x->Count; }), 41},
      {"capturing lambda taking a reference",
       meta::Any::of([step](Holder& x) -> std::int64_t { return x.Count += step; }), 43},
      {"std::function",
       meta::Any::of(std::function<std::int64_t(const Holder*)>([](const Holder* x) { return x->Count; })), 43},
      // An enumeration over the kind int is handed back as that integer.
      {"enumeration result", meta::Any::of([](Holder* x) { return static_cast<Code>(x->Count); }), 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t result = 0;
    EXPECT_TRUE(c.fn.type()->ops.call(c.fn.ptr(), &state, &result)) << c.fn.type()->text;
    EXPECT_EQ(result, c.result) << c.fn.type()->text;
  }
  // A capturing lambda can be neither made nor copied by its description.
  const meta::Any& capturing = cases[2].fn;
  // A capturing lambda has neither a default constructor nor a copy assignment, so create and
  // assign stay unset.
  EXPECT_EQ(capturing.type()->ops.create, nullptr);
  EXPECT_EQ(capturing.type()->ops.assign, nullptr);

  // A reference parameter given a pointer to nothing: not called.
  const meta::Any noRecord = meta::Any::of(static_cast<Holder*>(nullptr));
  std::int64_t result = -1;
  // The call is refused, so result keeps its -1.
  EXPECT_FALSE(capturing.type()->ops.call(capturing.ptr(), &noRecord, &result));
  EXPECT_EQ(result, -1);
}

// A plain pointer and a std::shared_ptr to one record are one type, and a
// reference of either form binds a parameter that takes the record.
TEST(Any, ReferencesToOneRecordAreOneType) {
  struct Pair {
    const meta::Type* a;
    const meta::Type* b;
    bool same;
  } pairs[] = {
      {meta::typeOf<Holder*>(), meta::typeOf<std::shared_ptr<Holder>>(), true},
      {meta::typeOf<Holder*>(), meta::typeOf<const Holder*>(), true},
      {meta::typeOf<Holder**>(), meta::typeOf<std::shared_ptr<Holder>*>(), true},
      {meta::typeOf<Holder>(), meta::typeOf<Holder>(), true},
      {meta::typeOf<Holder*>(), meta::typeOf<Leaf*>(), false},
      {meta::typeOf<std::shared_ptr<Holder>>(), meta::typeOf<std::shared_ptr<Leaf>>(), false},
      {meta::typeOf<Holder*>(), meta::typeOf<Holder>(), false},
      {meta::typeOf<Holder*>(), nullptr, false},
  };
  // Each pair is checked in both orders. The last pair has a null side and so never matches.
  for (const Pair& p : pairs) {
    EXPECT_EQ(meta::sameType(p.a, p.b), p.same) << p.a->text;
    EXPECT_EQ(meta::sameType(p.b, p.a), p.same) << p.a->text;
  }

  auto shared = std::make_shared<Holder>();
  shared->Count = 41;
  const meta::Any sharedState = meta::Any::of(shared);
  const meta::Any plainState = meta::Any::of(shared.get());
  const meta::Any noRecord = meta::Any::of(std::shared_ptr<Holder>());
  struct Case {
    const char* name;
    const meta::Any& state;
    meta::Any fn;
    std::optional<std::int64_t> result;  // none: not called
  } cases[] = {
      {"pointer", sharedState, meta::Any::of([](Holder* h) { return h->Count; }), 41},
      {"reference", sharedState, meta::Any::of([](Holder& h) { return ++h.Count; }), 42},
      {"const reference", sharedState, meta::Any::of([](const Holder& h) { return h.Count; }), 42},
      {"pointer to const", sharedState, meta::Any::of([](const Holder* h) { return h->Count; }), 42},
      {"shared_ptr", sharedState, meta::Any::of([](std::shared_ptr<Holder> h) { return h->Count; }), 42},
      {"pointer to nothing", noRecord, meta::Any::of([](Holder* h) -> std::int64_t { return h ? 1 : -1; }), -1},
      // A std::shared_ptr cannot be made for a record held otherwise, a
      // reference to the state's own pointer not from another form, and a
      // C++ reference not from nothing.
      {"shared from plain", plainState, meta::Any::of([](std::shared_ptr<Holder>) -> std::int64_t { return 0; }),
       std::nullopt},
      {"reference to the pointer", sharedState, meta::Any::of([](Holder*&) -> std::int64_t { return 0; }),
       std::nullopt},
      {"reference to nothing", noRecord, meta::Any::of([](Holder&) -> std::int64_t { return 0; }), std::nullopt},
  };
  // The reference case raises the shared Count from 41 to 42, and later cases read 42. A Holder*
  // parameter given a null shared_ptr is still called, with nullptr, and returns -1.
  for (const Case& c : cases) {
    // Checking with sameType first means an uncalled case comes from the binding rules, not from a
    // type mismatch.
    ASSERT_TRUE(meta::sameType(c.fn.type()->params[0], c.state.type())) << c.name;
    std::int64_t result = 0;
    const bool called = c.fn.type()->ops.call(c.fn.ptr(), &c.state, &result);
    EXPECT_EQ(called, c.result.has_value()) << c.name;
    if (called) {
      EXPECT_EQ(result, c.result) << c.name;
    }
  }
}

TEST(Lists, AbsentAndEmptyStayApart) {
  const meta::Type* t = meta::typeOf<meta::List<std::string>>();
  meta::List<std::string> l;
  // A default List is absent and counts as empty. resize(0) makes it present, still of size 0, and
  // index gives an element's address to write through.
  EXPECT_TRUE(t->ops.isNull(&l));
  EXPECT_TRUE(meta::isEmptyValue(t, &l));
  t->ops.resize(&l, 0);
  EXPECT_FALSE(t->ops.isNull(&l));
  t->ops.resize(&l, 2);
  *static_cast<std::string*>(t->ops.index(&l, 1)) = "x";
  EXPECT_EQ((*l)[1], "x");
}

}  // namespace

}  // namespace skelvane

#include <gtest/gtest.h>

#include "meta/meta.h"

namespace {

struct Leaf {
  meta::List<std::string> Columns;
  std::string ColumnsDesc() const { return "Columns of issue"; }
  std::string_view View() const { return "a view"; }
  std::string Touch() { return "t"; }
  int Wrong(int) const { return 0; }
};

struct Holder {
  std::string Name;
  std::int64_t Count = 0;
  meta::List<Leaf> Leaves;
  std::shared_ptr<Leaf> Ref;
  std::array<std::string, 1> One;
};

}  // namespace

template <>
struct meta::Describe<Leaf> {
  static Type describe() {
    return Record<Leaf>("main", "Record", Field<&Leaf::Columns>("Columns", "columns"),
                        Operation<&Leaf::ColumnsDesc>("ColumnsDesc"), Operation<&Leaf::View>("View"),
                        Operation<&Leaf::Touch>("Touch"),
                        Operation<&Leaf::Wrong>("Wrong"));
  }
};
template <>
struct meta::Describe<Holder> {
  static Type describe() {
    return Record<Holder>("main", "Holder", Field<&Holder::Name>("Name", "name,omitempty", "optional"),
                          Field<&Holder::Count>("Count", ""), Field<&Holder::Leaves>("Leaves", "leaves", "produce"),
                          Field<&Holder::Ref>("Ref", "-"), Field<&Holder::One>("One", ",omitempty"));
  }
};

namespace {

std::int64_t work(Holder* h) { return h->Count + 1; }

TEST(TypeOf, TypeTexts) {
  struct Case {
    const meta::Type* type;
    const char* text;
    meta::Kind kind;
  } cases[] = {
      {meta::TypeOf<std::string>(), "string", meta::Kind::String},
      {meta::TypeOf<std::int64_t>(), "int", meta::Kind::Int},
      {meta::TypeOf<long long>(), "int64", meta::Kind::Int64},
      {meta::TypeOf<int>(), "int32", meta::Kind::Int32},
      {meta::TypeOf<bool>(), "bool", meta::Kind::Bool},
      {meta::TypeOf<double>(), "float64", meta::Kind::Float64},
      {meta::TypeOf<meta::List<std::string>>(), "[]string", meta::Kind::List},
      {meta::TypeOf<Leaf>(), "main.Record", meta::Kind::Record},
      {meta::TypeOf<Leaf*>(), "*main.Record", meta::Kind::Pointer},
      {meta::TypeOf<std::shared_ptr<Leaf>>(), "*main.Record", meta::Kind::Pointer},
      {meta::TypeOf<meta::List<std::shared_ptr<Leaf>>>(), "[]*main.Record", meta::Kind::List},
      {meta::TypeOf<std::array<std::string, 1>>(), "[1]string", meta::Kind::Array},
      {meta::TypeOf<std::map<std::string, meta::List<std::string>>>(), "map[string][]string", meta::Kind::Map},
      {meta::TypeOf<std::int64_t (*)(Holder*)>(), "func(*main.Holder) int", meta::Kind::Func},
      {meta::TypeOf<void (*)()>(), "func()", meta::Kind::Func},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type->text, c.text);
    EXPECT_EQ(c.type->kind, c.kind) << c.text;
  }
  EXPECT_EQ(meta::TypeOf<Leaf>(), meta::TypeOf<Leaf>());
  EXPECT_NE(meta::TypeOf<Leaf*>(), meta::TypeOf<Holder*>());
}

TEST(Record, FieldsInDeclarationOrder) {
  const meta::Type* t = meta::TypeOf<Holder>();
  ASSERT_EQ(t->fields.size(), 5u);
  EXPECT_EQ(t->fields[0].codecName(), "name");
  EXPECT_TRUE(t->fields[0].omitEmpty());
  EXPECT_EQ(t->fields[0].stateTag, "optional");
  EXPECT_EQ(t->fields[1].codecName(), "Count");  // no tag: the program name
  EXPECT_TRUE(t->fields[3].codecSkipped());
  EXPECT_EQ(t->fields[4].codecName(), "One");
  EXPECT_TRUE(t->fields[4].omitEmpty());
  Holder h;
  h.Count = 4;
  EXPECT_EQ(t->fields[1].at(&h), &h.Count);
}

TEST(Record, Operations) {
  const meta::Type* t = meta::TypeOf<Leaf>();
  const meta::Method* desc = t->method("ColumnsDesc", false);
  ASSERT_NE(desc, nullptr);
  ASSERT_NE(desc->callText, nullptr);
  Leaf zero;
  EXPECT_EQ(desc->callText(&zero), "Columns of issue");
  // Every result whose type text is "string" can be called for its text.
  const meta::Method* view = t->method("View", false);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->results[0]->text, "string");
  ASSERT_NE(view->callText, nullptr);
  EXPECT_EQ(view->callText(&zero), "a view");
  EXPECT_NE(t->method("Touch", true), nullptr);
  EXPECT_EQ(t->method("Touch", false), nullptr);
  const meta::Method* wrong = t->method("Wrong", false);
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->callText, nullptr);
  ASSERT_EQ(wrong->params.size(), 1u);
  EXPECT_EQ(wrong->results[0]->text, "int32");
}

TEST(Any, CarriesTypeAndCallsFunctions) {
  Holder h;
  h.Count = 41;
  meta::Any state = meta::Any::Of(&h);
  meta::Any fn = meta::Any::Of(&work);
  EXPECT_EQ(state.type()->text, "*main.Holder");
  ASSERT_EQ(fn.type()->params.size(), 1u);
  EXPECT_EQ(fn.type()->params[0], state.type());
  void* args[] = {state.ptr()};
  std::int64_t result = 0;
  fn.type()->ops.call(fn.ptr(), args, &result);
  EXPECT_EQ(result, 42);
}

TEST(Lists, AbsentAndEmptyStayApart) {
  const meta::Type* t = meta::TypeOf<meta::List<std::string>>();
  meta::List<std::string> l;
  EXPECT_TRUE(t->ops.isNull(&l));
  EXPECT_TRUE(meta::IsEmptyValue(t, &l));
  t->ops.resize(&l, 0);
  EXPECT_FALSE(t->ops.isNull(&l));
  t->ops.resize(&l, 2);
  *static_cast<std::string*>(t->ops.index(&l, 1)) = "x";
  EXPECT_EQ((*l)[1], "x");
}

}  // namespace

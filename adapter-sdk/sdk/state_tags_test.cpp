// State tags, resource entries and described fields.
#include <gtest/gtest.h>

#include "adapter-sdk/sdk/testing/model_test_support.h"

namespace skelvane::sdk::testing {
namespace {

// Shorthand for the string field type that most cases give their field B.
const meta::Type* str() { return meta::typeOf<std::string>(); }

// Each row runs getValidStateTag alone, so the state type is never judged here: 'Produce', and
// even 'sensitive' as a first part, come back as given. Nothing is trimmed, so 'produce,
// sensitive' fails on ' sensitive'. A trailing comma leaves an empty second part, which is refused
// the same way. A third part makes the message quote the whole tag.
TEST(StateTag, SplitsIntoStateTypeAndSensitive) {
  const std::string syntax =
      "parse resource 'a.b' state tag 'produce,sensitive,x' error: the correct syntax should be "
      "'state:\"stateType[,sensitive]\"' or 'state:\"sensitive\"'";
  // The format has 125 characters; its two "%s" are filled with 3 and 19 here.
  EXPECT_EQ(syntax.size(), 125u - 4u + 3u + 19u);
  // An empty err means the call must return no error.
  struct Case {
    std::string_view tag, stateType;
    bool sensitive;
    std::string err;
  } cases[] = {
      {"", "", false, ""},
      {"produce", "produce", false, ""},
      {"Produce", "Produce", false, ""},
      {"sensitive", "", true, ""},
      {"optional,sensitive", "optional", true, ""},
      {",sensitive", "", true, ""},
      {"sensitive,sensitive", "sensitive", true, ""},
      {"produce, sensitive", "", false,
       "parse resource 'a.b' state tag error: invalid sensitive tag ' sensitive', it can only be 'sensitive'"},
      {"produce,", "", false,
       "parse resource 'a.b' state tag error: invalid sensitive tag '', it can only be 'sensitive'"},
      {"produce,sensitive,x", "", false, syntax},
      {"produce,sensitive,", "", false,
       "parse resource 'a.b' state tag 'produce,sensitive,' error: the correct syntax should be "
       "'state:\"stateType[,sensitive]\"' or 'state:\"sensitive\"'"},
  };
  for (const auto& c : cases) {
    // Only the tag varies; 'a.b' is the namespace every expected message quotes.
    const meta::FieldEntry field{"B", "b", c.tag, str(), nullptr};
    auto [stateType, sensitive, err] = getValidStateTag("a.b", field);
    EXPECT_EQ(stateType, c.stateType) << c.tag;
    EXPECT_EQ(sensitive, c.sensitive) << c.tag;
    // A missing error is compared as an empty string, so one column covers both outcomes.
    EXPECT_EQ(err ? err->message : "", c.err) << c.tag;
  }
}

// All calls in one test fill the same model, so tests can check list order and how a later entry
// replaces an earlier one.
class ResourceTest : public ModelTest {
 protected:
  // Each call files field B of a fresh record "main.Holder": B has `type` and
  // the state tag `tag`, and is described unless told otherwise.
  strfmt::MaybeError add(std::string_view ns, std::string_view tag, const meta::Type* type = str(),
                         bool described = true) {
    const meta::Type* h = holder(tag, type, described);
    return addFieldToModel(ns, &model, h, h->fields[0]);
  }
  // Describes field B under the fixed namespace 'a.b', which any error quotes.
  std::pair<CustomField, strfmt::MaybeError> custom(std::string_view tag, const meta::Type* type = str(),
                                                    bool described = true) {
    const meta::Type* h = holder(tag, type, described);
    return createCustomField("a.b", h, h->fields[0]);
  }
  TypeTable types;
  AdapterModel model;

 private:
  // The name list picks the fields given a description; leaving B out makes the description lookup
  // fail and log a warning.
  const meta::Type* holder(std::string_view tag, const meta::Type* type, bool described) {
    return types.record("main.Holder", {{"B", "b", tag, type}},
                        described ? std::vector<std::string_view>{"B"} : std::vector<std::string_view>{});
  }
};

// 'a.b' is filed twice, first as optional and then as produce, so it stands in both lists while
// Model keeps one entry. 'a.items.*' is listed as given, but its Model key drops the '.*', which
// leaves three keys: 'a.b', 'a.c' and 'a.items'.
TEST_F(ResourceTest, FilesTheNamespaceByStateTypeAndTheEntryWithoutItsEnding) {
  EXPECT_FALSE(add("a.b", "optional"));
  EXPECT_FALSE(add("a.c", "require"));
  const meta::Type* list = types.list(types.record("main.Item", {}));
  EXPECT_FALSE(add("a.items.*", "produce,sensitive", list));
  EXPECT_FALSE(add("a.b", "produce", meta::typeOf<bool>()));

  EXPECT_EQ(model.Config.Optional, std::vector<std::string>{"a.b"});
  EXPECT_EQ(model.Config.Require, std::vector<std::string>{"a.c"});
  EXPECT_EQ(model.Config.Produce, (std::vector<std::string>{"a.items.*", "a.b"}));
  ASSERT_EQ(model.Model.size(), 3u);
  // A later entry under the same key replaces the earlier one.
  EXPECT_EQ(model.Model["a.b"].Type, "bool");
  // Described holders give the description 'desc'.
  EXPECT_EQ(model.Model["a.b"].Description, "desc");
  EXPECT_EQ(model.Model["a.items"].Type, "[]Item");
  EXPECT_TRUE(model.Model["a.items"].IsSensitive);
  EXPECT_FALSE(model.Model["a.c"].IsSensitive);
  EXPECT_TRUE(logged().empty());
}

// Every case fails before the append, so no list is ever created and Model stays empty. The
// require check looks only at a trailing '*', so 'a.b*' is refused too. State types are matched
// exactly, so 'Produce' and ' produce' fail, and 'sensitive,sensitive' yields the state type
// 'sensitive'.
TEST_F(ResourceTest, RefusalsChangeNothing) {
  struct Case {
    std::string_view ns, tag, want;
  } cases[] = {
      {"a.b", "", "add resource 'a.b' to model error: should have state tag"},
      {"a.b", "sensitive", "add resource 'a.b' to model error: should have state tag"},
      {"a.b.*", ",sensitive", "add resource 'a.b.*' to model error: should have state tag"},
      {"a.b.*", "require", "parse state type of resource 'a.b.*' error, custom type can not be require resources"},
      {"a.b*", "require", "parse state type of resource 'a.b*' error, custom type can not be require resources"},
      {"a.b", "Produce",
       "parse state type of resource 'a.b' error: invalid state type 'Produce', available types are produce, "
       "optional, require"},
      {"a.b", " produce",
       "parse state type of resource 'a.b' error: invalid state type ' produce', available types are produce, "
       "optional, require"},
      {"a.b", "sensitive,sensitive",
       "parse state type of resource 'a.b' error: invalid state type 'sensitive', available types are produce, "
       "optional, require"},
      {"a.b", "produce, sensitive",
       "parse resource 'a.b' state tag error: invalid sensitive tag ' sensitive', it can only be 'sensitive'"},
  };
  for (const auto& c : cases) {
    auto err = add(c.ns, c.tag);
    ASSERT_TRUE(err) << c.tag;
    EXPECT_EQ(err->message, c.want);
  }
  // An unset list tests false; append creates it on first use, so false here proves nothing was
  // appended.
  EXPECT_FALSE(model.Config.Require || model.Config.Optional || model.Config.Produce);
  EXPECT_TRUE(model.Model.empty());
  EXPECT_TRUE(logged().empty());
}

// The missing description only warns: the resource is still filed with an empty description, and
// createCustomField adds one more warning.
TEST_F(ResourceTest, MissingDescriptionWarnsOnceAndLeavesItEmpty) {
  EXPECT_FALSE(add("a.b", "optional", str(), false));
  EXPECT_EQ(model.Config.Optional, std::vector<std::string>{"a.b"});
  EXPECT_EQ(model.Model["a.b"].Description, "");
  EXPECT_EQ(logged(), std::vector<std::string>{"warning: cant find description method for B, please define a method "
                                                "'BDesc() string' in Holder"});

  auto [entry, err] = custom("", str(), false);
  EXPECT_FALSE(err);
  EXPECT_EQ(entry.Description, "");
  EXPECT_EQ(logged().size(), 2u);
}

// createCustomField takes any state type, even 'nonsense' or an empty one, yet still refuses a bad
// second part such as 'y' in 'x,y'.
TEST_F(ResourceTest, DescribedFieldIgnoresTheStateTypeButNotTheSyntax) {
  struct Case {
    std::string_view tag;
    bool sensitive;
  } cases[] = {{"", false}, {"produce", false}, {"nonsense", false}, {"sensitive", true},
               {"sensitive,sensitive", true}, {",sensitive", true}};
  for (const auto& c : cases) {
    auto [entry, err] = custom(c.tag, types.list(str()));
    EXPECT_FALSE(err) << c.tag;
    EXPECT_EQ(entry.Type, "[]string");
    EXPECT_EQ(entry.Description, "desc");
    EXPECT_EQ(entry.IsSensitive, c.sensitive) << c.tag;
  }
  auto [entry, err] = custom("x,y");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "parse resource 'a.b' state tag error: invalid sensitive tag 'y', it can only be 'sensitive'");
  EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace skelvane::sdk::testing

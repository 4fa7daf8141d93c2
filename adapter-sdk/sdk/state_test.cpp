// The derivation of the whole model from a state record.
#include <gtest/gtest.h>

#include "adapter-sdk/sdk/testing/model_test_support.h"
#include "skelvane/jsonio/jsonio.h"

namespace skelvane {

namespace {

// A state of described records: simple resources below the first level, a
// tagged list of records that hold a tagged record, which holds a list.
struct Cell {
  // Cell lies two levels below the tagged notes.items list, so its field is only described under
  // 'types' and never filed.
  meta::List<std::string> Words;
  std::string WordsDesc() const { return "Words of a cell"; }
};
// Both Sheet fields are type-only because Sheet is reached below a list. Even the 'produce' tag on
// cells files no resource, though cells is still queued for its Cell records.
struct Sheet {
  meta::List<std::string> Heads;
  meta::List<Cell> Cells;
  std::string HeadsDesc() const { return "Sheet heads"; }
  std::string CellsDesc() const { return "Cells"; }
};
// Note is the element of the tagged notes.items list, so its fields go to 'types'. Table is queued
// as type-only, which reduces its 'optional' tag to a check of syntax.
struct Note {
  std::string ID;
  std::int64_t Line = 0;
  Sheet Table;
  std::string IDDesc() const { return "Note id"; }
  std::string LineDesc() const { return "Line of the note"; }
  std::string TableDesc() const { return "Note as a sheet"; }
};
struct Notes {
  meta::List<Note> Items;
  std::string ItemsDesc() const { return "Notes made"; }
};
// Source and Settings carry no state tag, so their records are walked without a 'types' entry, and
// their tagged simple fields become resources.
struct Source {
  std::string Path;
  std::string PathDesc() const { return "Path to the source"; }
};
struct Settings {
  bool Enabled = false;
  Source Src;
  std::string EnabledDesc() const { return "Switch"; }
};
// This is the root. Both fields are records, so both are queued; a simple field here would be
// refused as a first-level resource.
struct WholeState {
  Settings Options;
  Notes Made;
};

}  // namespace

SKELVANE_RECORD(Cell, "main", "Cell",
                SKELVANE_FIELD(Words, "words"));
SKELVANE_RECORD(Sheet, "main", "Sheet",
                SKELVANE_FIELD(Heads, "heads"),
                SKELVANE_FIELD(Cells, "cells", "produce"));
SKELVANE_RECORD(Note, "main", "Note",
                SKELVANE_FIELD(ID, "id"),
                SKELVANE_FIELD(Line, "line"),
                SKELVANE_FIELD(Table, "table", "optional"));
SKELVANE_RECORD(Notes, "main", "Notes",
                SKELVANE_FIELD(Items, "items", "produce"));
// A JSON name is read up to its comma, so 'path,omitempty' walks as 'path', giving
// 'settings.source.path'.
SKELVANE_RECORD(Source, "main", "Source",
                SKELVANE_FIELD(Path, "path,omitempty", "optional"));
SKELVANE_RECORD(Settings, "main", "Settings",
                SKELVANE_FIELD(Enabled, "enabled", "optional"),
                SKELVANE_FIELD(Src, "source,omitempty"));
SKELVANE_RECORD(WholeState, "main", "WholeState",
                SKELVANE_FIELD(Options, "settings,omitempty"),
                SKELVANE_FIELD(Made, "notes"));

namespace sdk::testing {
namespace {

// Keys come out sorted. 'require' is null because no require resource ever created that list.
// 'stage' comes from NewAdapterModel, since wholeModel does not set it. Settings, Source and Notes
// have no 'types' entry because none of them is tagged or below a list.
constexpr std::string_view kWholeModel = R"({
  "name": "Test Adapter",
  "type": "ConfigureExecutable",
  "stage": "STAGE_PLACE_HOLDER",
  "config": {
    "command": [
      "adapter"
    ],
    "require": null,
    "optional": [
      "settings.enabled",
      "settings.source.path"
    ],
    "produce": [
      "notes.items.*"
    ]
  },
  "types": {
    "Cell": {
      "words": {
        "description": "Words of a cell",
        "type": "[]string"
      }
    },
    "Note": {
      "id": {
        "description": "Note id",
        "type": "string"
      },
      "line": {
        "description": "Line of the note",
        "type": "int"
      },
      "table": {
        "description": "Note as a sheet",
        "type": "Sheet"
      }
    },
    "Sheet": {
      "cells": {
        "description": "Cells",
        "type": "[]Cell"
      },
      "heads": {
        "description": "Sheet heads",
        "type": "[]string"
      }
    }
  },
  "model": {
    "notes.items": {
      "description": "Notes made",
      "type": "[]Note"
    },
    "settings.enabled": {
      "description": "Switch",
      "type": "bool"
    },
    "settings.source.path": {
      "description": "Path to the source",
      "type": "string"
    }
  }
})";

// Sets the name, type and command the expected text shows, walks the state into the model and
// returns it encoded with indentation.
std::string wholeModel(const meta::Any& state) {
  auto model = NewAdapterModel();
  model->Name = "Test Adapter";
  model->Type = "ConfigureExecutable";
  model->Config.Command = std::vector<std::string>{"adapter"};
  auto err = parseStructTagsFromState(model.get(), state);
  // The message is streamed only when the check fails, so err is read only when it holds an error.
  EXPECT_FALSE(err) << err->message;
  std::string text;
  EXPECT_FALSE(jsonio::encodeIndented(text, *model));
  return text;
}

TEST_F(ModelTest, DescribedStateGivesItsWholeModelWithoutALogLine) {
  WholeState state;
  // The walk is breadth-first: settings, notes, settings.source, notes.items, then table and
  // cells. The optional list follows that order, and notes.items.* is filed only after Note's
  // fields are described.
  EXPECT_EQ(wholeModel(meta::Any::of(&state)), std::string(kWholeModel) + "\n");
  // A record given by value is walked exactly like a reference to it.
  EXPECT_EQ(wholeModel(meta::Any::of(state)), std::string(kWholeModel) + "\n");
  // Every field has a description method, so no warning is logged.
  EXPECT_TRUE(logged().empty());
}

// One line per config entry, "types" field and "model" entry; a field without
// description shows "no-desc".
std::vector<std::string> summary(const AdapterModel& m) {
  std::vector<std::string> lines;
  auto list = [&](std::string_view name, const meta::List<std::string>& l) {
    // A list that was never created prints no line, unlike an empty list, which would print its
    // name alone.
    if (!l) return;
    std::string line(name);
    line += ":";
    for (const auto& ns : *l) line += " " + ns;
    lines.push_back(line);
  };
  list("require", m.Config.Require);
  list("optional", m.Config.Optional);
  list("produce", m.Config.Produce);
  auto entry = [&](std::string line, const CustomField& f) {
    line += " " + f.Type;
    if (f.IsSensitive) line += " sensitive";
    if (f.Description.empty()) line += " no-desc";
    lines.push_back(line);
  };
  // A record with no described fields still shows as '{}'. The maps give types and model entries
  // in key order.
  for (const auto& [type, fields] : m.Types) {
    if (fields.empty()) lines.push_back("types " + type + " {}");
    for (const auto& [json, f] : fields) entry("types " + type + "." + json, f);
  }
  for (const auto& [key, f] : m.Model) entry("model " + key, f);
  return lines;
}

// Walks hand-built type tables. The state is a reference to the root with no value, because the
// walk reads only the state's type.
class WalkTest : public ModelTest {
 protected:
  strfmt::MaybeError walk(const meta::Type* root) {
    return parseStructTagsFromState(&model, meta::Any::ref(types.ref(root), nullptr));
  }
  // Strings and lists of strings count as simple; the int64 type is named 'int' in the model.
  const meta::Type* str = meta::typeOf<std::string>();
  const meta::Type* strs = meta::typeOf<meta::List<std::string>>();
  const meta::Type* num = meta::typeOf<std::int64_t>();
  TypeTable types;
  AdapterModel model;
};

TEST_F(WalkTest, RolesFollowStateTagsAndLists) {
  const meta::Type* sub = types.record("main.Sub", {{"N", "n", "", num}});
  const meta::Type* item = types.record("main.Item", {{"ID", "id", "", str}, {"Subs", "subs", "", types.list(sub)}});
  const meta::Type* inner = types.record("main.Inner", {{"Path", "path", "optional", str}});
  // Name's state type 'whatever' is never judged because Cfg is described, so only its sensitive
  // flag shows. Items is a list of references to Item: the list is stripped first, then the
  // reference.
  const meta::Type* cfg = types.record("main.Cfg", {{"Name", "name", "whatever,sensitive", str},
                                                    {"Inner", "inner", "", inner},
                                                    {"Items", "items", "produce", types.list(types.ref(item))},
                                                    {"Flags", "flags", "", strs}});
  // A is untagged, so its simple field on becomes the resource a.on, while its tagged record cfg
  // is queued.
  const meta::Type* a = types.record("main.A", {{"Cfg", "cfg", "optional", cfg}, {"On", "on", "require", str}});
  const meta::Type* root = types.record("main.Root", {{"A", "a", "", a}});

  // a.cfg.* comes before a.cfg.inner.path in the optional list because cfg is filed at the end of
  // its own task, which runs before inner's.
  EXPECT_FALSE(walk(root));
  // a: resources a.on; a.cfg (tagged record): described, files a.cfg.* last;
  // a.cfg.inner (untagged): its simple field a resource, no "types" entry;
  // a.cfg.items (tagged list): described, a resource; its list of Sub type-only.
  EXPECT_EQ(summary(model), (std::vector<std::string>{
                                "require: a.on",
                                "optional: a.cfg.* a.cfg.inner.path",
                                "produce: a.cfg.items.*",
                                "types Cfg.flags []string",
                                "types Cfg.inner Inner",
                                "types Cfg.items []Item",
                                "types Cfg.name string sensitive",
                                "types Item.id string",
                                "types Item.subs []Sub",
                                "types Sub.n int",
                                "model a.cfg Cfg",
                                "model a.cfg.inner.path string",
                                "model a.cfg.items []Item",
                                "model a.on string",
                            }));
  EXPECT_TRUE(logged().empty());
}

// Tagged records and lists at the first level are not simple, so they are queued and filed with a
// '.*' ending. Both use Record, so its 'types' entry is written twice with the same fields.
TEST_F(WalkTest, TaggedFirstLevelFieldsAreCustomTypeResources) {
  const meta::Type* record = types.record("main.Record", {{"Columns", "columns", "", strs}});
  const meta::Type* root = types.record(
      "main.Root", {{"Records", "records", "produce", types.list(record)}, {"Cfg", "cfg", "optional", record}});
  EXPECT_FALSE(walk(root));
  EXPECT_EQ(summary(model), (std::vector<std::string>{"optional: cfg.*", "produce: records.*",
                                                      "types Record.columns []string", "model cfg Record",
                                                      "model records []Record"}));
}

// Each case is the only field of a fresh root. A reference to a string counts as simple, so P is
// refused at the first level. Untagged lists fail before their fields are read. A record tagged
// only 'sensitive' is walked, then refused when filed. Bad's fault shows when its field x is
// described. Plain is untagged, so its field must be filed and needs a state type.
TEST_F(WalkTest, RefusedShapesAndTags) {
  const meta::Type* record = types.record("main.Record", {{"Columns", "columns", "", strs}});
  const meta::Type* badTag = types.record("main.Bad", {{"X", "x", "produce,sensitive,", str}});
  const meta::Type* untagged = types.record("main.Plain", {{"Secret", "secret", "sensitive", str}});
  struct Case {
    F field;
    std::string_view want;
  } cases[] = {
      {{"Heads", "heads", "", strs}, "cannot have first level resources: Heads"},
      {{"P", "p", "optional", types.ref(str)}, "cannot have first level resources: P"},
      {{"Records", "records", "", types.list(record)},
       "parse records of type []Record error: array custom type must have state tag"},
      {{"Records", "records", "sensitive", types.list(record)},
       "add resource 'records.*' to model error: should have state tag"},
      {{"Records", "records", "require", types.list(record)},
       "parse state type of resource 'records.*' error, custom type can not be require resources"},
      {{"Records", "records", "Produce", types.list(record)},
       "parse state type of resource 'records.*' error: invalid state type 'Produce', available types are "
       "produce, optional, require"},
      {{"Bad", "bad", "optional", badTag},
       "parse resource 'bad.x' state tag 'produce,sensitive,' error: the correct syntax should be "
       "'state:\"stateType[,sensitive]\"' or 'state:\"sensitive\"'"},
      {{"Plain", "plain", "", untagged}, "add resource 'plain.secret' to model error: should have state tag"},
      // Shapes the walk cannot list fields of.
      {{"F", "f", "", meta::typeOf<double>()},
       "parse f of type float64 error: custom type should be a struct, a pointer to a struct or an array of them"},
      {{"M", "m", "", meta::typeOf<std::map<std::string, std::string>>()},
       "parse m of type map[string]string error: custom type should be a struct, a pointer to a struct or an array "
       "of them"},
      {{"L", "l", "produce", types.list(strs)},
       "parse l of type [][]string error: custom type should be a struct, a pointer to a struct or an array of "
       "them"},
      {{"R", "r", "produce", types.ref(types.list(record))},
       "parse r of type []Record error: custom type should be a struct, a pointer to a struct or an array of them"},
  };
  // A double is not a supported simple type, so it reaches the record check and fails there. A
  // list of lists still holds a list after one list is stripped. A reference around a list keeps
  // the list, because the reference is stripped only after the list check.
  for (const auto& c : cases) {
    model = AdapterModel{};
    auto err = walk(types.record("main.Root", {c.field}));
    ASSERT_TRUE(err) << c.want;
    EXPECT_EQ(err->message, c.want);
    // No case succeeds in filing a resource, so no require list or Model entry is left behind.
    EXPECT_FALSE(model.Config.Require);
    EXPECT_TRUE(model.Model.empty()) << c.want;
  }
  EXPECT_TRUE(logged().empty());
}

// Only one reference is stripped from the root, so a reference to a reference leaves a reference;
// the message names it by its record. The values here are null or empty, since only their types
// are judged.
TEST_F(WalkTest, RootMustBeARecordAfterOneReference) {
  struct Case {
    meta::Any state;
    std::string_view want;
  } cases[] = {
      {meta::Any::of(std::shared_ptr<meta::List<Cell>>()), "The state []Cell should be a pointer to a struct"},
      {meta::Any::of(std::string()), "The state string should be a pointer to a struct"},
      {meta::Any::of(std::shared_ptr<std::shared_ptr<WholeState>>()),
       "The state WholeState should be a pointer to a struct"},
  };
  for (const auto& c : cases) {
    auto err = parseStructTagsFromState(&model, c.state);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, c.want);
  }
}

// A field whose JSON name is empty, as with '' or ',omitempty', is skipped with a warning, while
// '-' skips it silently. Shared is visited once per field that holds it, so Skip warns twice. The
// untagged one files nothing and adds no entry; the tagged two adds an empty 'types' entry and
// files two.*.
TEST_F(WalkTest, SkippedFieldsWarnOnEveryVisitAndNeverFail) {
  // Heads would be refused at the first level if it had a JSON name.
  const meta::Type* shared = types.record("main.Shared", {{"Skip", "", "", str}, {"Hidden", "-", "", str}});
  const meta::Type* root = types.record(
      "main.Root",
      {{"Heads", ",omitempty", "", strs}, {"One", "one", "", shared}, {"Two", "two", "optional", shared},
       {"Gone", "-", "", strs}});
  EXPECT_FALSE(walk(root));
  EXPECT_EQ(logged(), (std::vector<std::string>{"warning: Field Heads in Root do not have JSON tag",
                                                "warning: Field Skip in Shared do not have JSON tag",
                                                "warning: Field Skip in Shared do not have JSON tag"}));
  EXPECT_EQ(summary(model), (std::vector<std::string>{"optional: two.*", "types Shared {}", "model two Shared"}));
}

// 'types' is keyed by the name without its package, so y's visit replaces x's whole entry and
// 'Same.a' is lost. The list keeps both t.n appends, while the Model key t.n holds the later bool
// field.
TEST_F(WalkTest, LaterEntriesReplaceEarlierOnesAndRepeatsStandTwice) {
  // Two record types with one model type name share a "types" entry: the later visit's.
  const meta::Type* first = types.record("p1.Same", {{"A", "a", "", str}});
  const meta::Type* second = types.record("p2.Same", {{"B", "b", "", str}});
  // Two fields with one JSON name, both resources.
  const meta::Type* twice = types.record("main.Twice", {{"A", "n", "optional", str}, {"B", "n", "optional,sensitive",
                                                                                     meta::typeOf<bool>()}});
  const meta::Type* root = types.record(
      "main.Root", {{"X", "x", "produce", first}, {"Y", "y", "produce", second}, {"T", "t", "", twice}});
  EXPECT_FALSE(walk(root));
  EXPECT_EQ(summary(model),
            (std::vector<std::string>{"optional: t.n t.n", "produce: x.* y.*", "types Same.b string",
                                      "model t.n bool sensitive", "model x Same", "model y Same"}));
}

// Task a runs first: a.ok is filed, then a.bad fails, so b is never visited and a.ok is not
// undone.
TEST_F(WalkTest, FirstErrorStopsTheWalkAndKeepsWhatWasMade) {
  const meta::Type* a = types.record("main.A", {{"Ok", "ok", "optional", str}, {"Bad", "bad", "", str}});
  const meta::Type* b = types.record("main.B", {{"Later", "later", "optional", str}});
  const meta::Type* root = types.record("main.Root", {{"A", "a", "", a}, {"B", "b", "", b}});
  auto err = walk(root);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "add resource 'a.bad' to model error: should have state tag");
  EXPECT_EQ(summary(model), (std::vector<std::string>{"optional: a.ok", "model a.ok string"}));
}

// Only Name of Item has a description. ID warns first because Item's fields are described in the
// items task, and Items itself is filed at the end of that task.
TEST_F(WalkTest, MissingDescriptionsWarnAndTheWalkGoesOn) {
  const meta::Type* item = types.record("main.Item", {{"ID", "id", "", str}, {"Name", "name", "", str}}, {"Name"});
  const meta::Type* root = types.record("main.Root", {{"Items", "items", "produce", types.list(item)}}, {});
  EXPECT_FALSE(walk(root));
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "warning: cant find description method for ID, please define a method 'IDDesc() string' "
                          "in Item",
                          "warning: cant find description method for Items, please define a method 'ItemsDesc() "
                          "string' in Root"}));
  EXPECT_EQ(summary(model), (std::vector<std::string>{"produce: items.*", "types Item.id string no-desc",
                                                      "types Item.name string", "model items []Item no-desc"}));
}

// With no named field nothing is queued, so the walk returns no error and leaves the model
// unchanged; an empty record passes the same way.
TEST_F(WalkTest, RootWithoutNamedFieldsLeavesTheModelAsItWas) {
  const meta::Type* root = types.record("main.Root", {{"Gone", "-", "", str}});
  EXPECT_FALSE(walk(root));
  EXPECT_TRUE(summary(model).empty());
  EXPECT_FALSE(walk(types.record("main.Empty", {})));
}

}  // namespace
}  // namespace sdk::testing

}  // namespace skelvane

// The test double: New hands it the entry's state, Run keeps the outcome.
#include "skelvane/sdk/mocks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "adapter-sdk/sdk/testing/args_test_support.h"
#include "adapter-sdk/sdk/testing/model_test_support.h"
#include "skelvane/flag/flag.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/log/exported.h"
#include "testutil/testutil.h"

namespace skelvane {

namespace {

// Tests the adapter test double: once installed, New hands back the double instead of starting up,
// and copies the double's prepared record over the entry's state without parsing the command line,
// setting up logging or printing a model. Run then calls the work function on that state and keeps
// its exit code and the state as the saved outcome; each New and Run replaces the last outcome.
// The fixture puts an undefined option and the model option on the command line and a differing
// state file beside them, so a real start-up or any file access would end the test or change what
// it compares. Records are compared through their indented JSON text.
struct Item {
  std::string ID;
  std::string IDDesc() const { return "Item id"; }
};
// The state's only first-level field holds this record; its "optional" and "produce" tags yield
// the model keys "cfg.on" and "cfg.items" that GetModel is checked for.
struct Box {
  bool On = false;
  meta::List<Item> Items;
  std::string OnDesc() const { return "Switch"; }
  std::string ItemsDesc() const { return "Items made"; }
};
struct State {
  Box Cfg;
};

// A state record with a simple field at the first level, which the model
// derivation refuses.
struct FlatState {
  // The simple first-level field that the model walk names in its error, "cannot have first level
  // resources: N".
  std::int64_t N = 0;
};

}  // namespace

// The "main" namespace and record names registered here are the texts the load errors print, such
// as "main.State" and "*main.FlatState".
SKELVANE_RECORD(Item, "main", "Item",
                SKELVANE_FIELD(ID, "id"));
SKELVANE_RECORD(Box, "main", "Box",
                SKELVANE_FIELD(On, "on", "optional"),
                SKELVANE_FIELD(Items, "items", "produce"));
SKELVANE_RECORD(State, "main", "State",
                SKELVANE_FIELD(Cfg, "cfg"));
SKELVANE_RECORD(FlatState, "main", "FlatState",
                SKELVANE_FIELD(N, "n"));

namespace sdk::testing {
namespace {

// Fails the current test if encoding reports an error; comparing these texts compares records
// whose types define no equality.
template <class T>
std::string json(const T& v) {
  std::string out;
  EXPECT_FALSE(jsonio::encodeIndented(out, v));
  return out;
}

// Gives the State pointer only when the saved value holds exactly a State*; an empty outcome or a
// state held through a std::shared_ptr gives nullptr.
State* savedState(const meta::Any& saved) {
  if (saved.type() != meta::typeOf<State*>()) return nullptr;
  return *static_cast<State**>(saved.ptr());
}

// Logs, adds an item, and gives 0 when switched on, else 2.
std::int64_t work(State* s) {
  logutil::Info("working");
  // Items may be unset, as in a record prepared with no ids, so it is created before the push.
  if (!s->Cfg.Items) s->Cfg.Items.emplace();
  s->Cfg.Items->push_back({"made"});
  // The exit code depends only on the switch: prepared(true) gives 0 and prepared(false) gives 2.
  return s->Cfg.On ? 0 : 2;
}

// Set by takesOther and reset before Run, so a call of the wrongly shaped function would show.
bool touched = false;
std::int64_t takesOther(FlatState*) {
  touched = true;
  return 0;
}

// The command line carries an option that nobody defines and the model
// option; the state file it names holds a state that differs from the
// prepared one. Were either looked at, the test would show it (or end).
class MockAdapterTest : public ModelTest {
 protected:
  // The base set-up comes first, so each test starts with an empty log recorder.
  void SetUp() override {
    ModelTest::SetUp();
    statePath_ = (dir_ / "state.json").string();
    testutil::writeText(statePath_, kFileState);
    // A real start-up would stop at "--no-such-option", and "--model" would print the model;
    // neither may happen while the double is installed.
    setArgs({"adapter", "--no-such-option", "--model", statePath_});
  }
  // Leaves New to the real start-up for whichever test runs next.
  void TearDown() override { removeMockAdapter(); }

  std::shared_ptr<MockAdapterSDK> install(const State& prepared) {
    auto mock = std::make_shared<MockAdapterSDK>(meta::Any::of(prepared), logutil::NewMockLogger());
    installMockAdapter(mock);
    return mock;
  }
  static std::shared_ptr<AdapterSDK> newAdapter(meta::Any schema) {
    return New("Test Adapter", "ConfigureExecutable", std::move(schema));
  }
  // With no ids the items list stays unset instead of empty; each id becomes one item in order.
  static State prepared(bool on, std::vector<std::string> ids = {}) {
    State s;
    s.Cfg.On = on;
    if (!ids.empty()) s.Cfg.Items.emplace();
    for (auto& id : ids) s.Cfg.Items->push_back({std::move(id)});
    return s;
  }
  // Only the state file, unchanged.
  void expectNoFileWritten() const {
    // The directory must hold only the state file, so a save that left a new or temporary file
    // also fails the test.
    EXPECT_EQ(testutil::readText(statePath_), kFileState);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
    EXPECT_EQ(files, 1u);
  }

  // Differs from every prepared record, so a state read from the file instead of copied from the
  // double would show.
  static constexpr const char* kFileState = R"({"cfg":{"items":[{"id":"from-file"}]}})";
  testutil::TempDir dir_;
  std::string statePath_;
};

TEST_F(MockAdapterTest, NewCopiesThePreparedRecordWithoutStartingUp) {
  State want = prepared(true, {"k1"});
  auto mock = install(want);

  // Its two items must not survive: after New the entry equals want exactly.
  State entry = prepared(false, {"", ""});  // replaced whole
  ::testing::internal::CaptureStdout();
  auto handle = newAdapter(meta::Any::of(&entry));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // no model printed

  // New hands back the installed double itself, not a new adapter.
  EXPECT_EQ(handle.get(), mock.get());
  EXPECT_EQ(json(entry), json(want));
  // Had the command line been parsed, the undefined option would have ended the process.
  EXPECT_FALSE(flag::commandLine().parsed());
  EXPECT_TRUE(logged().empty());
  // A single line recorded by the test's recorder shows that New did not replace the logger.
  logutil::Info("still the test's logger");  // logging was not set up anew
  EXPECT_EQ(logged(), std::vector<std::string>{"info: still the test's logger"});
  // Before any Run.
  EXPECT_EQ(mock->GetExitCode(), 0);
  // An empty saved value and exit code 0 are the starting outcome before any Run.
  EXPECT_TRUE(mock->GetSavedData().empty());
  expectNoFileWritten();
}

TEST_F(MockAdapterTest, LoadRefusesWhatItCannotFill) {
  State entry = prepared(false, {"kept"});
  FlatState other{5};
  struct Case {
    const char* what;
    meta::Any state;
    std::string line;
  } cases[] = {
      {"record by value", meta::Any::of(State{}), "error: the load data should be a pointer value"},
      {"no value", meta::Any{}, "error: the load data should be a pointer value"},
      {"reference to another type", meta::Any::of(&other),
       "error: the load data main.State does not match the state *main.FlatState"},
      {"reference to nothing", meta::Any::of(static_cast<State*>(nullptr)),
       "error: the state *main.State refers to nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh double for each case, so a state copied by an earlier case cannot hide a refusal.
    auto mock = install(prepared(true, {"never copied"}));
    EXPECT_EQ(newAdapter(c.state), nullptr);
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(logged().front(), c.line);
    // No state was recorded: Run refuses every work function.
    mock->Run(meta::Any::of(&work));
    EXPECT_EQ(mock->GetExitCode(), 1);
    EXPECT_TRUE(mock->GetSavedData().empty());
    // Resets the recorder so that the next case's first line is its own refusal.
    ModelTest::SetUp();  // fresh recorder
  }
  // The refused loads wrote into neither the other-type record nor the untouched entry.
  EXPECT_EQ(other.N, 5);
  EXPECT_EQ(json(entry), json(prepared(false, {"kept"})));
}

// A state record of a type that cannot be assigned is refused, not copied.
TEST_F(MockAdapterTest, LoadRefusesAStateThatCannotBeCopiedInto) {
  // Movable, so the double can be given one by value, but with copy assignment deleted, so the
  // prepared record cannot be copied into an entry.
  struct Pinned {
    Pinned() = default;
    Pinned(Pinned&&) = default;
    Pinned& operator=(const Pinned&) = delete;
  };
  installMockAdapter(std::make_shared<MockAdapterSDK>(meta::Any::of(Pinned{}), logutil::NewMockLogger()));
  Pinned entry;
  EXPECT_EQ(newAdapter(meta::Any::of(&entry)), nullptr);
  ASSERT_EQ(logged().size(), 1u);
  // Only the start and end of the message are fixed; the middle holds the local type's name.
  EXPECT_TRUE(logged().front().starts_with("error: the state *")) << logged().front();
  EXPECT_TRUE(logged().front().ends_with("Pinned cannot be copied into")) << logged().front();
}

TEST_F(MockAdapterTest, RunKeepsTheWorkFunctionsCodeAndTheChangedRecord) {
  // The switch decides the exit code: on gives 0 and off gives 2.
  for (const auto& [on, code] : {std::pair{true, 0}, std::pair{false, 2}}) {
    SCOPED_TRACE(on);
    // Fresh recorder per round, so each round logs only its own "info: working".
    ModelTest::SetUp();
    auto mock = install(prepared(on, {"k1"}));
    State entry;
    ASSERT_NE(newAdapter(meta::Any::of(&entry)), nullptr);
    mock->Run(meta::Any::of(&work));

    EXPECT_EQ(mock->GetExitCode(), code);
    // The saved outcome is the entry's own address, not a copy of the record.
    EXPECT_EQ(savedState(mock->GetSavedData()), &entry);
    // The item "k1" is copied from the prepared record and "made" is appended by work, in that
    // order.
    EXPECT_EQ(json(entry), json(prepared(on, {"k1", "made"})));
    EXPECT_EQ(logged(), std::vector<std::string>{"info: working"});
    expectNoFileWritten();
  }
}

// A state held through a std::shared_ptr: the double fills the record it
// holds, and a work function that takes a plain pointer gets that record.
TEST_F(MockAdapterTest, AStateHeldThroughASharedPointerIsFilledAndWorkedOn) {
  auto mock = install(prepared(true, {"k1"}));
  auto entry = std::make_shared<State>();
  // New fills the record the shared pointer holds, not the pointer.
  ASSERT_NE(newAdapter(meta::Any::of(entry)), nullptr);
  EXPECT_EQ(json(*entry), json(prepared(true, {"k1"})));

  mock->Run(meta::Any::of(&work));
  EXPECT_EQ(mock->GetExitCode(), 0);
  EXPECT_EQ(json(*entry), json(prepared(true, {"k1", "made"})));
  const meta::Any saved = mock->GetSavedData();
  // The saved value keeps the shared pointer type, and its target is the record the entry holds.
  ASSERT_EQ(saved.type(), meta::typeOf<std::shared_ptr<State>>());
  EXPECT_EQ(saved.type()->ops.target(saved.ptr()), entry.get());
  EXPECT_EQ(logged(), std::vector<std::string>{"info: working"});
  expectNoFileWritten();
}

TEST_F(MockAdapterTest, RunRefusesAWorkFunctionOfTheWrongShape) {
  auto mock = install(prepared(true, {"k1"}));
  State entry;
  ASSERT_NE(newAdapter(meta::Any::of(&entry)), nullptr);
  touched = false;
  // The function takes a FlatState while the state is a State, so Run must refuse it without
  // calling it.
  mock->Run(meta::Any::of(&takesOther));

  EXPECT_FALSE(touched);
  EXPECT_EQ(mock->GetExitCode(), 1);
  // Even a refused Run records the state and keeps the entry as New filled it.
  EXPECT_EQ(savedState(mock->GetSavedData()), &entry);
  EXPECT_EQ(json(entry), json(prepared(true, {"k1"})));
  EXPECT_EQ(logged(), std::vector<std::string>{
                          "error: the function recevied by AdapterSDK.Run should have one argument that matched the "
                          "type of the second argument received by New:\n"
                          "\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)"});
  expectNoFileWritten();
}

TEST_F(MockAdapterTest, EachNewAndRunReplacesTheLastOutcome) {
  auto mock = install(prepared(false));
  State first, second;
  ASSERT_NE(newAdapter(meta::Any::of(&first)), nullptr);
  // The refused function gives 1; the second Run's work on prepared(false) gives 2, and each saved
  // state is the latest entry.
  mock->Run(meta::Any::of(&takesOther));
  EXPECT_EQ(mock->GetExitCode(), 1);
  EXPECT_EQ(savedState(mock->GetSavedData()), &first);

  ASSERT_NE(newAdapter(meta::Any::of(&second)), nullptr);
  mock->Run(meta::Any::of(&work));
  EXPECT_EQ(mock->GetExitCode(), 2);
  EXPECT_EQ(savedState(mock->GetSavedData()), &second);
}

using MockAdapterDeathTest = MockAdapterTest;

// The DeathTest name follows the gtest convention that runs death tests before the others.
TEST_F(MockAdapterDeathTest, RemovedDoubleLeavesNewToTheStartUp) {
  install(prepared(true));
  removeMockAdapter();
  EXPECT_EQ(defaultMockAdapter(), nullptr);
  // The start-up would parse the command line, which names an undefined option.
  State entry;
  // The real start-up parses the command line and exits with code 2 on the undefined option.
  EXPECT_EXIT(newAdapter(meta::Any::of(&entry)), ::testing::ExitedWithCode(2),
              "flag provided but not defined: -no-such-option");
}

TEST_F(MockAdapterTest, GetModelDerivesAFreshModelFromThePreparedRecord) {
  auto mock = install(prepared(true, {"k1"}));
  // Derived from a default State, so the model depends on the record's type alone, not on the
  // prepared values.
  AdapterModel want = *NewAdapterModel();
  ASSERT_FALSE(parseStructTagsFromState(&want, meta::Any::of(State{})));

  auto [model, err] = mock->GetModel();  // no load or Run needed
  ASSERT_FALSE(err) << err->message;
  // The derived model leaves name and type empty; New's display name and type do not reach it.
  EXPECT_EQ(model->Name, "");
  EXPECT_EQ(model->Type, "");
  EXPECT_EQ(model->Model.count("cfg.on"), 1u);
  EXPECT_EQ(model->Model.count("cfg.items"), 1u);
  EXPECT_EQ(json(*model), json(want));

  auto [again, err2] = mock->GetModel();
  ASSERT_FALSE(err2);
  // Each call derives a new model object with the same content, and derivation logs nothing.
  EXPECT_NE(again.get(), model.get());
  EXPECT_EQ(json(*again), json(*model));
  EXPECT_TRUE(logged().empty());
}

TEST_F(MockAdapterTest, GetModelGivesTheWalksErrorWithTheModelSoFar) {
  MockAdapterSDK mock(meta::Any::of(FlatState{}), logutil::NewMockLogger());
  auto [model, err] = mock.GetModel();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "cannot have first level resources: N");
  // The walk fails before adding anything, so the model given with the error equals a fresh
  // skeleton.
  EXPECT_EQ(json(*model), json(*NewAdapterModel()));
}

TEST_F(MockAdapterTest, GetLoggerHandsOutTheTestLogger) {
  auto logger = logutil::NewMockLogger();
  MockAdapterSDK mock(meta::Any::of(State{}), logger);
  // GetLogger hands back the very logger given to the constructor.
  EXPECT_EQ(mock.GetLogger(), logger);
}

}  // namespace
}  // namespace sdk::testing

}  // namespace skelvane

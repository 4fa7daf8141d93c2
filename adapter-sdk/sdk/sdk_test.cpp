/*
 * Tests the framework's plain parts: the command name and the state file path, which both come
 * from the argument vector that setArgs replaces; Save and Load against regular files, a FIFO and
 * a device; the hook that writes log messages to an output; the definition, parsing and usage text
 * of the six options; and the order of runAdapterFunc's checks on a work function. Save builds the
 * whole text before touching the file, and Load decodes into the record that a pointer state
 * refers to. Work functions of many C++ forms are checked against the state's record type at run
 * time, and each refusal ends with the same signature hint.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "adapter-sdk/sdk/testing/args_test_support.h"
#include "skelvane/cliopt/cliopt.h"
#include "skelvane/flag/flag.h"
#include "skelvane/logcore/logger.h"
#include "skelvane/sdk/internal/adapter.h"
#include "skelvane/sdk/internal/simple_writer.h"
#include "testutil/recording.h"
#include "testutil/testutil.h"
#include "testutil/usage.h"

namespace skelvane {

namespace {

// The path is tagged omitempty, so an empty path leaves the saved text with "in": {}.
struct Inner {
  std::string Path;
};
struct Outer {
  Inner In;
  std::int64_t N = 0;
};
// Has the same field as Outer but is a different record, for the type-mismatch checks.
struct Other {
  std::int64_t N = 0;
};

}  // namespace

SKELVANE_RECORD(Inner, "main", "Inner",
                SKELVANE_FIELD(Path, "path,omitempty"));
// The "main" namespace registered here appears in Load's error text as "main.Outer".
SKELVANE_RECORD(Outer, "main", "Outer",
                SKELVANE_FIELD(In, "in"),
                SKELVANE_FIELD(N, "n"));
SKELVANE_RECORD(Other, "main", "Other",
                SKELVANE_FIELD(N, "n"));

namespace {

using sdk::testing::setArgs;

// Trailing slashes are cut before the last part is taken: "bin//tool//" becomes "bin//tool", then
// "tool". A path of only slashes gives "/", an empty path gives ".", and a backslash is not a
// separator.
TEST(CommandName, BaseNameOfTheProgramPath) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/usr/local/bin/results-adapter", "results-adapter"}, {"results-adapter", "results-adapter"},
      {"./bin/tool/", "tool"}, {"bin//tool//", "tool"}, {"/", "/"}, {"///", "/"}, {"", "."}, {"a\\b", "a\\b"},
  };
  for (const auto& c : cases) {
    setArgs({c.path});
    EXPECT_EQ(sdk::GetCommandName(), c.name) << c.path;
  }
}

// umask 027 clears group write and every bit for others, so the expected 0640 shows that the new
// file was created under the process umask.
TEST(StateFile, SaveCreatesWithUmaskAndLoadReadsBack) {
  testutil::TempDir dir;
  std::string path = (dir / "new.json").string();
  setArgs({"prog", path});
  mode_t old = ::umask(027);
  Outer o;
  o.N = 5;
  o.In.Path = "p<";
  EXPECT_FALSE(sdk::Save(meta::Any::of(&o)));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(testutil::readText(path), "{\n  \"in\": {\n    \"path\": \"p\\u003c\"\n  },\n  \"n\": 5\n}\n");

  // A shorter text replaces a longer one completely.
  o.In.Path.clear();
  // Saving the record by value works too; the shorter text must leave no tail of the longer one.
  EXPECT_FALSE(sdk::Save(meta::Any::of(o)));
  EXPECT_EQ(testutil::readText(path), "{\n  \"in\": {},\n  \"n\": 5\n}\n");

  Outer back;
  EXPECT_FALSE(sdk::Load(meta::Any::of(&back)));
  EXPECT_EQ(back.N, 5);
  // A non-pointer state is refused with its type text after the file has been read.
  auto err = sdk::Load(meta::Any::of(back));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "json: Unmarshal(non-pointer main.Outer)");
}

// Files that cannot seek take the text as a stream.
TEST(StateFile, SaveToAFifoOrADevice) {
  testutil::TempDir dir;
  const std::string fifo = (dir / "state.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening the reader first, without blocking, lets the writer's open of the FIFO succeed instead
  // of waiting for a reader.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Outer o;
  o.N = 7;
  setArgs({"prog", fifo});
  auto err = sdk::Save(meta::Any::of(&o));
  EXPECT_FALSE(err) << err->message;
  // 256 bytes is enough for the whole expected text in one read.
  std::string got(256, '\0');
  ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  ASSERT_GE(n, 0);
  got.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(got, "{\n  \"in\": {},\n  \"n\": 7\n}\n");

  // A device cannot seek either; the save must still succeed.
  setArgs({"prog", "/dev/null"});
  err = sdk::Save(meta::Any::of(&o));
  EXPECT_FALSE(err) << err->message;
}

TEST(StateFile, TypeErrorStillReadsTheOtherFields) {
  testutil::TempDir dir;
  std::string path = (dir / "s.json").string();
  // The path holds a number where text is expected; Load reports the error but still fills n with
  // 3.
  testutil::writeText(path, R"({"in":{"path":7},"n":3})");
  setArgs({"prog", path});
  Outer o;
  auto err = sdk::Load(meta::Any::of(&o));
  ASSERT_TRUE(err);
  EXPECT_EQ(o.N, 3);
}

// An empty message is written all the same, so a closed output shows.
TEST(PlainMessageHook, EmptyMessageOnAClosedOutputIsReported) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  // Both pipe ends are already closed, so a write fails with a bad descriptor; the name
  // "/dev/stdout" is what the message shows.
  iox::FdWriter closed(fds[1], "/dev/stdout");
  testutil::RecordingWriter errors;
  auto logger = logcore::New();
  // The main output is discarded, so only the hook's failure reaches the recorded error output.
  logger->SetOutput(iox::discard());
  logger->setErrorOutput(errors);
  logger->AddHook(sdk::newSimpleWriter(closed));
  // An empty message is still written, so the closed output is reported once.
  logger->Info("");
  EXPECT_EQ(errors.writes, std::vector<std::string>{"Failed to fire hook: write /dev/stdout: bad file descriptor\n"});
}

// Where the six options store their values. Not the defaults, so that a
// definition that forgets to write them shows.
struct OptionValues {
  // Every field starts at a non-default value, so a definition that leaves a field unwritten shows
  // in the expectations.
  bool model = true, debug = true, newLog = true, jsonLog = true;
  std::string stage = "unset", name = "unset";

  void define(flag::FlagSet& set) {
    sdk::defineOptions(set, {&model, &debug, &newLog, &jsonLog, &stage, &name}, "Test Adapter");
  }
};

TEST(Options, EachStoresIntoItsOwnField) {
  flag::FlagSet set("prog", flag::ErrorHandling::ContinueOnError);
  OptionValues v;
  v.define(set);
  // With no arguments the switches fall to false, the stage to empty and the name to the display
  // name.
  ASSERT_TRUE(set.parse({}).ok());
  EXPECT_FALSE(v.model || v.debug || v.newLog || v.jsonLog);
  EXPECT_EQ(v.stage, "");
  EXPECT_EQ(v.name, "Test Adapter");

  const std::pair<const char*, bool OptionValues::*> switches[] = {
      {"--model", &OptionValues::model},
      {"--debug", &OptionValues::debug},
      {"--new-log", &OptionValues::newLog},
      {"--json-log", &OptionValues::jsonLog},
  };
  for (const auto& [arg, field] : switches) {
    flag::FlagSet one("prog", flag::ErrorHandling::ContinueOnError);
    OptionValues w;
    w.define(one);
    ASSERT_TRUE(one.parse({arg, "--stage=s", "--name=n"}).ok()) << arg;
    // Only the switch given on the command line may be true; the other three stay false.
    for (const auto& [otherArg, other] : switches) EXPECT_EQ(w.*other, other == field) << arg << " " << otherArg;
    EXPECT_EQ(w.stage, "s");
    EXPECT_EQ(w.name, "n");
  }
}

// The usage as the program prints it: through the two-dash writer.
TEST(Options, HelpAndErrorsPrintTheUsageWithTwoDashes) {
  // "--help" prints only the usage; an undefined option prints its error line, then the usage.
  for (const auto& [arg, message] : {std::pair<std::string, std::string>{"--help", ""},
                                     {"--verbose", "flag provided but not defined: -verbose\n"}}) {
    testutil::RecordingWriter stderrStandIn;
    cliopt::appendDashWriter dashes(stderrStandIn);
    // ContinueOnError makes parse return on help and on errors instead of exiting, so the output
    // can be compared.
    flag::FlagSet set("./bin/adapter", flag::ErrorHandling::ContinueOnError);
    set.SetOutput(&dashes);
    OptionValues v;
    v.define(set);
    set.parse({arg});
    EXPECT_EQ(stderrStandIn.joined(), message + testutil::optionsUsage("./bin/adapter", "Test Adapter")) << arg;
  }
}

// Runs `fn` on `state`: it ends with `code`, and with no error where `start`
// is empty, else with one whose message starts with `start`.
void expectRun(const meta::Any& fn, const meta::Any& state, std::int64_t code, std::string_view start) {
  // The exit code is checked in both cases; a refused function is expected to give 1.
  auto [got, err] = sdk::runAdapterFunc(fn, state);
  EXPECT_EQ(got, code);
  if (start.empty()) {
    EXPECT_FALSE(err) << err->message;
  } else {
    ASSERT_TRUE(err);
    EXPECT_TRUE(err->message.starts_with(start)) << err->message;
  }
}

std::int64_t good(Outer* o) { return o->N; }
std::int64_t other(Other*) { return 0; }
std::int64_t none() { return 0; }
std::int64_t two(Outer*, Outer*) { return 0; }
void noResult(Outer*) {}
std::int64_t byValue(Outer) { return 0; }
// A text result has the right count of results but the wrong type.
std::string text(Outer*) { return ""; }
// A type other than std::int64_t, refused even where it has the same width.
long long sized(Outer*) { return 0; }

TEST(WorkFunction, ShapeChecksInOrder) {
  Outer o;
  o.N = 300;
  meta::Any state = meta::Any::of(&o);
  // The accepted shape is called, and its result 300 becomes the exit code unchanged.
  auto [code, err] = sdk::runAdapterFunc(meta::Any::of(&good), state);
  EXPECT_EQ(code, 300);
  EXPECT_FALSE(err);

  // A null function of a wrong shape is refused for its shape; only one of
  // the accepted shape is refused as no function at all.
  auto null = []<class F>(F*) { return meta::Any::of(static_cast<F*>(nullptr)); };
  struct Case {
    meta::Any fn;
    const char* start;
  } cases[] = {
      {meta::Any(), "the argument recevied by AdapterSDK.Run should be a function: \n"},
      {meta::Any::of(std::string("x")), "the argument recevied by AdapterSDK.Run should be a function: \n"},
      {null(&good), "the argument recevied by AdapterSDK.Run should be a function: \n"},
      {null(&none), "the function recevied by AdapterSDK.Run should receive only one argument: \n"},
      {null(&two), "the function recevied by AdapterSDK.Run should receive only one argument: \n"},
      {null(&noResult), "the function recevied by AdapterSDK.Run should return only one value: \n"},
      {null(&byValue), "the function recevied by AdapterSDK.Run should have an Pointer argument:\n"},
      {null(&other), "the function recevied by AdapterSDK.Run should have one argument that matched"},
      {null(&text), "the function recevied by AdapterSDK.Run should return only one int value: \n"},
      {meta::Any::of(&none), "the function recevied by AdapterSDK.Run should receive only one argument: \n"},
      {meta::Any::of(&two), "the function recevied by AdapterSDK.Run should receive only one argument: \n"},
      {meta::Any::of(&noResult), "the function recevied by AdapterSDK.Run should return only one value: \n"},
      {meta::Any::of(&byValue), "the function recevied by AdapterSDK.Run should have an Pointer argument:\n"},
      {meta::Any::of(&other), "the function recevied by AdapterSDK.Run should have one argument that matched"},
      {meta::Any::of(&text), "the function recevied by AdapterSDK.Run should return only one int value: \n"},
      {meta::Any::of(&sized), "the function recevied by AdapterSDK.Run should return only one int value: \n"},
  };
  for (const auto& c : cases) {
    auto [code2, err2] = sdk::runAdapterFunc(c.fn, state);
    // Every refusal gives exit code 1 and ends with the signature hint checked below.
    EXPECT_EQ(code2, 1);
    ASSERT_TRUE(err2);
    EXPECT_TRUE(err2->message.starts_with(c.start)) << err2->message;
    EXPECT_TRUE(err2->message.ends_with("\n\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)"));
  }
}

struct Unlisted {};  // a record without a description

// Result types of the adapter's own making: only one of the kind int is an exit code.
enum class Code : std::int64_t { Done = 5 };
enum class Narrow : int { Done = 5 };
// Both are refused: their underlying types are not std::int64_t.
enum class Wide : long long { Done = 5 };

// Called only as an rvalue, as a function object may require.
struct Once {
  // The && qualifier means the call only compiles on an rvalue, so Run must invoke it as one.
  std::int64_t operator()(const Outer* o) && { return o->N; }
};

// Run takes a value of any type: lambdas, std::function and function objects
// are operations, every other type a kind of its own; the checks decide.
TEST(WorkFunction, ValuesOfEveryTypeAreCheckedAtRunTime) {
  std::int64_t bonus = 2;  // not a constant, so that it must be captured
  // A move-only capture makes the lambda move-only, so the value holder must accept it.
  auto unique = std::make_unique<std::int64_t>(3);
  struct Case {
    const char* name;
    meta::Any fn;
    std::int64_t code;            // the exit code
    std::string_view start = {};  // the message's start; empty when the function is called
  } cases[] = {
      {"lambda", meta::Any::of([](Outer* o) -> std::int64_t { return o->N; }), 7},
      {"capturing lambda", meta::Any::of([bonus](Outer* o) -> std::int64_t { return o->N + bonus; }), 9},
      {"move-only capture", meta::Any::of([u = std::move(unique)](Outer* o) -> std::int64_t { return o->N + *u; }), 10},
      {"mutable lambda", meta::Any::of([calls = 0](Outer* o) mutable -> std::int64_t { return o->N + ++calls; }), 8},
      {"std::function", meta::Any::of(std::function<std::int64_t(Outer*)>(&good)), 7},
      {"reference", meta::Any::of([](Outer& o) -> std::int64_t { return o.N; }), 7},
      {"const reference", meta::Any::of([](const Outer& o) -> std::int64_t { return o.N; }), 7},
      {"rvalue reference", meta::Any::of([](Outer&& o) -> std::int64_t { return o.N; }), 7},
      {"pointer to const", meta::Any::of([](const Outer* o) -> std::int64_t { return o->N; }), 7},
      {"rvalue-only function object", meta::Any::of(Once{}), 7},
      {"empty std::function", meta::Any::of(std::function<std::int64_t(Outer*)>()), 1,
       "the argument recevied by AdapterSDK.Run should be a function: \n"},
      {"generic lambda", meta::Any::of([](auto* o) -> std::int64_t { return o->N; }), 1,
       "the argument recevied by AdapterSDK.Run should be a function: \n"},
      {"record without description", meta::Any::of(Unlisted{}), 1,
       "the argument recevied by AdapterSDK.Run should be a function: \n"},
      {"lambda without result", meta::Any::of([](Outer*) {}), 1,
       "the function recevied by AdapterSDK.Run should return only one value: \n"},
      {"char", meta::Any::of([](char) -> std::int64_t { return 0; }), 1,
       "the function recevied by AdapterSDK.Run should have an Pointer argument:\n"},
      {"record by value", meta::Any::of([](Outer) -> std::int64_t { return 0; }), 1,
       "the function recevied by AdapterSDK.Run should have an Pointer argument:\n"},
      {"text by reference", meta::Any::of([](const std::string&) -> std::int64_t { return 0; }), 1,
       "the function recevied by AdapterSDK.Run should have an Pointer argument:\n"},
      {"move-only parameter", meta::Any::of([](std::unique_ptr<Outer>) -> std::int64_t { return 0; }), 1,
       "the function recevied by AdapterSDK.Run should have an Pointer argument:\n"},
      {"record without description by pointer", meta::Any::of([](Unlisted*) -> std::int64_t { return 0; }), 1,
       "the function recevied by AdapterSDK.Run should have one argument that matched"},
      {"other record by reference", meta::Any::of([](Other&) -> std::int64_t { return 0; }), 1,
       "the function recevied by AdapterSDK.Run should have one argument that matched"},
      {"C++ int result", meta::Any::of([](Outer*) { return 0; }), 1,
       "the function recevied by AdapterSDK.Run should return only one int value: \n"},
      {"enumeration over std::int64_t", meta::Any::of([](Outer* o) { return static_cast<Code>(o->N); }), 7},
      {"enumeration value", meta::Any::of([](Outer*) { return Code::Done; }), 5},
      {"enumeration over int", meta::Any::of([](Outer*) { return Narrow::Done; }), 1,
       "the function recevied by AdapterSDK.Run should return only one int value: \n"},
      {"enumeration over long long", meta::Any::of([](Outer*) { return Wide::Done; }), 1,
       "the function recevied by AdapterSDK.Run should return only one int value: \n"},
  };
  // Each case gets a fresh record with N set to 7, so the mutable lambda's counter and the cases
  // stay apart.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outer o;
    o.N = 7;
    expectRun(c.fn, meta::Any::of(&o), c.code, c.start);
  }
}

// A state held through a std::shared_ptr is the same type as a plain pointer
// to its record: work functions that take the record in any form get the
// record it holds, and a state held plainly is the same type as a shared one.
TEST(WorkFunction, EveryFormOfReferenceToTheStateIsItsType) {
  const std::string matched = "the function recevied by AdapterSDK.Run should have one argument that matched";
  struct Case {
    const char* name;
    bool shared;  // the state: a std::shared_ptr, else a plain pointer
    meta::Any fn;
    std::int64_t code;
    std::string start;  // the message's start; empty when the function is called
  } cases[] = {
      {"pointer", true, meta::Any::of(&good), 7, ""},
      {"reference", true, meta::Any::of([](Outer& o) -> std::int64_t { return o.N; }), 7, ""},
      {"pointer to const", true, meta::Any::of([](const Outer* o) -> std::int64_t { return o->N; }), 7, ""},
      {"shared_ptr", true, meta::Any::of([](std::shared_ptr<Outer> o) -> std::int64_t { return o->N; }), 7, ""},
      {"other record", true, meta::Any::of(&other), 1, matched},
      {"other shared record", true, meta::Any::of([](std::shared_ptr<Other>) -> std::int64_t { return 0; }), 1,
       matched},
      {"shared from plain", false, meta::Any::of([](std::shared_ptr<Outer>) -> std::int64_t { return 0; }), 1,
       matched},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<Outer>();
    state->N = 7;
    expectRun(c.fn, c.shared ? meta::Any::of(state) : meta::Any::of(state.get()), c.code, c.start);
  }

  // The record that the state holds is the one the function changes.
  auto state = std::make_shared<Outer>();
  // The function writes 3 into the record the shared pointer holds; the state sees it afterwards.
  expectRun(meta::Any::of([](Outer* o) -> std::int64_t { return o->N = 3; }), meta::Any::of(state), 3, "");
  EXPECT_EQ(state->N, 3);
}

// The very record is handed over, and a reference cannot stand for no record.
TEST(WorkFunction, ReferenceParametersGetTheStateRecord) {
  Outer o;
  // A reference parameter is bound to the pointed-to record itself, so the write of 5 shows in o.
  expectRun(meta::Any::of([](Outer& s) -> std::int64_t { return s.N = 5; }), meta::Any::of(&o), 5, "");
  EXPECT_EQ(o.N, 5);

  bool called = false;
  // A null state cannot bind to a reference, so the function is refused before it is called and
  // called stays false.
  expectRun(meta::Any::of([&called](Outer&) -> std::int64_t { return called = true; }),
            meta::Any::of(static_cast<Outer*>(nullptr)), 1,
            "the function recevied by AdapterSDK.Run should have one argument that matched");
  EXPECT_FALSE(called);
}

}  // namespace

}  // namespace skelvane

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "adapter-sdk/sdk/args_test_support.h"
#include "adapter-sdk/sdk/internal/adapter.h"
#include "adapter-sdk/sdk/internal/simple_writer.h"
#include "cliopt/cliopt.h"
#include "flag/flag.h"
#include "logcore/logger.h"
#include "testutil/recording.h"
#include "testutil/testutil.h"
#include "testutil/usage.h"

namespace {

struct Inner {
  std::string Path;
};
struct Outer {
  Inner In;
  std::int64_t N = 0;
};
struct Other {
  std::int64_t N = 0;
};

}  // namespace

META_RECORD(Inner, "main", "Inner",
            META_FIELD(Path, "path,omitempty"));
META_RECORD(Outer, "main", "Outer",
            META_FIELD(In, "in"),
            META_FIELD(N, "n"));
META_RECORD(Other, "main", "Other",
            META_FIELD(N, "n"));

namespace {

using sdk::testing::setArgs;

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
  EXPECT_FALSE(sdk::Save(meta::Any::of(o)));
  EXPECT_EQ(testutil::readText(path), "{\n  \"in\": {},\n  \"n\": 5\n}\n");

  Outer back;
  EXPECT_FALSE(sdk::Load(meta::Any::of(&back)));
  EXPECT_EQ(back.N, 5);
  auto err = sdk::Load(meta::Any::of(back));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "json: Unmarshal(non-pointer main.Outer)");
}

// Files that cannot seek take the text as a stream.
TEST(StateFile, SaveToAFifoOrADevice) {
  testutil::TempDir dir;
  const std::string fifo = (dir / "state.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Outer o;
  o.N = 7;
  setArgs({"prog", fifo});
  auto err = sdk::Save(meta::Any::of(&o));
  EXPECT_FALSE(err) << err->message;
  std::string got(256, '\0');
  ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  ASSERT_GE(n, 0);
  got.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(got, "{\n  \"in\": {},\n  \"n\": 7\n}\n");

  setArgs({"prog", "/dev/null"});
  err = sdk::Save(meta::Any::of(&o));
  EXPECT_FALSE(err) << err->message;
}

TEST(StateFile, TypeErrorStillReadsTheOtherFields) {
  testutil::TempDir dir;
  std::string path = (dir / "s.json").string();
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
  iox::FdWriter closed(fds[1], "/dev/stdout");
  testutil::RecordingWriter errors;
  auto logger = logcore::New();
  logger->SetOutput(iox::discard());
  logger->setErrorOutput(errors);
  logger->AddHook(sdk::newSimpleWriter(closed));
  logger->Info("");
  EXPECT_EQ(errors.writes, std::vector<std::string>{"Failed to fire hook: write /dev/stdout: bad file descriptor\n"});
}

// Where the six options store their values. Not the defaults, so that a
// definition that forgets to write them shows.
struct OptionValues {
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
    for (const auto& [otherArg, other] : switches) EXPECT_EQ(w.*other, other == field) << arg << " " << otherArg;
    EXPECT_EQ(w.stage, "s");
    EXPECT_EQ(w.name, "n");
  }
}

// The usage as the program prints it: through the two-dash writer.
TEST(Options, HelpAndErrorsPrintTheUsageWithTwoDashes) {
  for (const auto& [arg, message] : {std::pair<std::string, std::string>{"--help", ""},
                                     {"--verbose", "flag provided but not defined: -verbose\n"}}) {
    testutil::RecordingWriter stderrStandIn;
    cliopt::appendDashWriter dashes(stderrStandIn);
    flag::FlagSet set("./bin/adapter", flag::ErrorHandling::ContinueOnError);
    set.SetOutput(&dashes);
    OptionValues v;
    v.define(set);
    set.parse({arg});
    EXPECT_EQ(stderrStandIn.joined(), message + testutil::optionsUsage("./bin/adapter", "Test Adapter")) << arg;
  }
}

std::int64_t good(Outer* o) { return o->N; }
std::int64_t other(Other*) { return 0; }
std::int64_t none() { return 0; }
std::int64_t two(Outer*, Outer*) { return 0; }
void noResult(Outer*) {}
std::int64_t byValue(Outer) { return 0; }
std::string text(Outer*) { return ""; }
long long sized(Outer*) { return 0; }

TEST(WorkFunction, ShapeChecksInOrder) {
  Outer o;
  o.N = 300;
  meta::Any state = meta::Any::of(&o);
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
    EXPECT_EQ(code2, 1);
    ASSERT_TRUE(err2);
    EXPECT_TRUE(err2->message.starts_with(c.start)) << err2->message;
    EXPECT_TRUE(err2->message.ends_with("\n\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)"));
  }
}

}  // namespace

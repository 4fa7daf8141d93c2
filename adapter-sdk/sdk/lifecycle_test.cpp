// The life cycle with replaced operations: what each step logs and which
// operations it calls, in order, when the quit operation ends the run and
// when it returns.
#include <gtest/gtest.h>

#include "adapter-sdk/sdk/testing/adapter_test_support.h"
#include "skelvane/log/exported.h"
#include "testutil/recording.h"

namespace skelvane {

namespace {

struct State {
  std::int64_t Code = 0;                       // what the work function gives
  std::vector<std::string>* events = nullptr;  // where it records its call
};

}  // namespace

SKELVANE_RECORD(State, "main", "State",
                SKELVANE_FIELD(Code, "code"));

namespace sdk::testing {
namespace {

std::int64_t work(State* s) {
  s->events->push_back("work");
  return s->Code;
}
std::int64_t noArgument() { return 0; }

// Stands for the end of the process: thrown by a quit operation that does not return.
struct Ended {};

// A model written to the output stands as "out model" among the events.
void nameModels(std::vector<std::string>& events) {
  for (std::string& e : events) {
    if (e.starts_with("{\n  \"name\": ") && e.ends_with("\n}\n")) e = "out model";
  }
}

const std::string kShape = "\n\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)";
const std::string kOneArgument =
    "error: the function recevied by AdapterSDK.Run should receive only one argument: " + kShape;
const std::string kMatching =
    "error: the function recevied by AdapterSDK.Run should have one argument that matched the type of the second "
    "argument received by New:" + kShape;

TEST(LifeCycle, StepsCallTheReplacedOperationsAndQuit) {
  struct Case {
    const char* name;
    bool byValue = false;        // the state handed over by value instead of by reference
    bool model = false;          // the "model" option
    bool quitReturns = false;    // the quit operation returns instead of ending the run
    const char* parseErr = nullptr;
    const char* loadErr = nullptr;
    const char* saveErr = nullptr;
    bool wrongShape = false;     // the work function takes no argument
    std::int64_t code = 0;       // what the work function gives
    std::vector<std::string> want;
  } cases[] = {
      {.name = "a whole run", .code = 3, .want = {"parse", "load", "work", "save", "quit 3"}},
      {.name = "state by value",
       .byValue = true,
       .want = {"error: The state State is not a pointer", "quit 1"}},
      {.name = "state by value, quit returns: no derivation, the start-up goes on",
       .byValue = true,
       .quitReturns = true,
       .want = {"error: The state State is not a pointer", "quit 1", "load", kMatching, "save", "quit 1",
                "returned"}},
      {.name = "wrong shape: not called, saved, 1",
       .wrongShape = true,
       .want = {"parse", "load", kOneArgument, "save", "quit 1"}},
      {.name = "wrong shape and failed save: both lines, 1",
       .saveErr = "write s.json: no space left on device",
       .wrongShape = true,
       .want = {"parse", "load", kOneArgument, "save", "error: write s.json: no space left on device", "quit 1"}},
      {.name = "2 then a failed save: 2",
       .saveErr = "open s.json: permission denied",
       .code = 2,
       .want = {"parse", "load", "work", "save", "error: open s.json: permission denied", "quit 2"}},
      {.name = "0 then a failed save: 1",
       .saveErr = "open s.json: permission denied",
       .want = {"parse", "load", "work", "save", "error: open s.json: permission denied", "quit 1"}},
      {.name = "model option: the model, 0", .model = true, .want = {"parse", "out model", "quit 0"}},
      {.name = "model option, failed derivation: only the error line, 1",
       .model = true,
       .parseErr = "cannot have first level resources: Code",
       .want = {"parse", "error: cannot have first level resources: Code", "quit 1"}},
      {.name = "model option, failed derivation, quit returns: every later step runs",
       .model = true,
       .quitReturns = true,
       .parseErr = "cannot have first level resources: Code",
       .want = {"parse", "error: cannot have first level resources: Code", "quit 1", "out model", "quit 0", "load",
                "work", "save", "quit 0", "returned"}},
      {.name = "failed load: 1, nothing saved",
       .loadErr = "open s.json: no such file or directory",
       .want = {"parse", "load", "error: open s.json: no such file or directory", "quit 1"}},
      {.name = "failed load, quit returns: Run still comes and returns after quitting",
       .quitReturns = true,
       .loadErr = "open s.json: no such file or directory",
       .code = 2,
       .want = {"parse", "load", "error: open s.json: no such file or directory", "quit 1", "work", "save",
                "quit 2", "returned"}},
  };
  for (const auto& c : cases) {
    auto log = std::make_shared<::testutil::RecordingHook>();
    logutil::Init("test", {log});
    std::vector<std::string>& events = log->lines;  // log lines, operations and output, in one order
    auto result = [&events](const char* step, const char* err) -> strfmt::MaybeError {
      events.push_back(step);
      if (err == nullptr) return std::nullopt;
      return strfmt::Error{err};
    };
    ::testutil::RecordingWriter out(events);
    AdapterAccess::Operations ops{
        .save = [&](const meta::Any&) { return result("save", c.saveErr); },
        .quit =
            [&](std::int64_t code) {
              events.push_back("quit " + std::to_string(code));
              if (!c.quitReturns) throw Ended{};
            },
        .load = [&](const meta::Any&) { return result("load", c.loadErr); },
        .parse = [&](AdapterModel*, const meta::Any&) { return result("parse", c.parseErr); },
        .out = &out,
    };
    State state{c.code, &events};
    auto a = AdapterAccess::make(c.byValue ? meta::Any::of(state) : meta::Any::of(&state), ops, c.model);
    try {
      AdapterAccess::startUp(*a);
      a->Run(c.wrongShape ? meta::Any::of(&noArgument) : meta::Any::of(&work));
      events.push_back("returned");
    } catch (const Ended&) {
    }
    nameModels(events);
    EXPECT_EQ(events, c.want) << c.name;
  }
}

}  // namespace
}  // namespace sdk::testing

}  // namespace skelvane

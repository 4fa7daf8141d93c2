// The example adapter run as the host runs it: an entry of three steps gets
// the framework's whole start-up, and Run takes work functions of every shape.
#include <gtest/gtest.h>

#include "testutil/testutil.h"

namespace {

// Expected at the head of standard output in every test, because Conf.NoteDesc returns const char*
// rather than std::string.
const std::string kWarning = "wrong signature of Conf.NoteDesc, should be 'NoteDesc() string'\n";

class ExampleAdapter : public ::testing::Test {
 protected:
  testutil::RunResult run(const std::vector<std::string>& args, testutil::RunOptions o = {}) {
    // Each run happens in the fixture's temporary directory, so the relative state.json names the
    // file runWork wrote.
    o.cwd = dir.path();
    return testutil::run(EXAMPLE_ADAPTER, args, o);
  }
  // Runs the adapter on a state that names the work function.
  testutil::RunResult runWork(const std::string& work) {
    // The extra top-level key and the missing note let the tests see that saving rewrites the
    // whole record: the key is dropped and note appears.
    testutil::writeText(dir / "state.json", R"({"conf":{"work":")" + work + R"(","code":3},"extra":1})");
    return run({"state.json"});
  }
  std::string savedState() const { return testutil::readText(dir / "state.json"); }
  // The exact saved text expected: two-space indent, keys in the order work, code, note, code
  // always 3 as runWork writes it, and a trailing newline.
  static std::string stateWith(const std::string& work, const std::string& note) {
    return "{\n  \"conf\": {\n    \"work\": \"" + work + "\",\n    \"code\": 3,\n    \"note\": \"" + note +
           "\"\n  }\n}\n";
  }
  testutil::TempDir dir;
};

TEST_F(ExampleAdapter, StartsUpWithoutAnythingInItsEntry) {
  auto model = run({"--model"});
  EXPECT_EQ(model.exitCode, 0);
  // Even the model option prints the warning first; the model's JSON follows on standard output.
  EXPECT_TRUE(model.out.starts_with(kWarning + "{\n  \"name\": \"Example Adapter\",")) << model.out;
  EXPECT_NE(model.out.find("\"command\": [\n      \"example-adapter\"\n    ]"), std::string::npos) << model.out;

  auto bad = run({"--bogus", "state.json"});
  EXPECT_EQ(bad.exitCode, 2);
  // An unknown option gives exit code 2, and the parser's message names it with one dash.
  EXPECT_TRUE(bad.err.starts_with("flag provided but not defined: -bogus\nUsage of ")) << bad.err;

  testutil::RunOptions noVector;
  // Starts the program with no argv entries at all, not even a program path, which the framework
  // refuses with exit code 2.
  noVector.emptyArgv = true;
  auto none = run({}, noVector);
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err, "refusing to start: the argument vector is empty, so there is no program path\n");
}

TEST_F(ExampleAdapter, CallablesAreCalledWithTheStateRecord) {
  struct Case {
    const char* work;
    const char* note;  // what the work function wrote into the record
  } cases[] = {
      {"lambda", "lambda"},
      {"capturing", "capturing lambda"},
      {"function", "std::function"},
      {"reference", "reference"},
  };
  for (const Case& c : cases) {
    auto r = runWork(c.work);
    EXPECT_EQ(r.exitCode, 3) << c.work;
    EXPECT_EQ(r.out, kWarning) << c.work;
    // The record the work function changed was saved, with its note.
    EXPECT_EQ(savedState(), stateWith(c.work, c.note));
  }
}

TEST_F(ExampleAdapter, WrongShapesEndWithTheirMessageAndTheStateSaved) {
  // Common tail that each refusal message ends with.
  const std::string shape = "\n\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)\n";
  struct Case {
    const char* work;
    std::string message;
  } cases[] = {
      {"char", "the function recevied by AdapterSDK.Run should have an Pointer argument:" + shape},
      {"text", "the argument recevied by AdapterSDK.Run should be a function: " + shape},
      {"unlisted",
       "the function recevied by AdapterSDK.Run should have one argument that matched the type of the second "
       "argument received by New:" + shape},
  };
  for (const Case& c : cases) {
    auto r = runWork(c.work);
    EXPECT_EQ(r.exitCode, 1) << c.work;
    EXPECT_EQ(r.out, kWarning + c.message) << c.work;
    EXPECT_EQ(savedState(), stateWith(c.work, ""));  // rewritten: the unknown key is gone
  }
}

}  // namespace

// Command-line options and the host's option block, through the built program.
#include <regex>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "testutil/usage.h"

namespace {

// Builds the usage text that help and bad options print to standard error, naming the given
// program path; the tests compare it byte for byte.
std::string usage(const std::string& program) { return testutil::optionsUsage(program, "Skelvane Results"); }

// The host block turns on the new log format, and prComment is true, but no comparison path is
// set, so the work function stops at its debug message "No skelvane data found", which is printed
// only when debug is on.
const char kNewLogBlock[] = R"({"ostrel":{"log":{"newlog":true}},"skelvane":{"automation":{"prComment":true}}})";

// Tells whether debug logging was on for the run, since the only debug line such a state gives is
// this one.
bool hasDebugLine(const std::string& out) { return out.find("DEBUG: No skelvane data found") != std::string::npos; }

class Options : public Adapter {};

// Each bad option must end with exit 2, the parser's message followed by the usage on standard
// error, and nothing on standard output.
TEST_F(Options, BadOptionsPrintTheErrorAndUsageAndEndWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--name"}, "flag needs an argument: -name"},
      {{"---debug", "state.json"}, "bad flag syntax: ---debug"},
      {{"-=x", "state.json"}, "bad flag syntax: -=x"},
      {{"--verbose", "state.json"}, "flag provided but not defined: -verbose"},
      {{"-verbose", "state.json"}, "flag provided but not defined: -verbose"},
      {{"--debug=yes", "state.json"}, "invalid boolean value \"yes\" for -debug: parse error"},
  };
  // The state has no skelvane block; finding it unchanged afterwards shows that the program
  // stopped before saving.
  writeText(state(), "{\"ostrel\":{}}");
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_EQ(r.err, c.message + "\n" + usage(programPath())) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(stateText(), "{\"ostrel\":{}}") << c.message;
  }
}

// Every spelling of help, including "-help=x", ends with exit 0 and the usage. With an empty
// argv0, the usage names an empty program path.
TEST_F(Options, HelpPrintsTheUsageAndEndsWithZero) {
  testutil::RunOptions emptyProgramPath;
  emptyProgramPath.argv0 = "";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    testutil::RunOptions options;
    std::string program;  // the program path the usage names
  } cases[] = {
      {"--help", {"--help", "state.json"}, {}, programPath()},
      {"-h", {"-h", "state.json"}, {}, programPath()},
      {"--h", {"--h", "state.json"}, {}, programPath()},
      {"-help=x", {"-help=x", "state.json"}, {}, programPath()},
      {"an empty program path", {"-h"}, emptyProgramPath, ""},
  };
  // The state must stay "{}", so help ends the run before any save.
  writeText(state(), "{}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(c.args, c.options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, usage(c.program));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(stateText(), "{}");
  }
}

TEST_F(Options, ParsingOfTheCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool debugLine;
  } cases[] = {
      {"no option", {"state.json"}, false},
      {"one dash", {"-debug", "state.json"}, true},
      {"two dashes", {"--debug", "state.json"}, true},
      {"=true", {"--debug=true", "state.json"}, true},
      {"last one counts", {"--debug=true", "--debug=0", "state.json"}, false},
      {"a switch takes no value", {"--debug", "false", "state.json"}, true},
      {"a text option takes the next argument", {"--name", "--debug", "state.json"}, false},
      {"-- ends the options", {"--", "--debug", "state.json"}, false},
      {"stage changes nothing", {"--stage=x", "-stage", "y", "state.json"}, false},
  };
  // Written again before each case, because a run saves the state without the host block.
  for (const auto& c : cases) {
    writeText(state(), kNewLogBlock);
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(hasDebugLine(r.out), c.debugLine) << c.name << ": " << r.out;
  }
}

TEST_F(Options, NameGoesIntoTheLoggerPosition) {
  writeText(state(), kNewLogBlock);
  auto r = run({"--debug", "--name", "results step", "state.json"});
  EXPECT_EQ(r.exitCode, 0);
  // Matches a time ending in four fraction digits, then one token without spaces, then the name in
  // brackets before the level.
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\.\d{4} \S+ \[results step\] DEBUG: No skelvane data found\n)")))
      << r.out;
  writeText(state(), kNewLogBlock);  // the run above rewrote the state without the block
  // "--name=--debug" takes "--debug" as the name's value, and the separate --debug still turns
  // debug on.
  r = run({"--name=--debug", "--debug", "state.json"});
  EXPECT_NE(r.out.find(" [--debug] "), std::string::npos) << r.out;
}

TEST_F(Options, OptionAfterThePathIsThePath) {
  // After the path, "--debug" is read as the state file. Its "{}" holds no prComment, so the saved
  // state shows false, and state.json is never created.
  writeText(dir / "--debug", "{}");
  auto r = run({"state.json", "--debug"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(readText(dir / "--debug").find("\"prComment\": false"), std::string::npos);
  EXPECT_FALSE(fs::exists(state()));
}

// Block keys are matched in any case. A false or null value leaves the command-line option as
// given, and a value of the wrong type drops the whole block, so only the options apply.
TEST_F(Options, HostBlock) {
  struct Case {
    const char* name;
    std::string block;
    std::vector<std::string> args;
    bool newLog, debugLine;
  } cases[] = {
      {"newlog true", R"("ostrel":{"log":{"newlog":true}})", {}, true, false},
      {"debug and newlog true", R"("ostrel":{"log":{"newlog":true,"debug":true}})", {}, true, true},
      {"key in other case", R"("Ostrel":{"LOG":{"NewLog":true}})", {}, true, false},
      {"key in upper case", R"("OSTREL":{"log":{"newlog":true}})", {}, true, false},
      {"false leaves the option", R"("ostrel":{"log":{"debug":false}})", {"--new-log", "--debug"}, true, true},
      {"null leaves the option", R"("ostrel":{"log":{"newlog":null}})", {"--new-log"}, true, false},
      {"wrong type drops the whole block", R"("ostrel":{"log":{"debug":true,"newlog":"yes"}})", {"--new-log"}, true,
       false},
      {"log not an object", R"("ostrel":{"log":true})", {}, false, false},
  };
  for (const auto& c : cases) {
    writeText(state(), std::string(R"({"skelvane":{"automation":{"prComment":true}},)") + c.block + "}");
    auto args = c.args;
    args.push_back("state.json");
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    // With the new log format, the output either has a "] DEBUG: " line or is empty when debug is
    // off. Without it, the output must be exactly the plain message.
    bool consoleLine = r.out.find("] DEBUG: ") != std::string::npos || r.out.empty();
    EXPECT_EQ(c.newLog ? consoleLine : r.out == "No skelvane data found\n", true) << c.name << ": " << r.out;
    EXPECT_EQ(hasDebugLine(r.out), c.debugLine) << c.name << ": " << r.out;
  }
}

}  // namespace

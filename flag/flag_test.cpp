/*
 * Tests the option set through table-driven parse cases built on one six-option fixture, checking
 * each destination, the leftover arguments, the status and the message. Further tests pin the
 * exact switch words, the chunks written on error and on help, and the exit codes through an
 * intercepted exit. Others cover the usage layout, the standard-error fallback, redefinition, and
 * the process-wide set built from the stored argument vector.
 */
#include "skelvane/flag/flag.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "testutil/recording.h"

namespace skelvane {

namespace {

using flag::ErrorHandling;
using flag::FlagSet;
using flag::ParseResult;
using testutil::RecordingWriter;
using Status = ParseResult::Status;
using Args = std::vector<std::string>;

// Options of the framework's names, kinds and defaults, with a recording output.
struct RecordedOptions {
  // Each fixture owns a fresh set, so definitions never collide across cases.
  explicit RecordedOptions(ErrorHandling handling = ErrorHandling::ContinueOnError)
      : set("/opt/bin/skelvane-results", handling) {
    set.boolVar(&model, "model", false, "Print the model.");
    set.boolVar(&debug, "debug", false, "Log more.");
    set.boolVar(&newLog, "new-log", false, "Structured log.");
    set.boolVar(&jsonLog, "json-log", false, "JSON log.");
    set.stringVar(&stage, "stage", "", "The stage.");
    set.stringVar(&name, "name", "Skelvane Results", "The name.");
    set.SetOutput(&out);
  }

  // Renders the usage into a separate writer and then restores out, so taking the usage text
  // leaves out's recorded writes untouched.
  std::string usage() {
    RecordingWriter w;
    set.SetOutput(&w);
    set.printUsage();
    set.SetOutput(&out);
    return w.joined();
  }

  FlagSet set;
  // Not the defaults, so that a definition that forgets to write them shows.
  bool model = true, debug = true, newLog = true, jsonLog = true;
  std::string stage = "unset", name = "unset";
  RecordingWriter out;
};

// The expected outcome of one parse; its defaults match the fixture's definitions, so a case
// states only what changes.
struct ParseCase {
  Args args;
  Status status = Status::Ok;
  std::string message;
  bool debug = false;
  bool model = false;
  std::string name = "Skelvane Results";
  std::string stage;
  Args rest;

  // Each builder copies the case and changes one field, so a chain such as
  // accepts(...).Name("x").Rest(...) yields a new value without touching shared ones.
  ParseCase Debug() const { return with([](ParseCase& c) { c.debug = true; }); }
  ParseCase Name(std::string v) const { return with([&](ParseCase& c) { c.name = v; }); }
  ParseCase Stage(std::string v) const { return with([&](ParseCase& c) { c.stage = v; }); }
  ParseCase Rest(Args v) const { return with([&](ParseCase& c) { c.rest = v; }); }

  template <typename F>
  ParseCase with(F f) const {
    ParseCase c = *this;
    f(c);
    return c;
  }

  // Lets gtest name a failing parameter by its arguments in brackets, for example [--name][x].
  friend void PrintTo(const ParseCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << '[' << a << ']';
  }
};

ParseCase accepts(Args args) {
  ParseCase c;
  c.args = std::move(args);
  return c;
}
ParseCase fails(Args args, std::string message) {
  ParseCase c = accepts(std::move(args));
  c.status = Status::Error;
  c.message = std::move(message);
  return c;
}
ParseCase help(Args args) {
  ParseCase c = accepts(std::move(args));
  c.status = Status::Help;
  return c;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ParsesAsTheHostTypesIt) {
  const ParseCase& c = GetParam();
  RecordedOptions o;
  ParseResult r = o.set.parse(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.message, c.message);
  EXPECT_EQ(o.debug, c.debug);
  EXPECT_EQ(o.model, c.model);
  EXPECT_EQ(o.name, c.name);
  EXPECT_EQ(o.stage, c.stage);
  // No case sets these two switches, so they must stay at their false defaults whatever the
  // arguments.
  EXPECT_FALSE(o.newLog);
  EXPECT_FALSE(o.jsonLog);
  // The leftover arguments are compared only on Ok cases; after errors and help they are not part
  // of the table.
  if (c.status == Status::Ok) {
    EXPECT_EQ(o.set.args(), c.rest);
  }
}

// The cases cover both dash counts, '=' and separate values, where parsing stops and what it
// leaves, every error message and help. For example, {"-debug", "--", "--"} consumes the first
// "--" and leaves the second.
INSTANTIATE_TEST_SUITE_P(
    Flags, ParseTable,
    ::testing::Values(
        accepts({}),
        accepts({"-debug"}).Debug(),
        accepts({"--debug"}).Debug(),
        accepts({"-name=x"}).Name("x"),
        accepts({"--name=x"}).Name("x"),
        accepts({"-name", "x"}).Name("x"),
        accepts({"--name", "x", "state.json"}).Name("x").Rest({"state.json"}),
        accepts({"--name=a=b"}).Name("a=b"),
        accepts({"--name="}).Name(""),
        accepts({"--stage=x"}).Stage("x"),
        // A switch never takes the next argument: parsing stops at it.
        accepts({"--debug", "false", "state.json"}).Debug().Rest({"false", "state.json"}),
        // A text option takes the next argument whatever it looks like.
        accepts({"--name", "--debug", "state.json"}).Name("--debug").Rest({"state.json"}),
        accepts({"--name", "-"}).Name("-"),
        accepts({"--model=true", "--model=false"}),
        accepts({"--debug=0", "-debug"}).Debug(),
        accepts({"--name=a", "-name", "b"}).Name("b"),
        // "--" is consumed; "", "-" and non-options stay.
        accepts({"--", "--debug", "state.json"}).Rest({"--debug", "state.json"}),
        accepts({"state.json", "--debug"}).Rest({"state.json", "--debug"}),
        accepts({"", "--debug"}).Rest({"", "--debug"}),
        accepts({"-", "--debug"}).Rest({"-", "--debug"}),
        accepts({"-debug", "--", "--"}).Debug().Rest({"--"}),
        fails({"--name"}, "flag needs an argument: -name"),
        fails({"---debug"}, "bad flag syntax: ---debug"),
        fails({"-=x"}, "bad flag syntax: -=x"),
        fails({"--=x"}, "bad flag syntax: --=x"),
        fails({"--verbose"}, "flag provided but not defined: -verbose"),
        fails({"-v=1"}, "flag provided but not defined: -v"),
        fails({"--debug=yes"}, "invalid boolean value \"yes\" for -debug: parse error"),
        fails({"--debug="}, "invalid boolean value \"\" for -debug: parse error"),
        fails({"-debug=a\"b\\\n"}, "invalid boolean value \"a\\\"b\\\\\\n\" for -debug: parse error"),
        // Parsing stops at the first error; later options are not applied.
        fails({"--verbose", "--debug"}, "flag provided but not defined: -verbose"),
        help({"-h"}),
        help({"--h"}),
        help({"--help"}),
        help({"-help=x", "--debug"})));

// Each word runs in a fresh fixture; the false words start from -debug, so the switch is really
// turned off rather than left at its default.
TEST(SwitchValues, AcceptsExactlyTheListedWords) {
  for (std::string word : {"1", "t", "T", "true", "TRUE", "True"}) {
    RecordedOptions o;
    EXPECT_TRUE(o.set.parse({"--debug=" + word}).ok()) << word;
    EXPECT_TRUE(o.debug) << word;
  }
  for (std::string word : {"0", "f", "F", "false", "FALSE", "False"}) {
    RecordedOptions o;
    EXPECT_TRUE(o.set.parse({"-debug", "--debug=" + word}).ok()) << word;
    EXPECT_FALSE(o.debug) << word;
  }
  // Near spellings, surrounding spaces and mixed case must all be refused.
  for (std::string word : {"yes", "on", "tRUE", " true", "true ", "2", "-1", "FaLse"}) {
    RecordedOptions o;
    EXPECT_EQ(o.set.parse({"--debug=" + word}).status, Status::Error) << word;
  }
}

TEST(ParseOutput, ErrorWritesMessageChunkThenUsage) {
  RecordedOptions o;
  const std::string usage = o.usage();
  o.set.parse({"--verbose"});
  ASSERT_FALSE(o.out.writes.empty());
  EXPECT_EQ(o.out.writes.front(), "flag provided but not defined: -verbose\n");
  EXPECT_EQ(o.out.joined(), "flag provided but not defined: -verbose\n" + usage);
  // One chunk for the message, one for the usage header and one for each of the six options.
  EXPECT_EQ(o.out.writes.size(), 1u + 1u + 6u);
}

TEST(ParseOutput, HelpWritesUsageAloneAndSuccessWritesNothing) {
  RecordedOptions help;
  help.set.parse({"--help"});
  // Help writes the usage alone, with no message line before it.
  EXPECT_EQ(help.out.joined(), help.usage());

  RecordedOptions ok;
  ok.set.parse({"--debug", "state.json"});
  EXPECT_TRUE(ok.out.writes.empty());
}

TEST(ExitOnError, EndsWithZeroForHelpAndTwoForErrors) {
  struct Case {
    Args args;
    std::optional<int> code;
  };
  // The nullopt case shows that a successful parse never calls the exit function; -help=x still
  // exits with 0.
  for (const Case& c : {Case{{"-h"}, 0}, Case{{"-help=x"}, 0}, Case{{"--verbose"}, 2}, Case{{"--name"}, 2},
                        Case{{"--debug=yes"}, 2}, Case{{"---x"}, 2}, Case{{"--debug", "x"}, std::nullopt}}) {
    RecordedOptions o(ErrorHandling::ExitOnError);
    std::optional<int> code;
    // The replaced exit records the code instead of ending the process, so parse returns normally
    // afterwards.
    o.set.setExit([&](int c2) { code = c2; });
    o.set.parse(c.args);
    EXPECT_EQ(code, c.code) << c.args.front();
  }
}

TEST(Usage, EntryLayout) {
  FlagSet set("prog", ErrorHandling::ContinueOnError);
  RecordingWriter out;
  set.SetOutput(&out);
  bool b1 = false, b2 = false, b3 = false;
  std::string s1, s2;
  // Options are defined out of order to show that usage sorts names by byte: B, on, s and v, then
  // the name whose first byte is 0xC3, above every ASCII letter.
  set.boolVar(&b1, "v", false, "verbose");
  set.boolVar(&b2, "on", true, "two\nlines");
  set.boolVar(&b3, "B", false, "upper first");
  set.stringVar(&s1, "s", "a\"b\\c\td", "text");
  set.stringVar(&s2, "\xC3\xA9t\xC3\xA9", "x", "after z");
  set.printUsage();
  // -B and -v keep their help on the same line after a tab, while the longer -on moves to the
  // continuation indent and shows its true default.
  EXPECT_THAT(out.writes, ::testing::ElementsAre("Usage of prog:\n",                      //
                                                 "  -B\tupper first\n",                   //
                                                 "  -on\n    \ttwo\n    \tlines (default true)\n",
                                                 "  -s string\n    \ttext (default \"a\\\"b\\\\c\\td\")\n",
                                                 "  -v\tverbose\n",  //
                                                 "  -\xC3\xA9t\xC3\xA9 string\n    \tafter z (default \"x\")\n"));
  // The true default reaches b2 at definition time, without any parse.
  EXPECT_TRUE(b2);
  EXPECT_EQ(s1, "a\"b\\c\td");
}

TEST(Usage, WithoutOutputGoesToStandardError) {
  FlagSet set("prog", ErrorHandling::ContinueOnError);
  // Compares addresses: the fallback is the shared standard-error writer itself.
  EXPECT_EQ(&set.Output(), &iox::standardError());
}

TEST(Define, RedefiningANameThrows) {
  FlagSet set("prog", ErrorHandling::ContinueOnError);
  bool b = false;
  std::string s;
  set.boolVar(&b, "debug", false, "");
  // The second definition is of another kind, showing that the check is on the name alone.
  EXPECT_THROW(set.stringVar(&s, "debug", "", ""), std::logic_error);
}

TEST(CommandLine, IsNamedAfterTheStoredProgramPath) {
  char prog[] = "./bin/skelvane-results";
  char arg[] = "state.json";
  char* argv[] = {prog, arg, nullptr};
  // Storing the argument vector names the process-wide set after its first entry, whether or not
  // the set already existed.
  flag::setProcessArgs(2, argv);
  EXPECT_EQ(flag::processArgs(), (Args{"./bin/skelvane-results", "state.json"}));
  flag::FlagSet& cl = flag::commandLine();
  EXPECT_EQ(&cl, &flag::commandLine());
  EXPECT_EQ(cl.name(), "./bin/skelvane-results");
  EXPECT_EQ(cl.handling(), ErrorHandling::ExitOnError);

  RecordingWriter out;
  cl.SetOutput(&out);
  cl.printUsage();
  // Reset because the process-wide set outlives this test while out does not.
  cl.SetOutput(nullptr);
  // No options are defined on the process-wide set here, so its usage is the header alone.
  EXPECT_EQ(out.joined(), "Usage of ./bin/skelvane-results:\n");
}

}  // namespace

}  // namespace skelvane

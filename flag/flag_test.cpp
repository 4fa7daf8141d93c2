#include "flag/flag.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "testutil/recording.h"

namespace {

using flag::ErrorHandling;
using flag::FlagSet;
using flag::ParseResult;
using testutil::RecordingWriter;
using Status = ParseResult::Status;
using Args = std::vector<std::string>;

// Options of the framework's names, kinds and defaults, with a recording output.
struct RecordedOptions {
  explicit RecordedOptions(ErrorHandling handling = ErrorHandling::ContinueOnError)
      : set("/opt/bin/skelvane-results", handling) {
    set.Bool(&model, "model", false, "Print the model.");
    set.Bool(&debug, "debug", false, "Log more.");
    set.Bool(&newLog, "new-log", false, "Structured log.");
    set.Bool(&jsonLog, "json-log", false, "JSON log.");
    set.String(&stage, "stage", "", "The stage.");
    set.String(&name, "name", "Skelvane Results", "The name.");
    set.SetOutput(&out);
  }

  std::string usage() {
    RecordingWriter w;
    set.SetOutput(&w);
    set.PrintUsage();
    set.SetOutput(&out);
    return w.joined();
  }

  FlagSet set;
  // Not the defaults, so that a definition that forgets to write them shows.
  bool model = true, debug = true, newLog = true, jsonLog = true;
  std::string stage = "unset", name = "unset";
  RecordingWriter out;
};

struct ParseCase {
  Args args;
  Status status = Status::Ok;
  std::string message;
  bool debug = false;
  bool model = false;
  std::string name = "Skelvane Results";
  std::string stage;
  Args rest;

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

  friend void PrintTo(const ParseCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << '[' << a << ']';
  }
};

ParseCase Accepts(Args args) {
  ParseCase c;
  c.args = std::move(args);
  return c;
}
ParseCase Fails(Args args, std::string message) {
  ParseCase c = Accepts(std::move(args));
  c.status = Status::Error;
  c.message = std::move(message);
  return c;
}
ParseCase Help(Args args) {
  ParseCase c = Accepts(std::move(args));
  c.status = Status::Help;
  return c;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ParsesAsTheHostTypesIt) {
  const ParseCase& c = GetParam();
  RecordedOptions o;
  ParseResult r = o.set.Parse(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.message, c.message);
  EXPECT_EQ(o.debug, c.debug);
  EXPECT_EQ(o.model, c.model);
  EXPECT_EQ(o.name, c.name);
  EXPECT_EQ(o.stage, c.stage);
  EXPECT_FALSE(o.newLog);
  EXPECT_FALSE(o.jsonLog);
  if (c.status == Status::Ok) {
    EXPECT_EQ(o.set.Args(), c.rest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ParseTable,
    ::testing::Values(
        Accepts({}),
        Accepts({"-debug"}).Debug(),
        Accepts({"--debug"}).Debug(),
        Accepts({"-name=x"}).Name("x"),
        Accepts({"--name=x"}).Name("x"),
        Accepts({"-name", "x"}).Name("x"),
        Accepts({"--name", "x", "state.json"}).Name("x").Rest({"state.json"}),
        Accepts({"--name=a=b"}).Name("a=b"),
        Accepts({"--name="}).Name(""),
        Accepts({"--stage=x"}).Stage("x"),
        // A switch never takes the next argument: parsing stops at it.
        Accepts({"--debug", "false", "state.json"}).Debug().Rest({"false", "state.json"}),
        // A text option takes the next argument whatever it looks like.
        Accepts({"--name", "--debug", "state.json"}).Name("--debug").Rest({"state.json"}),
        Accepts({"--name", "-"}).Name("-"),
        Accepts({"--model=true", "--model=false"}),
        Accepts({"--debug=0", "-debug"}).Debug(),
        Accepts({"--name=a", "-name", "b"}).Name("b"),
        // "--" is consumed; "", "-" and non-options stay.
        Accepts({"--", "--debug", "state.json"}).Rest({"--debug", "state.json"}),
        Accepts({"state.json", "--debug"}).Rest({"state.json", "--debug"}),
        Accepts({"", "--debug"}).Rest({"", "--debug"}),
        Accepts({"-", "--debug"}).Rest({"-", "--debug"}),
        Accepts({"-debug", "--", "--"}).Debug().Rest({"--"}),
        Fails({"--name"}, "flag needs an argument: -name"),
        Fails({"---debug"}, "bad flag syntax: ---debug"),
        Fails({"-=x"}, "bad flag syntax: -=x"),
        Fails({"--=x"}, "bad flag syntax: --=x"),
        Fails({"--verbose"}, "flag provided but not defined: -verbose"),
        Fails({"-v=1"}, "flag provided but not defined: -v"),
        Fails({"--debug=yes"}, "invalid boolean value \"yes\" for -debug: parse error"),
        Fails({"--debug="}, "invalid boolean value \"\" for -debug: parse error"),
        Fails({"-debug=a\"b\\\n"}, "invalid boolean value \"a\\\"b\\\\\\n\" for -debug: parse error"),
        // Parsing stops at the first error; later options are not applied.
        Fails({"--verbose", "--debug"}, "flag provided but not defined: -verbose"),
        Help({"-h"}),
        Help({"--h"}),
        Help({"--help"}),
        Help({"-help=x", "--debug"})));

TEST(SwitchValues, AcceptsExactlyTheListedWords) {
  for (std::string word : {"1", "t", "T", "true", "TRUE", "True"}) {
    RecordedOptions o;
    EXPECT_TRUE(o.set.Parse({"--debug=" + word}).ok()) << word;
    EXPECT_TRUE(o.debug) << word;
  }
  for (std::string word : {"0", "f", "F", "false", "FALSE", "False"}) {
    RecordedOptions o;
    EXPECT_TRUE(o.set.Parse({"-debug", "--debug=" + word}).ok()) << word;
    EXPECT_FALSE(o.debug) << word;
  }
  for (std::string word : {"yes", "on", "tRUE", " true", "true ", "2", "-1", "FaLse"}) {
    RecordedOptions o;
    EXPECT_EQ(o.set.Parse({"--debug=" + word}).status, Status::Error) << word;
  }
}

TEST(ParseOutput, ErrorWritesMessageChunkThenUsage) {
  RecordedOptions o;
  const std::string usage = o.usage();
  o.set.Parse({"--verbose"});
  ASSERT_FALSE(o.out.writes.empty());
  EXPECT_EQ(o.out.writes.front(), "flag provided but not defined: -verbose\n");
  EXPECT_EQ(o.out.joined(), "flag provided but not defined: -verbose\n" + usage);
  EXPECT_EQ(o.out.writes.size(), 1u + 1u + 6u);
}

TEST(ParseOutput, HelpWritesUsageAloneAndSuccessWritesNothing) {
  RecordedOptions help;
  help.set.Parse({"--help"});
  EXPECT_EQ(help.out.joined(), help.usage());

  RecordedOptions ok;
  ok.set.Parse({"--debug", "state.json"});
  EXPECT_TRUE(ok.out.writes.empty());
}

TEST(ExitOnError, EndsWithZeroForHelpAndTwoForErrors) {
  struct Case {
    Args args;
    std::optional<int> code;
  };
  for (const Case& c : {Case{{"-h"}, 0}, Case{{"-help=x"}, 0}, Case{{"--verbose"}, 2}, Case{{"--name"}, 2},
                        Case{{"--debug=yes"}, 2}, Case{{"---x"}, 2}, Case{{"--debug", "x"}, std::nullopt}}) {
    RecordedOptions o(ErrorHandling::ExitOnError);
    std::optional<int> code;
    o.set.SetExit([&](int c2) { code = c2; });
    o.set.Parse(c.args);
    EXPECT_EQ(code, c.code) << c.args.front();
  }
}

TEST(Usage, EntryLayout) {
  FlagSet set("prog", ErrorHandling::ContinueOnError);
  RecordingWriter out;
  set.SetOutput(&out);
  bool b1 = false, b2 = false, b3 = false;
  std::string s1, s2;
  set.Bool(&b1, "v", false, "verbose");
  set.Bool(&b2, "on", true, "two\nlines");
  set.Bool(&b3, "B", false, "upper first");
  set.String(&s1, "s", "a\"b\\c\td", "text");
  set.String(&s2, "\xC3\xA9t\xC3\xA9", "x", "after z");
  set.PrintUsage();
  EXPECT_THAT(out.writes, ::testing::ElementsAre("Usage of prog:\n",                      //
                                                 "  -B\tupper first\n",                   //
                                                 "  -on\n    \ttwo\n    \tlines (default true)\n",
                                                 "  -s string\n    \ttext (default \"a\\\"b\\\\c\\td\")\n",
                                                 "  -v\tverbose\n",  //
                                                 "  -\xC3\xA9t\xC3\xA9 string\n    \tafter z (default \"x\")\n"));
  EXPECT_TRUE(b2);
  EXPECT_EQ(s1, "a\"b\\c\td");
}

TEST(Usage, WithoutOutputGoesToStandardError) {
  FlagSet set("prog", ErrorHandling::ContinueOnError);
  EXPECT_EQ(&set.Output(), &iox::Stderr());
}

TEST(Define, RedefiningANameThrows) {
  FlagSet set("prog", ErrorHandling::ContinueOnError);
  bool b = false;
  std::string s;
  set.Bool(&b, "debug", false, "");
  EXPECT_THROW(set.String(&s, "debug", "", ""), std::logic_error);
}

TEST(CommandLine, IsNamedAfterTheStoredProgramPath) {
  char prog[] = "./bin/skelvane-results";
  char arg[] = "state.json";
  char* argv[] = {prog, arg, nullptr};
  flag::SetProcessArgs(2, argv);
  EXPECT_EQ(flag::ProcessArgs(), (Args{"./bin/skelvane-results", "state.json"}));
  flag::FlagSet& cl = flag::CommandLine();
  EXPECT_EQ(&cl, &flag::CommandLine());
  EXPECT_EQ(cl.Name(), "./bin/skelvane-results");
  EXPECT_EQ(cl.Handling(), ErrorHandling::ExitOnError);

  RecordingWriter out;
  cl.SetOutput(&out);
  cl.PrintUsage();
  cl.SetOutput(nullptr);
  EXPECT_EQ(out.joined(), "Usage of ./bin/skelvane-results:\n");
}

}  // namespace

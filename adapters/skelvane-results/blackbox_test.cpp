// The built program run as the host runs it: a state file in a temporary
// directory, then the exit code, the output and the rewritten file.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {


// This is what "{}" becomes: every record is written with its zero value, indented by two spaces
// and ended by one line feed. The empty comparison path is left out, and issues is written as
// null, not [].
const char kEmptyStateRewritten[] = R"({
  "skelvane": {
    "connect": {
      "results": {
        "comparison": {}
      }
    },
    "automation": {
      "prComment": false
    }
  },
  "commenter": {
    "issues": null
  }
}
)";

// Printed when prComment is false, which is also its value when the state leaves it out.
const char kSkip[] = "Skipping Skelvane results preparation as prComment is disabled\n";


// ---- the state record ----------------------------------------------------------

TEST_F(Adapter, EmptyObjectStateIsRewrittenWithEveryRecord) {
  writeText(state(), "{}");
  auto r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kSkip);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(stateText(), kEmptyStateRewritten);
}

// Each case also checks that no "ostrel" or "path" key survives and that the text ends in "}" and
// one line feed. A null file loads like an empty object, and with prComment left false the old
// issues are kept.
TEST_F(Adapter, StateFileRoundTrips) {
  struct Case {
    const char* name;
    std::string in;
    std::string mustHold;
  } cases[] = {
      {"empty path is left out", R"({"skelvane":{"connect":{"results":{"comparison":{"path":""}}}}})",
       R"("comparison": {})"},
      {"issues [] stays []", R"({"commenter":{"issues":[]}})", R"("issues": [])"},
      {"issues null stays null", R"({"commenter":{"issues":null}})", R"("issues": null)"},
      {"null file", "null", R"("issues": null)"},
      {"unknown keys and the host block are dropped", R"({"ostrel":{"log":{"debug":false}},"other":[1,2]})",
       R"("issues": null)"},
      {"records are kept", std::string(R"({"commenter":{"issues":)") + kOldIssues + "}}", R"("uid": "old")"},
  };
  for (const auto& c : cases) {
    writeText(state(), c.in);
    auto r = run();
    EXPECT_EQ(r.exitCode, 0) << c.name;
    std::string text = stateText();
    EXPECT_NE(text.find(c.mustHold), std::string::npos) << c.name << "\n" << text;
    EXPECT_EQ(text.find("ostrel"), std::string::npos) << c.name;
    EXPECT_EQ(text.find("path"), std::string::npos) << c.name;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "}\n") << c.name;  // exactly one line feed at the end
  }
}

// Upper- and mixed-case keys still load. prComment true turns comments on, and with no comparison
// path the program prints "No skelvane data found". The keys are then written back in their usual
// letter case.
TEST_F(Adapter, KeysMatchWithoutRegardToLetterCase) {
  writeText(state(), R"({"SKELVANE":{"Automation":{"PrComment":true}},"commenter":{"ISSUES":[]}})");
  auto r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "No skelvane data found\n");
  EXPECT_NE(stateText().find(R"("prComment": true)"), std::string::npos);
  EXPECT_NE(stateText().find(R"("issues": [])"), std::string::npos);
}

// Every case must fail while loading: exit code 1, exactly one line of output, and the file left
// byte for byte as written. Besides bad JSON, the cases cover a byte-order mark, trailing data, a
// top level that is not an object, a text where a flag belongs, a fraction in an integer field and
// nesting 20000 levels deep.
TEST_F(Adapter, UnloadableStateEndsWithOneAndLeavesTheFileAlone) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"blanks only", " \n\t "},
      {"not JSON", "{nope"},
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"two objects", "{}{}"},
      {"top-level array", "[]"},
      {"top-level text", "\"x\""},
      {"prComment as text", R"({"skelvane":{"automation":{"prComment":"true"}}})"},
      {"line number with a fraction", R"({"commenter":{"issues":[{"lineNumber":1.5}]}})"},
      {"deeply nested", std::string(20000, '[') + std::string(20000, ']')},
  };
  for (const auto& c : cases) {
    writeText(state(), c.text);
    auto r = run();
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.name << ": " << r.out;
    EXPECT_EQ(stateText(), c.text) << c.name;
  }
}

// With no state argument, the program's own path is read as the state. It is not JSON, so loading
// fails with 1 and the program file is not rewritten.
TEST_F(Adapter, WithoutArgumentsTheProgramItselfIsTheStateFile) {
  std::string before = readText(programPath());
  auto r = run({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_EQ(readText(programPath()), before);
}

TEST_F(Adapter, EmptyArgumentVectorIsRefused) {
  // Linux hands a process started without arguments one empty argument.
  testutil::RunOptions noVector, oneEmpty;
  // noVector starts the program with no arguments at all, and oneEmpty with a single empty one.
  // Both must stop before reading or writing anything and complain only on standard error.
  noVector.emptyArgv = true;
  oneEmpty.argv0 = "";
  for (const auto& o : {noVector, oneEmpty}) {
    writeText(state(), "{}");
    auto r = run({}, o);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("argument vector is empty"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(stateText(), "{}");
  }
}

// Only a lone empty argument is refused. An empty program path followed by a state file runs like
// any other start.
TEST_F(Adapter, EmptyProgramPathFollowedByAStateFileRuns) {
  writeText(state(), "{}");
  testutil::RunOptions o;
  o.argv0 = "";
  auto r = run({"state.json"}, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kSkip);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(stateText(), kEmptyStateRewritten);
}

// Rewriting must keep the file's permissions. Masking st_mode with 07777 drops the file-type bits
// before comparing.
TEST_F(Adapter, ExistingFileKeepsItsMode) {
  writeText(state(), "{}");
  ::chmod(state().c_str(), 0640);
  EXPECT_EQ(run().exitCode, 0);
  struct stat st {};
  ASSERT_EQ(::stat(state().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The skip line is printed before saving fails. The failed open then turns exit code 0 into 1, and
// the file stays "{}".
TEST_F(Adapter, ReadOnlyStateFileTurnsSuccessIntoOne) {
  writeText(state(), "{}");
  ::chmod(state().c_str(), 0444);
  testutil::RunOptions o;
  o.cwd = dir.path();
  const std::string program = testutil::programAsOrdinaryUser(programPath(), dir.path(), {state()}, o);
  auto r = testutil::run(program, {"state.json"}, o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, std::string(kSkip) + "open state.json: permission denied\n");
  EXPECT_EQ(stateText(), "{}");
}

// ---- the comparison report -------------------------------------------------------

TEST_F(Adapter, ThreeIssueReport) {
  writeText(dir / "report.json",
            R"({"type":"comparison","formatVersion":2,"issues":[)" + issueJson("k1", 0, false) + "," +
                issueJson("k2", 5, true) + "," +
                issueJson("k3", 7, false, R"(,"localEffect":"<x> & \"y\"","remediationAdvice":"fix\\it")") + "]}");
  writeText(state(), stateWithReport("report.json", kOldIssues));
  auto r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "Reading from Skelvane Comparison file: report.json\n"
            "No line number found for skelvane issue with ID k1\n");
  EXPECT_EQ(stateText(), R"({
  "skelvane": {
    "connect": {
      "results": {
        "comparison": {
          "path": "report.json"
        }
      }
    },
    "automation": {
      "prComment": true
    }
  },
  "commenter": {
    "issues": [
      {
        "uid": "k3",
        "file": "src/a.c",
        "lineNumber": 7,
        "from": "skelvane",
        "commentType": "string",
        "comment": "### Skelvane Issue - Leak\n_High CWE-772_\nd\n\n\u003cx\u003e \u0026 \"y\"\r\n### How to fix\r\nfix\\it\n",
        "commentTable": {
          "heads": null,
          "records": null
        }
      }
    ]
  }
}
)");
}

TEST_F(Adapter, ReportsWithoutNewIssuesEmptyTheList) {
  // None of these reports yields a new issue, so the list is written as null even though the state
  // held old issues.
  for (const char* report : {"null", "{}", R"({"issues":null})", R"({"issues":[]})",
                             R"({"issues":[null]})"}) {
    writeText(dir / "report.json", report);
    writeText(state(), stateWithReport("report.json", kOldIssues));
    auto r = run();
    EXPECT_EQ(r.exitCode, 0) << report;
    EXPECT_NE(stateText().find(R"("issues": null)"), std::string::npos) << report;
  }
  // A null issue counts as one without a line number, with an empty ID.
  EXPECT_EQ(run().out,
            "Reading from Skelvane Comparison file: report.json\n"
            "No line number found for skelvane issue with ID \n");
}

// Issues are not merged by key: two equal issues give two records, and the second is found by
// searching again past the first.
TEST_F(Adapter, EqualMergeKeysEachGiveARecord) {
  writeText(dir / "report.json", "{\"issues\":[" + issueJson("same", 1, false) + "," + issueJson("same", 1, false) + "]}");
  writeText(state(), stateWithReport("report.json"));
  EXPECT_EQ(run().exitCode, 0);
  std::string text = stateText();
  auto first = text.find(R"("uid": "same")");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find(R"("uid": "same")", first + 1), std::string::npos) << text;
}

// Reading fails with exit code 2, and the old issues stay. Each case runs in its own temporary
// directory, so the directory or the "r" file made for one case is absent from the next.
TEST_F(Adapter, UnreadableReportGivesTwoAndKeepsTheList) {
  const std::string readError = "Unable to read Skelvane Comparison JSON report file, due to the error \n";
  struct Case {
    const char* name;
    std::string path;      // as the state names it
    std::string jsonPath;  // the same, written in the state file
    std::function<void(const fs::path&)> make;
    std::string reason;
  } cases[] = {
      {"missing", "report.json", "report.json", [](const fs::path&) {}, "no such file or directory"},
      {"directory", "report.json", "report.json", [](const fs::path& d) { fs::create_directory(d / "report.json"); },
       "is a directory"},
      // A NUL must not cut the path short: "r" is a valid report that must not be read.
      {"NUL inside the path", std::string("r\0.json", 7), "r\\u0000.json",
       [](const fs::path& d) { writeText(d / "r", "{\"issues\":[" + issueJson("k1", 1, false) + "]}"); },
       "invalid argument"},
      {"NUL first", std::string("\0nul", 4), "\\u0000nul", [](const fs::path&) {}, "invalid argument"},
  };
  for (const auto& c : cases) {
    testutil::TempDir local;
    c.make(local.path());
    writeText(local / "state.json", stateWithReport(c.jsonPath, kOldIssues));
    testutil::RunOptions o;
    o.cwd = local.path();
    auto r = testutil::run(programPath(), {"state.json"}, o);
    EXPECT_EQ(r.exitCode, 2) << c.name;
    // The reason follows the fixed message on a line of its own. The path is printed as the state
    // holds it, including any NUL.
    EXPECT_EQ(r.out, "Reading from Skelvane Comparison file: " + c.path + "\n" + readError + c.reason + "\n") << c.name;
    EXPECT_NE(readText(local / "state.json").find(R"("uid": "old")"), std::string::npos) << c.name;
  }
}

// Each report reads as JSON but does not fit the expected types. 9223372036854775808 is one past
// the largest signed 64-bit value. The fixed prefix, with its empty part between the commas, must
// be followed by the reader's own text.
TEST_F(Adapter, ReportOfWrongTypesGivesTwoAndKeepsTheList) {
  std::string good = issueJson("k", 3, false);
  struct Case {
    const char* name;
    std::string report;
  } cases[] = {
      {"empty file", ""},
      {"not JSON", "{"},
      {"cweCategory a number", "{\"issues\":[" + good + "," + R"({"cweCategory":772,"mainEventLineNumber":4})" + "]}"},
      {"formatVersion a text", R"({"formatVersion":"1","issues":[)" + good + "]}"},
      {"formatVersion a fraction", R"({"formatVersion":1.5,"issues":[)" + good + "]}"},
      {"an issue that is a text", R"({"issues":["x"]})"},
      {"line number out of range", R"({"issues":[{"mainEventLineNumber":9223372036854775808}]})"},
      {"snapshot flag a number", R"({"issues":[{"presentInReferenceSnapshot":0}]})"},
      {"top-level array", "[]"},
  };
  for (const auto& c : cases) {
    writeText(dir / "report.json", c.report);
    writeText(state(), stateWithReport("report.json", kOldIssues));
    auto r = run();
    EXPECT_EQ(r.exitCode, 2) << c.name;
    const std::string prefix =
        "Reading from Skelvane Comparison file: report.json\n"
        "Unable to parse Skelvane Comparison JSON report, , due to the error \n";
    EXPECT_EQ(r.out.substr(0, prefix.size()), prefix) << c.name;
    EXPECT_GT(r.out.size(), prefix.size() + 1) << c.name;  // the reader says what is wrong
    EXPECT_NE(stateText().find(R"("uid": "old")"), std::string::npos) << c.name;
  }
}

// The report does not exist, so the run ends with 2. Before that, the path is printed with its "%"
// sequences untouched rather than read as format directives.
TEST_F(Adapter, PathIsShownByteForByte) {
  writeText(state(), stateWithReport("a%sb%d%%.json"));
  auto r = run();
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Reading from Skelvane Comparison file: a%sb%d%%.json");
}

// With comments off, the missing report is never opened: the exit code is 0 and the path stays in
// the state.
TEST_F(Adapter, DisabledCommentsLookAtNothingElse) {
  writeText(state(), R"({"skelvane":{"connect":{"results":{"comparison":{"path":"missing.json"}}},"automation":{"prComment":false}}})");
  auto r = run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kSkip);
  EXPECT_NE(stateText().find(R"("path": "missing.json")"), std::string::npos);
}

}  // namespace

namespace {

// A report large enough to be mapped and given back page by page while its
// issues are formatted: every record must still come out whole and in order.
TEST_F(Adapter, LargeReportKeepsEveryRecord) {
  // With 400 bytes of padding per issue, 40000 issues pass the size check of 16u << 20, which is
  // 16777216 bytes.
  const int count = 40000;
  std::string report = R"({"type":"t","formatVersion":1,"issues":[)";
  std::string padding(400, 'p');
  for (int i = 0; i < count; ++i) {
    if (i > 0) report += ',';
    // Every third issue needs unescaping, so its texts live outside the report.
    std::string effect = i % 3 == 0 ? "line\\none \\u00e9" : "plain effect";
    report += issueJson("key" + std::to_string(i), i % 7 == 0 ? 0 : i + 1, i % 5 == 0,
                        R"(,"localEffect":")" + effect + R"(","remediationAdvice":")" + padding + "\"");
  }
  report += "]}";
  ASSERT_GT(report.size(), 16u << 20);
  writeText(dir / "report.json", report);
  writeText(state(), stateWithReport("report.json"));
  auto r = run();
  ASSERT_EQ(r.exitCode, 0) << r.out.substr(0, 500);

  std::string text = stateText();
  int records = 0;
  std::size_t at = 0;
  int expected = 0;
  // Searching on from the last match checks order as well as presence. Of 40000 keys, 5715 are
  // multiples of 7, 8000 are multiples of 5 and 1143 are multiples of both, so 27428 records are
  // expected.
  for (int i = 0; i < count; ++i) {
    if (i % 7 == 0 || i % 5 == 0) continue;
    ++expected;
    std::string uid = "\"uid\": \"key" + std::to_string(i) + "\",";
    at = text.find(uid, at);
    ASSERT_NE(at, std::string::npos) << "record " << i << " missing or out of order";
    ++records;
  }
  EXPECT_EQ(records, expected);
  // The last record, whose texts lay at the end of the report.
  const int last = count - 1;  // neither skipped by line nor by snapshot
  ASSERT_NE(last % 7, 0);
  ASSERT_NE(last % 5, 0);
  std::string effect = last % 3 == 0 ? "line\\none \xc3\xa9" : "plain effect";
  std::string comment = "\"comment\": \"### Skelvane Issue - Leak\\n_High CWE-772_\\nd\\n\\n" + effect +
                        "\\r\\n### How to fix\\r\\n" + padding + "\\n\"";
  // The search starts at the last record's uid, so the comment it finds belongs to that record.
  EXPECT_NE(text.find(comment, text.rfind("\"uid\": \"key" + std::to_string(last) + "\"")), std::string::npos);
  EXPECT_NE(text.find("line\\none \xc3\xa9"), std::string::npos);
}

}  // namespace

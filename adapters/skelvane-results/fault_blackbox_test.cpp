// Faults from outside the program: state paths that cannot be used, a
// standard output that is gone, hostile JSON and reports that are not regular
// files. Faults of the host around the save are in save_faults_blackbox_test,
// its other limits in host_limits_blackbox_test.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

class Faults : public Adapter {};

const char kParseError[] =
    "Reading from Skelvane Comparison file: report.json\n"
    "Unable to parse Skelvane Comparison JSON report, , due to the error \n";

// The names in a directory, in order.
std::set<std::string> entries(const fs::path& d) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
  return names;
}

TEST_F(Faults, UnusableStatePathsFailTheLoadAndCreateNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string arg;
    std::string out;
  } cases[] = {
      {"missing", [](const fs::path&) {}, "state.json", "open state.json: no such file or directory\n"},
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "state.json"); }, "state.json",
       "read state.json: is a directory\n"},
      {"dangling symbolic link", [](const fs::path& d) { fs::create_symlink("gone.json", d / "state.json"); },
       "state.json", "open state.json: no such file or directory\n"},
      {"path through a file", [](const fs::path& d) { writeText(d / "file.json", "{}"); }, "file.json/state.json",
       "open file.json/state.json: not a directory\n"},
  };
  for (const auto& c : cases) {
    testutil::TempDir local;
    c.make(local.path());
    const auto before = entries(local.path());
    testutil::RunOptions o;
    o.cwd = local.path();
    auto r = testutil::run(programPath(), {c.arg}, o);
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(entries(local.path()), before) << c.name;
  }
}

// A file system that keeps no count of its blocks (ramfs, and FUSE file
// systems that leave the count to the kernel's default) shows no free room at
// all: its writes tell, so saves of every length go on there.
TEST_F(Faults, AFileSystemThatCountsNoBlocksTakesSavesOfEveryLength) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a ramfs needs root";
  const fs::path at = dir / "ramfs";
  fs::create_directory(at);
  if (::mount("ramfs", at.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "no ramfs: " << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{at};
  writeText(at / "state.json", stateWithReport("report.json"));
  // Growing, the same length again, then shrinking.
  for (const int issues : {40, 40, 3}) {
    writeText(at / "report.json", reportOfNewIssues(issues));
    const auto expected = savedByARunAlone(readText(at / "state.json"), at / "report.json");
    ASSERT_TRUE(expected);
    testutil::RunOptions o;
    o.cwd = at;
    const auto r = testutil::run(programPath(), {"state.json"}, o);
    EXPECT_EQ(r.exitCode, 0) << issues << " issues: " << r.out;
    EXPECT_EQ(readText(at / "state.json"), *expected) << issues << " issues";
  }
}

// As an ordinary user, since root writes anywhere.
TEST_F(Faults, WritePermissionOfTheFileDecidesNotThatOfTheDirectory) {
  struct Case {
    const char* name;
    mode_t fileMode, dirMode;
    int exitCode;
    bool rewritten;
  } cases[] = {
      // The save opens the file in place: a read-only directory does not matter.
      {"read-only directory", 0644, 0555, 0, true},
      {"read-only file", 0444, 0755, 1, false},
  };
  for (const auto& c : cases) {
    testutil::TempDir local;
    writeText(local / "report.json", reportOfNewIssues(1));
    const std::string before = stateWithReport("report.json", kOldIssues);
    writeText(local / "state.json", before);
    testutil::RunOptions o;
    o.cwd = local.path();
    const std::string program =
        testutil::programAsOrdinaryUser(programPath(), local.path(), {local / "state.json"}, o);
    ::chmod((local / "state.json").c_str(), c.fileMode);
    ::chmod(local.path().c_str(), c.dirMode);
    const ino_t inode = statOf(local / "state.json").st_ino;

    auto r = testutil::run(program, {"state.json"}, o);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.out;
    std::string after = readText(local / "state.json");
    if (c.rewritten) {
      EXPECT_NE(after.find(R"("uid": "k1")"), std::string::npos) << c.name << "\n" << after;
      EXPECT_EQ(statOf(local / "state.json").st_ino, inode) << c.name;
    } else {
      EXPECT_TRUE(r.out.ends_with("\nopen state.json: permission denied\n")) << c.name << ": " << r.out;
      EXPECT_EQ(after, before) << c.name;
    }
  }
}

// Standard output closed, or a pipe without a reader: each log line's failed
// write is reported on standard error, and the run goes on to the exit code it
// would have and saves the state.
TEST_F(Faults, StandardOutputGoneEndsTheRunAsItWouldAndSavesTheState) {
  writeText(dir / "report.json", reportOfNewIssues(1));
  struct Case {
    const char* name;
    std::string state;
    int exitCode;
    int logLines;
    std::string saved, replaced;  // what the saved state holds, and what it no longer holds
  } cases[] = {
      {"a successful run", stateWithReport("report.json", kOldIssues), 0, 1, R"("uid": "k1")", R"("uid": "old")"},
      {"a report that cannot be read", stateWithReport("gone.json", "null", R"(,"ostrel":{})"), 2, 2,
       R"("path": "gone.json")", "ostrel"},
  };
  for (const auto& c : cases) {
    for (auto mode : {testutil::StdoutMode::Closed, testutil::StdoutMode::BrokenPipe}) {
      const std::string reason = mode == testutil::StdoutMode::Closed ? "bad file descriptor" : "broken pipe";
      SCOPED_TRACE(std::string(c.name) + ", " + reason);
      writeText(state(), c.state);
      testutil::RunOptions o;
      o.stdoutMode = mode;
      auto r = run({"state.json"}, o);
      EXPECT_EQ(r.exitCode, c.exitCode);
      std::string failedWrites;
      for (int i = 0; i < c.logLines; ++i) failedWrites += "Failed to fire hook: write /dev/stdout: " + reason + "\n";
      EXPECT_EQ(r.err, failedWrites);
      const std::string text = stateText();
      EXPECT_NE(text.find(c.saved), std::string::npos) << text;
      EXPECT_EQ(text.find(c.replaced), std::string::npos) << text;
    }
  }
}

TEST_F(Faults, HostileReports) {
  const std::string digits(10000, '9');
  auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  struct Case {
    const char* name;
    std::string report;
    int exitCode;
    std::string reason;  // the start of the reader's error, for exit code 2
  } cases[] = {
      {"100,000 nested arrays", nested(100000), 2, "exceeded max depth of 10000"},
      // The object counts as one level: 9,999 arrays reach the limit exactly.
      {"issues nested to the limit", R"({"issues":)" + nested(9999) + "}", 2,
       "json: cannot unmarshal array into Go struct field SkelvaneReport.issues of type main.SkelvaneIssue"},
      {"issues nested one past the limit", R"({"issues":)" + nested(10000) + "}", 2,
       "exceeded max depth of 10000"},
      {"10,000 digits under an unknown key", R"({"x":)" + digits + R"(,"issues":[)" + issueJson("k1", 1, false) + "]}",
       0, ""},
      {"10,000 digits as the line number", R"({"issues":[{"mainEventLineNumber":)" + digits + "}]}", 2,
       "json: cannot unmarshal number " + digits.substr(0, 100)},
  };
  for (const auto& c : cases) {
    writeText(dir / "report.json", c.report);
    writeText(state(), stateWithReport("report.json", kOldIssues));
    auto r = run();
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.out.substr(0, 300);
    if (c.exitCode == 2) {
      EXPECT_EQ(r.out.substr(0, sizeof kParseError - 1), kParseError) << c.name;
      EXPECT_EQ(r.out.substr(sizeof kParseError - 1, c.reason.size()), c.reason) << c.name;
      EXPECT_NE(stateText().find(R"("uid": "old")"), std::string::npos) << c.name;
    } else {
      EXPECT_NE(stateText().find(R"("uid": "k1")"), std::string::npos) << c.name;
    }
  }
}

TEST_F(Faults, ReportsThatAreNotRegularFiles) {
  struct Case {
    const char* path;
    std::string reason;
  } cases[] = {
      {"/dev/null", "unexpected end of JSON input"},
      // Its size reads as 0, yet it has content: read to the end, not to the size.
      {"/proc/self/status", "invalid character 'N' looking for beginning of value at offset 0"},
  };
  for (const auto& c : cases) {
    writeText(state(), stateWithReport(c.path, kOldIssues));
    auto r = run();
    EXPECT_EQ(r.exitCode, 2) << c.path;
    EXPECT_EQ(r.out, std::string("Reading from Skelvane Comparison file: ") + c.path +
                         "\nUnable to parse Skelvane Comparison JSON report, , due to the error \n" + c.reason + "\n")
        << c.path;
  }
}

TEST_F(Faults, MillionUnknownKeysInTheStateLoadQuickly) {
  std::string text = R"({"skelvane":{"automation":{"prComment":false}},)";
  text.reserve(16 << 20);
  for (int i = 0; i < 1000000; ++i) text += "\"unknown" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
  text += R"("commenter":{"issues":[]}})";
  writeText(state(), text);
  auto start = std::chrono::steady_clock::now();
  auto r = run();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_LT(seconds, 10.0);  // well under a second unsanitised
  EXPECT_NE(stateText().find(R"("issues": [])"), std::string::npos);
  EXPECT_LT(stateText().size(), 300u);
}

TEST_F(Faults, FiftyMegabyteStringInTheReport) {
  const std::string big(50'000'000, 'x');
  writeText(dir / "report.json",
            R"({"issues":[)" + issueJson("big", 1, false, R"(,"localEffect":")" + big + R"(")") + "]}");
  writeText(state(), stateWithReport("report.json", kOldIssues));
  auto r = run();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string text = stateText();
  EXPECT_NE(text.find("\\n\\n" + big + "\\n\""), std::string::npos);  // the effect closes the comment
  EXPECT_TRUE(text.ends_with("}\n"));
}

TEST_F(Faults, EveryByteValueInsideAString) {
  // Raw control bytes are a syntax error.
  for (int c = 0; c < 0x20; ++c) {
    writeText(dir / "report.json", R"({"issues":[{"mergeKey":"a)" + std::string(1, static_cast<char>(c)) + R"(b"}]})");
    writeText(state(), stateWithReport("report.json", kOldIssues));
    auto r = run();
    EXPECT_EQ(r.exitCode, 2) << c;
    EXPECT_NE(r.out.find("in string literal"), std::string::npos) << c << ": " << r.out;
  }

  // Everything else is read: control characters escaped, and each byte that
  // is not UTF-8 by itself (every one from 0x80 on) replaced by U+FFFD. The
  // state file shows control characters and <, >, & as escapes.
  static constexpr char kHex[] = "0123456789abcdef";
  auto u00 = [](int c) { return std::string("\\u00") + kHex[c >> 4] + kHex[c & 0xF]; };
  std::string in, out;
  for (int c = 0; c < 0x100; ++c) {
    const char byte = static_cast<char>(c);
    if (c < 0x20) {
      in += u00(c);
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : u00(c);
    } else if (c == '"' || c == '\\') {
      in += {'\\', byte};
      out += {'\\', byte};
    } else if (c == '<' || c == '>' || c == '&') {
      in += byte;
      out += u00(c);
    } else if (c < 0x80) {
      in += byte;
      out += byte;
    } else {
      in += byte;
      out += "\xEF\xBF\xBD";
    }
  }
  writeText(dir / "report.json",
            R"({"issues":[)" + issueJson("k1", 1, false, R"(,"localEffect":")" + in + "\"") + "]}");
  writeText(state(), stateWithReport("report.json", kOldIssues));
  auto r = run();
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string text = stateText();
  EXPECT_NE(text.find("\\n\\n" + out + "\\n\""), std::string::npos) << text;
}

}  // namespace

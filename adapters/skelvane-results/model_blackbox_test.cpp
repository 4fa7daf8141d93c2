// The model option, through the built program.
#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

class Model : public Adapter {};

// The full --model output: two-space indented JSON ending in a newline. Nothing is required, both
// inputs are optional, and "produce" is a wildcard over commenter.issues. The nested types are
// listed by their JSON field names, and the keys are in sorted order.
constexpr std::string_view kModel = R"({
  "name": "Skelvane Results",
  "type": "ConfigureExecutable",
  "stage": "STAGE_PLACE_HOLDER",
  "config": {
    "command": [
      "skelvane-results"
    ],
    "require": null,
    "optional": [
      "skelvane.automation.prComment",
      "skelvane.connect.results.comparison.path"
    ],
    "produce": [
      "commenter.issues.*"
    ]
  },
  "types": {
    "CommentTable": {
      "heads": {
        "description": "Comment head",
        "type": "[]string"
      },
      "records": {
        "description": "Records",
        "type": "[]Record"
      }
    },
    "CommenterIssue": {
      "comment": {
        "description": "Comment for the issue",
        "type": "string"
      },
      "commentTable": {
        "description": "Comment for the issue in tabular format",
        "type": "CommentTable"
      },
      "commentType": {
        "description": "Type of comment, which could be String/Table - String",
        "type": "string"
      },
      "file": {
        "description": "The file to provide the comment",
        "type": "string"
      },
      "from": {
        "description": "Issues source - Skelvane",
        "type": "string"
      },
      "lineNumber": {
        "description": "Line number of issue",
        "type": "int"
      },
      "uid": {
        "description": "UID the unique id of the issue, MergeKey",
        "type": "string"
      }
    },
    "Record": {
      "columns": {
        "description": "Columns of issue",
        "type": "[]string"
      }
    }
  },
  "model": {
    "commenter.issues": {
      "description": "Formatted issues",
      "type": "[]CommenterIssue"
    },
    "skelvane.automation.prComment": {
      "description": "Flag to enable/disable PR comment",
      "type": "bool"
    },
    "skelvane.connect.results.comparison.path": {
      "description": "Path to skelvane report",
      "type": "string"
    }
  }
}
)";

TEST_F(Model, PrintsTheWholeModel) {
  auto r = run({"--model"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kModel);
}

// Three forms of the model option, including single-dash "-model=true". In each, the model is
// printed whatever the named state file holds, or even if it does not exist.
TEST_F(Model, PrintsTheModelWithoutNeedingAStateFile) {
  writeText(dir / "broken.json", "{not json");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"the option alone names the state file", {"--model"}},
      {"a state file that is not JSON", {"--model", "broken.json"}},
      {"a missing state file", {"-model=true", "missing.json"}},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    // Only the start, command, produce and end are checked here; the whole text is compared in the
    // test above.
    EXPECT_EQ(r.out.rfind("{\n  \"name\": \"Skelvane Results\",\n  \"type\": \"ConfigureExecutable\",\n", 0), 0u)
        << c.name << ": " << r.out;
    EXPECT_NE(r.out.find("\"command\": [\n      \"skelvane-results\"\n    ],"), std::string::npos) << c.name;
    EXPECT_NE(r.out.find("\"produce\": [\n      \"commenter.issues.*\"\n    ]"), std::string::npos) << c.name;
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "\n}\n") << c.name;
  }
  // The file named after the option is neither rewritten nor created.
  EXPECT_EQ(readText(dir / "broken.json"), "{not json");
  EXPECT_FALSE(fs::exists(dir / "missing.json"));
}

// With argv[0] empty, the single command entry is "." rather than an empty string.
TEST_F(Model, EmptyProgramPathGivesTheCommandDot) {
  testutil::RunOptions o;
  o.argv0 = "";
  auto r = run({"--model"}, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"command\": [\n      \".\"\n    ],"), std::string::npos) << r.out;
}

}  // namespace

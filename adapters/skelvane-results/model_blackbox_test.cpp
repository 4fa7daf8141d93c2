// The model option, through the built program.
#include "adapters/skelvane-results/blackbox_fixture.h"

namespace {

class Model : public Adapter {};

TEST_F(Model, PrintsTheModelWithoutNeedingAStateFile) {
  WriteText(dir / "broken.json", "{not json");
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
    EXPECT_EQ(r.out.rfind("{\n  \"name\": \"Skelvane Results\",\n  \"type\": \"ConfigureExecutable\",\n", 0), 0u)
        << c.name << ": " << r.out;
    EXPECT_NE(r.out.find("\"command\": [\n      \"skelvane-results\"\n    ],"), std::string::npos) << c.name;
    EXPECT_NE(r.out.find("\"produce\": [\n      \"commenter.issues.*\"\n    ]"), std::string::npos) << c.name;
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "\n}\n") << c.name;
  }
  EXPECT_EQ(ReadText(dir / "broken.json"), "{not json");
  EXPECT_FALSE(fs::exists(dir / "missing.json"));
}

TEST_F(Model, EmptyProgramPathGivesTheCommandDot) {
  testutil::RunOptions o;
  o.argv0 = "";
  auto r = run({"--model"}, o);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"command\": [\n      \".\"\n    ],"), std::string::npos) << r.out;
}

}  // namespace

// Memory that runs out while the state is saved, alone or after a write that
// failed: the save allocates nothing from its first change of the state file
// to its last byte, so the file ends as the old state (exit 1, the failure
// told) or as the whole new one (exit 0), whichever change meets it.
#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

class SaveAllocationFailures : public Adapter {};

// For a state that grows and one that shrinks: the first allocation after the
// k-th change of the file fails, for every k the save reaches; and the same
// after the k-th change itself failed with EIO, which always ends as the old
// state with the write's error.
TEST_F(SaveAllocationFailures, AtEachChangeTheFileEndsAsTheOldStateOrTheNewOne) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer takes the allocations that the preloaded library fails";
  const std::string env = testutil::findProgram("env");
  if (env.empty()) GTEST_SKIP() << "env is missing";
  const std::string small = stateWithReport("report.json", kOldIssues);
  writeText(dir / "large.json", reportOfNewIssues(3000));
  writeText(dir / "small.json", reportOfNewIssues(3));
  const std::optional<std::string> large = savedByARunAlone(small, dir / "large.json");
  ASSERT_TRUE(large);
  const struct {
    const char* name;
    const std::string& before;
    const char* report;
  } saves[] = {{"growing", small, "large.json"}, {"shrinking", *large, "small.json"}};
  const fs::path reached = dir / "reached";
  for (const auto& save : saves) {
    const std::optional<std::string> saved = savedByARunAlone(save.before, dir / save.report);
    ASSERT_TRUE(saved);
    fs::copy_file(dir / save.report, dir / "report.json", fs::copy_options::overwrite_existing);
    for (const bool eio : {false, true}) {
      int k = 1;
      for (;; ++k) {
        SCOPED_TRACE(std::string(save.name) + (eio ? ", EIO at change " : ", change ") + std::to_string(k));
        writeText(state(), save.before);
        fs::remove(reached);
        std::vector<std::string> args{"LD_PRELOAD=" SKELVANE_FAIL_AFTER_CHANGE, "FAIL_FILE=" + state().string(),
                                      "FAIL_CHANGE=" + std::to_string(k), "FAIL_REPORT=" + reached.string()};
        if (eio) args.push_back("FAIL_EIO=1");
        args.insert(args.end(), {programPath(), "state.json"});
        testutil::RunOptions o;
        o.cwd = dir.path();
        const auto r = testutil::run(env, args, o);
        if (!fs::exists(reached)) break;  // the save makes fewer changes
        const std::string after = stateText();
        if (r.exitCode == 0 && !eio) {
          EXPECT_TRUE(after == *saved) << after.size() << " bytes";
        } else {
          EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
          EXPECT_TRUE(after == save.before) << after.size() << " bytes";
          if (eio) {
            EXPECT_NE((r.out + r.err).find(" state.json: input/output error\n"), std::string::npos) << r.out << r.err;
          }
        }
      }
      // A reservation or cut, and writes: a change the save makes always.
      EXPECT_GE(k, 3) << save.name;
    }
  }
}

}  // namespace

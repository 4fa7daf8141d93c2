// The save where room is counted apart from the file system's free space: a
// btrfs subvolume near its quota, where a copy-on-write file system refuses
// even to cut a file once the limit is met, and an overlay whose upper layer
// is nearly full, where the state lies in the lower layer and the upper layer
// gets a copy of what is written. A state of about 1.0 MB grows to 2.7 MB, or
// one of 2.7 MB shrinks to 1.0 MB: the save ends as the new state where a
// plain truncate-and-write has room, else as the old state with exit 1. The
// levels are a few, well away from where a plain rewrite stops fitting.
#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "adapters/skelvane-results/testing/mounted_file_system.h"

namespace {

class SaveWithRoomApart : public Adapter {
 protected:
  void SetUp() override {
    writeText(dir / "short.json", reportOfLongIssues('a', 770));
    writeText(dir / "long.json", reportOfLongIssues('b', 2080));
    const std::optional<std::string> shortState = savedByARunAlone(stateWithReport("report.json"), dir / "short.json");
    const std::optional<std::string> longState = savedByARunAlone(stateWithReport("report.json"), dir / "long.json");
    ASSERT_TRUE(shortState && longState);
    shortText = *shortState;
    longText = *longState;
  }

  struct Save {
    const char* name;
    const std::string& old;
    const std::string& now;
    const char* report;  // whose issues make `now`
  };
  Save growing() const { return {"growing", shortText, longText, "long.json"}; }
  Save shrinking() const { return {"shrinking", longText, shortText, "short.json"}; }

  // Runs the program on `arg`, the state `save.old`, and checks that it ends
  // as the new state, or, with exit 1 and the failure `reason` told, as the
  // old one.
  void expectSaved(const Save& save, const std::string& arg, bool saved, const std::string& reason) {
    fs::copy_file(dir / save.report, dir / "report.json", fs::copy_options::overwrite_existing);
    const auto r = run({arg});
    const std::string after = readText(dir / arg);
    if (saved) {
      EXPECT_EQ(r.exitCode, 0) << r.out;
      EXPECT_TRUE(after == save.now) << after.size() << " bytes";
    } else {
      EXPECT_EQ(r.exitCode, 1) << r.out;
      EXPECT_TRUE(r.out.ends_with(" " + arg + ": " + reason + "\n")) << r.out;
      EXPECT_TRUE(after == save.old) << after.size() << " bytes";
    }
  }

  std::string shortText, longText;
};

// The state in a subvolume with a limit on what it refers to. At 3200 KiB
// both saves fit; at 2000 KiB the long state does not, and a plain rewrite
// fails as well: growing, at its writes, and shrinking, at the cut itself,
// since the long state is over the limit already.
TEST_F(SaveWithRoomApart, BtrfsSubvolumeNearItsQuota) {
  const std::string btrfs = testutil::findProgram("btrfs");
  if (btrfs.empty()) GTEST_SKIP() << "btrfs is missing";
  const struct {
    Save save;
    int limitKiB;
    bool saved;
  } cases[] = {
      {growing(), 3200, true}, {growing(), 2000, false}, {shrinking(), 3200, true}, {shrinking(), 2000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.save.name) + ", limit " + std::to_string(c.limitKiB) + " KiB");
    const MountedFileSystem volume("btrfs", dir / "volume", 256 * kMiB);
    if (!volume.unavailable().empty()) GTEST_SKIP() << "btrfs: " << volume.unavailable();
    const std::string at = (dir / "volume").string();
    ASSERT_TRUE(runTool(btrfs, {"quota", "enable", at}));
    ASSERT_TRUE(runTool(btrfs, {"subvolume", "create", at + "/limited"}));
    writeText(dir / "volume/limited/state.json", c.save.old);
    ::sync();
    ASSERT_TRUE(runTool(btrfs, {"quota", "rescan", "-w", at}));
    ASSERT_TRUE(runTool(btrfs, {"qgroup", "limit", std::to_string(c.limitKiB) + "K", at + "/limited"}));
    expectSaved(c.save, "volume/limited/state.json", c.saved, "disk quota exceeded");
  }
}

// The state in the lower layer; the upper layer on a small tmpfs with some
// blocks of 4 KiB free. A plain rewrite needs room for the new state in the
// upper layer, and no more: 248 blocks for the short state, 669 for the long.
TEST_F(SaveWithRoomApart, OverlayWithANearlyFullUpperLayer) {
  const struct {
    Save save;
    off_t freeBlocks;
    bool saved;
  } cases[] = {{growing(), 1000, true}, {growing(), 400, false}, {shrinking(), 600, true}, {shrinking(), 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.save.name) + ", " + std::to_string(c.freeBlocks) + " blocks free");
    const fs::path lower = dir / "lower";
    fs::remove_all(lower);
    fs::create_directory(lower);
    writeText(lower / "state.json", c.save.old);
    const MountedFileSystem upper("tmpfs", dir / "upper", 8 * kMiB);
    if (!upper.unavailable().empty()) GTEST_SKIP() << "tmpfs: " << upper.unavailable();
    upper.leaveFree(c.freeBlocks * 4096);
    const MountedOverlay merged(lower, dir / "upper", dir / "merged");
    if (!merged.unavailable().empty()) GTEST_SKIP() << merged.unavailable();
    expectSaved(c.save, "merged/state.json", c.saved, "no space left on device");
  }
}

}  // namespace

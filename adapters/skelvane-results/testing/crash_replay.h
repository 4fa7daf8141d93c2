// What a power loss leaves in a file: a log of a run's writes (and of the
// writeback after it) played back in part onto the image from before the
// run, which is then mounted (the journal replays) and the file read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "adapters/skelvane-results/testing/write_log.h"

namespace crashreplay {

// What the file holds after a crash: the old text, the new one, one of the
// kinds of no JSON, or valid JSON that is neither (the fault this looks for).
// No file, or an image that does not mount, count apart.
enum class Outcome { Old, New, Empty, NulFirst, PrefixOfNew, OtherNoJson, ValidButWrong, Missing, MountFailed };
inline constexpr std::size_t kOutcomes = 9;
const char* nameOf(Outcome o);

Outcome classify(const std::optional<std::string>& text, const std::string& oldText, const std::string& newText);

// Where each 4 KiB page of `text` came from, in runs: "90034 bytes: pages
// 0-2 new, 3-21 old" (new, old, both alike, zeros or other).
std::string describePages(const std::string& text, const std::string& oldText, const std::string& newText);

// Writes the writes of `records` into `image`: those that `applied` selects,
// or all when it is empty.
void playBack(const std::filesystem::path& image, const std::vector<writelog::Record>& records,
              const std::vector<bool>& applied = {});

// The crash points of `records` records: after 0, 1, ... `records` of them;
// all of them, or (`count` from 2 on) `count` spread evenly with the first
// and the last.
std::vector<std::size_t> crashPoints(std::size_t records, std::size_t count);

// The outcomes of a model of crashes, and the first crash point of each.
struct Tally {
  std::array<int, kOutcomes> count{};
  std::array<std::optional<std::size_t>, kOutcomes> first{};
  // The first point with valid JSON that was neither state, and what the
  // file held there.
  std::string firstWrong;
  int of(Outcome o) const { return count[static_cast<std::size_t>(o)]; }
  int points() const;
  // "47 points: old 5, new 21, VALID BUT WRONG 21 (first after record 5)".
  std::string summary() const;
};

// Plays records back onto copies of `start` (the image when the logged
// records begin) and reads the file at `file` in it.
class Replay {
 public:
  struct Setup {
    std::filesystem::path start, work;  // the image, and a directory for the copies and the mount
    std::string type, options;          // the file system and its mount options
    std::string file;                   // the file's path inside the file system
    std::string oldText, newText;
  };
  explicit Replay(Setup setup);

  // The outcome when every write before record `k` reached the disk, and none after.
  Outcome prefix(const std::vector<writelog::Record>& records, std::size_t k);
  // The same at each of `points`.
  Tally prefixes(const std::vector<writelog::Record>& records, const std::vector<std::size_t>& points);
  // A volatile write cache: at each point, every write up to the last flush
  // before it, and `rounds` random halves of the writes since.
  Tally subsets(const std::vector<writelog::Record>& records, const std::vector<std::size_t>& points, int rounds);

  // How many crash images were mounted so far, what the replay's time goes to.
  int mounts() const { return mounts_; }

 private:
  // The outcome when the writes that `applied` selects reached the disk;
  // `text` gets what the file held.
  Outcome crashWith(const std::vector<writelog::Record>& records, const std::vector<bool>& applied, std::string& text);
  const std::pair<Outcome, std::string>& prefixWithText(const std::vector<writelog::Record>& records, std::size_t k);
  void note(Tally& t, Outcome o, std::size_t point, const std::string& text) const;

  Setup setup_;
  // The prefixes seen, whole or in pieces, and the text of those that were wrong.
  std::map<std::uint64_t, std::pair<Outcome, std::string>> byBytesApplied_;
  std::mt19937 random_{20240613};
  int mounts_ = 0;
};

}  // namespace crashreplay

/*
 * Plays a logged series of block writes back onto a copy of a starting disk image, as if the
 * machine stopped partway through, then mounts the image, reads one file and sorts what it holds
 * against the old and the new text. crashPoints chooses how many records a crash lets through;
 * prefixes applies exactly the first k records, while subsets applies everything before the last
 * flush and a random half of the writes after it. Each result is counted in a Tally, which also
 * remembers the first point at which each outcome appeared. Results for prefixes are cached by the
 * number of bytes written.
 */
#include "adapters/skelvane-results/testing/crash_replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "adapters/skelvane-results/testing/disk_image.h"
#include "adapters/skelvane-results/testing/mounts.h"
#include "skelvane/jsonio/jsonio.h"
#include "testutil/testutil.h"

namespace crashreplay {

namespace fs = std::filesystem;

// Indexed by the value of an Outcome, so the order of these kOutcomes names must follow the order
// of the enumerators.
const char* nameOf(Outcome o) {
  static constexpr const char* kNames[kOutcomes] = {
      "old",           "new",             "empty",   "NUL first",   "prefix of new",
      "other no JSON", "VALID BUT WRONG", "missing", "mount failed"};
  return kNames[static_cast<std::size_t>(o)];
}

// The exact matches are tested first, so a file equal to an empty old or new text counts as Old or
// New rather than as Empty; Empty is tested before NulFirst to keep the two apart.
Outcome classify(const std::optional<std::string>& text, const std::string& oldText, const std::string& newText) {
  if (!text) return Outcome::Missing;
  if (*text == oldText) return Outcome::Old;
  if (*text == newText) return Outcome::New;
  if (text->empty()) return Outcome::Empty;
  if ((*text)[0] == '\0') return Outcome::NulFirst;
  if (!skelvane::jsonio::check(*text)) return Outcome::ValidButWrong;
  return newText.starts_with(*text) ? Outcome::PrefixOfNew : Outcome::OtherNoJson;
}

// Labels each 4096-byte page of text by comparing it with the same page of new and of old, then
// merges runs of the same label. For example, a text of 10000 bytes has 3 pages; if pages 0 and 1
// match new and page 2 is all zeros, the result ends "pages 0-1 new, 2 zeros".
std::string describePages(const std::string& text, const std::string& oldText, const std::string& newText) {
  constexpr std::size_t kPage = 4096;
  auto page = [](const std::string& s, std::size_t i) {
    return i * kPage < s.size() ? s.substr(i * kPage, kPage) : std::string();
  };
  auto kindOf = [&](std::size_t i) -> std::string {
    const std::string p = page(text, i);
    const bool isNew = p == page(newText, i), isOld = p == page(oldText, i);
    if (isNew && isOld) return "alike in both";
    if (isNew) return "new";
    if (isOld) return "old";
    if (std::all_of(p.begin(), p.end(), [](char c) { return c == '\0'; })) return "zeros";
    return "other";
  };
  std::string out = std::to_string(text.size()) + " bytes (old " + std::to_string(oldText.size()) + ", new " +
                    std::to_string(newText.size()) + "):";
  const std::size_t pages = (text.size() + kPage - 1) / kPage;
  for (std::size_t i = 0; i < pages;) {
    const std::string kind = kindOf(i);
    std::size_t j = i + 1;
    while (j < pages && kindOf(j) == kind) ++j;
    out +=
        (i == 0 ? " pages " : ", ") + std::to_string(i) + (j - 1 > i ? "-" + std::to_string(j - 1) : "") + " " + kind;
    i = j;
  }
  return out;
}

// An empty applied vector applies every write. Flush records carry no data and are skipped. Writes
// go in log order, so a later write overwrites an earlier one at the same offset.
void playBack(const fs::path& image, const std::vector<writelog::Record>& records, const std::vector<bool>& applied) {
  const int fd = ::open(image.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open " + image.string() + ": " + std::strerror(errno));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const writelog::Record& r = records[i];
    if (r.flush || (!applied.empty() && !applied[i])) continue;
    if (::pwrite(fd, r.data.data(), r.data.size(), static_cast<off_t>(r.offset)) !=
        static_cast<ssize_t>(r.data.size())) {
      const int err = errno;
      ::close(fd);
      throw std::runtime_error("write " + image.string() + ": " + std::strerror(err));
    }
  }
  ::close(fd);
}

// Points are evenly spaced from 0 to records, rounded with lround. For example, records 10 and
// count 5 give 0, 2.5→3, 5, 7.5→8 and 10, so both ends are always included. The values never
// decrease, so unique removes every duplicate.
std::vector<std::size_t> crashPoints(std::size_t records, std::size_t count) {
  std::vector<std::size_t> points;
  if (records + 1 <= count || count < 2) {
    for (std::size_t k = 0; k <= records; ++k) points.push_back(k);
    return points;
  }
  for (std::size_t i = 0; i < count; ++i) {
    points.push_back(static_cast<std::size_t>(
        std::lround(static_cast<double>(i) * static_cast<double>(records) / static_cast<double>(count - 1))));
  }
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

int Tally::points() const {
  int n = 0;
  for (int c : count) n += c;
  return n;
}

// first[i] can be dereferenced here because note sets it the first time count[i] becomes nonzero.
std::string Tally::summary() const {
  std::string s = std::to_string(points()) + " points:";
  const char* sep = " ";
  for (std::size_t i = 0; i < kOutcomes; ++i) {
    if (count[i] == 0) continue;
    s += sep + std::string(nameOf(static_cast<Outcome>(i))) + " " + std::to_string(count[i]);
    const auto o = static_cast<Outcome>(i);
    if (o != Outcome::Old && o != Outcome::New) s += " (first after record " + std::to_string(*first[i]) + ")";
    sep = ", ";
  }
  return s;
}

Replay::Replay(Setup setup) : setup_(std::move(setup)) { fs::create_directories(setup_.work / "mnt"); }

// Each crash starts from a fresh copy of the starting image. mounts_ counts failed mounts as well,
// and a failed mount returns with text left empty.
Outcome Replay::crashWith(const std::vector<writelog::Record>& records, const std::vector<bool>& applied,
                          std::string& text) {
  // A new file each time: a loop device on the last one may still be detaching.
  const fs::path image = setup_.work / "crash.img";
  fs::remove(image);
  diskimage::copySparse(setup_.start, image);
  playBack(image, records, applied);
  const fs::path at = setup_.work / "mnt";
  mounts::Mount mounted = mounts::mountImage(image, at, setup_.type, setup_.options);
  ++mounts_;
  text.clear();
  if (!mounted.error().empty()) return Outcome::MountFailed;
  std::optional<std::string> held;
  if (fs::exists(at / setup_.file)) held = testutil::readText(at / setup_.file);
  // The next crash mounts at the same place, so a mount that stays up ends the replay.
  if (!mounted.unmount()) throw std::runtime_error("cannot unmount " + at.string());
  const Outcome o = classify(held, setup_.oldText, setup_.newText);
  if (held) text = std::move(*held);
  return o;
}

// Every outcome is counted, but only the first point of each is kept, and the page description
// only for the first ValidButWrong.
void Replay::note(Tally& t, Outcome o, std::size_t point, const std::string& text) const {
  const auto i = static_cast<std::size_t>(o);
  ++t.count[i];
  if (t.first[i]) return;
  t.first[i] = point;
  if (o == Outcome::ValidButWrong) {
    t.firstWrong = "after record " + std::to_string(point) + ", " + describePages(text, setup_.oldText, setup_.newText);
  }
}

Outcome Replay::prefix(const std::vector<writelog::Record>& records, std::size_t k) {
  return prefixWithText(records, k).first;
}

// Flush records add 0 bytes, so k and k+1 give the same key when record k is a flush, and they
// share a single mount. The text is kept only for ValidButWrong, the one case note describes.
const std::pair<Outcome, std::string>& Replay::prefixWithText(const std::vector<writelog::Record>& records,
                                                              std::size_t k) {
  // A prefix is told by the bytes it writes, whether its writes came whole or in pieces.
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < k; ++i) bytes += records[i].data.size();
  auto seen = byBytesApplied_.find(bytes);
  if (seen == byBytesApplied_.end()) {
    std::vector<bool> applied(records.size(), false);
    std::fill(applied.begin(), applied.begin() + static_cast<std::ptrdiff_t>(k), true);
    std::string text;
    const Outcome o = crashWith(records, applied, text);
    seen = byBytesApplied_.emplace(bytes, std::pair{o, o == Outcome::ValidButWrong ? text : ""}).first;
  }
  return seen->second;
}

Tally Replay::prefixes(const std::vector<writelog::Record>& records, const std::vector<std::size_t>& points) {
  Tally t;
  for (std::size_t k : points) {
    const auto& [outcome, text] = prefixWithText(records, k);
    note(t, outcome, k, text);
  }
  return t;
}

// Within each point, records after k are never applied, and each round draws a new random subset
// from random_.
Tally Replay::subsets(const std::vector<writelog::Record>& records, const std::vector<std::size_t>& points,
                      int rounds) {
  Tally t;
  std::bernoulli_distribution half(0.5);
  for (std::size_t k : points) {
    // The log begins when the disk was flushed.
    std::size_t lastFlush = 0;
    // For example, with a flush at record 3 and k = 7, lastFlush is 4: records 0 to 3 are always
    // applied, and records 4 to 6 are each applied with probability one half.
    for (std::size_t i = 0; i < k; ++i) {
      if (records[i].flush) lastFlush = i + 1;
    }
    if (k - lastFlush < 2) continue;  // nothing to leave out that a prefix does not
    for (int round = 0; round < rounds; ++round) {
      std::vector<bool> applied(records.size(), false);
      for (std::size_t i = 0; i < k; ++i) applied[i] = i < lastFlush || half(random_);
      std::string text;
      note(t, crashWith(records, applied, text), k, text);
    }
  }
  return t;
}

}  // namespace crashreplay

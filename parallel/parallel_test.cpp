/*
 * Tests that forSlices hands each index to exactly one slice, with contiguous and near-equal
 * slices, and that sliceCount follows both the size and the CPU count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "parallel/parallel.h"

namespace {

TEST(Slices, CoverEveryItemOnceInOrderedContiguousSlices) {
  for (std::size_t n : {0u, 1u, 7u, 100u, 1001u}) {
    for (std::size_t slices : {1u, 2u, 3u, 8u}) {
      // The counters are atomic because the slices run on several threads at once.
      std::vector<std::atomic<int>> seen(n);
      std::vector<std::pair<std::size_t, std::size_t>> bounds(slices);
      parallel::forSlices(n, slices, [&](std::size_t s, std::size_t begin, std::size_t end) {
        bounds[s] = {begin, end};
        for (std::size_t i = begin; i < end; ++i) ++seen[i];
      });
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << n << " " << slices << " " << i;
      EXPECT_EQ(bounds.front().first, 0u);
      EXPECT_EQ(bounds.back().second, n);
      for (std::size_t s = 1; s < slices; ++s) {
        EXPECT_EQ(bounds[s].first, bounds[s - 1].second);
        // An earlier slice may be at most one item larger than the next, so the larger slices come
        // first.
        EXPECT_LE(bounds[s - 1].second - bounds[s - 1].first, bounds[s].second - bounds[s].first + 1);
      }
    }
  }
}

TEST(Slices, CountFollowsSizeAndCpus) {
  const std::size_t cpus = parallel::usableCpus();
  EXPECT_GE(cpus, 1u);
  EXPECT_EQ(parallel::sliceCount(10, 100), 1u);
  EXPECT_EQ(parallel::sliceCount(0, 100), 1u);
  // 250/100 gives 2 slices by size, fewer if the process may use only one CPU.
  EXPECT_EQ(parallel::sliceCount(250, 100), std::min<std::size_t>(2, cpus));
  // With a minimum of 1, the size bound is a million, so the CPU count decides.
  EXPECT_EQ(parallel::sliceCount(1000000, 1), cpus);
}

}  // namespace

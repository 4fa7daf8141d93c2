/*
 * Sizes and runs sliced parallel work: usableCpus reads the affinity mask, sliceCount caps a
 * size-based count by it, and forSlices computes slice bounds and starts one jthread per slice
 * after the first.
 */
#include "parallel/parallel.h"

#include <sched.h>

#include <thread>
#include <vector>

namespace parallel {

std::size_t usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<std::size_t>(n) : 1;
}

std::size_t sliceCount(std::size_t n, std::size_t minPerSlice) {
  // With n=250 and minPerSlice=100 this gives 2; a minimum of 0 means no minimum.
  const std::size_t bySize = minPerSlice == 0 ? n : n / minPerSlice;
  const std::size_t cpus = usableCpus();
  if (bySize <= 1) return 1;
  return bySize < cpus ? bySize : cpus;
}

void forSlices(std::size_t n, std::size_t slices,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& work) {
  if (slices == 0) slices = 1;
  // For n=7 and slices=3 the bounds are 0, 3, 5, 7: each slice gets 2 items, and the first 1 (7%3)
  // gets one more.
  auto bound = [n, slices](std::size_t s) { return n / slices * s + (s < n % slices ? s : n % slices); };
  std::vector<std::jthread> others;
  others.reserve(slices - 1);
  for (std::size_t s = 1; s < slices; ++s) others.emplace_back(work, s, bound(s), bound(s + 1));
  work(0, 0, bound(1));
  // The jthreads join as they leave scope.
}

}  // namespace parallel

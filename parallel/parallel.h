// Splitting independent work over the CPUs the process may use. The work is
// cut into contiguous slices handed out in order; the caller gets back only
// when every slice is done. Below the size where threads pay, and on a
// process held to one CPU, everything runs on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace parallel {

// The CPUs this process may run on (its affinity mask), at least 1.
std::size_t usableCpus();

// How many slices `n` items make when no slice should hold fewer than
// `minPerSlice`: at most usableCpus(), at least 1.
std::size_t sliceCount(std::size_t n, std::size_t minPerSlice);

// Calls work(slice, begin, end) for `slices` contiguous slices of [0, n), the
// first on the calling thread and the others on threads of their own, and
// returns when all are done. Slices differ in size by at most one item.
void forSlices(std::size_t n, std::size_t slices,
               const std::function<void(std::size_t slice, std::size_t begin, std::size_t end)>& work);

}  // namespace parallel

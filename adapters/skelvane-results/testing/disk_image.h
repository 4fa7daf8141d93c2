// Disk images for tests that mount copies of one image many times over: the
// copies cost what an image holds, not what it measures.
#pragma once

#include <filesystem>

namespace diskimage {

// Turns every block of zeros in `image` into a hole, so that copying it
// costs what it holds, not what it measures.
void punchZeroBlocks(const std::filesystem::path& image);

// Copies `from` to a new `to` of the same size, skipping its holes.
void copySparse(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace diskimage

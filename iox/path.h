// Paths as the file functions take them. Internal to iox.
#pragma once

#include <sys/types.h>

#include <string>

namespace skelvane::iox::detail {

// "<op> <path>: <reason>", the reason in the system's lower-case wording.
std::string pathError(const char* op, const std::string& path, int err);

// open(2) for a path that may come from anywhere: the system would read a C
// string and so a different, shorter path; one holding a NUL byte fails with
// EINVAL instead.
int openPath(const std::string& path, int flags, mode_t mode = 0);

}  // namespace skelvane::iox::detail

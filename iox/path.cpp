/*
 * Formats "<op> <path>: <reason>" messages and opens paths, refusing any path that holds a NUL.
 */
#include "path.h"

#include <fcntl.h>

#include <cerrno>

#include "skelvane/strfmt/strfmt.h"

namespace skelvane::iox::detail {

std::string pathError(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + strfmt::errnoText(err);
}

int openPath(const std::string& path, int flags, mode_t mode) {
  // c_str() would end at the NUL and open a shorter path.
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  return ::open(path.c_str(), flags, mode);
}

}  // namespace skelvane::iox::detail

// Advisory whole-file locks (flock) between processes, which never make a run
// wait without limit. Internal to iox.
#pragma once

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace skelvane::iox::detail {

// Takes `operation` (LOCK_SH or LOCK_EX) on the open file, polling with a
// growing pause while another process holds it:
// - a host that holds the file itself, through a descriptor this process
//   inherited (as `flock FILE command` hands its own to the command), has the
//   run go on at once, without a lock of its own: waiting for it would wait
//   for the run's own end;
// - any other holder is waited for, for at most 10 s in all over the whole
//   run, so that a lock that is never given up delays a run and no more.
// Returns 0 when the file is held, by this process or by the host; else
// EWOULDBLOCK when the wait ran out, or the errno of a refusal (ENOLCK,
// EOPNOTSUPP on a file system without locks). The lock goes with the last
// descriptor of the open file.
int lockBounded(int fd, int operation);

// Why a file was not locked, for the errno that lockBounded gave:
// "lock <path>: <reason>".
std::string lockFailure(const std::string& path, int err);

// Opens `path` with `flags` (`mode` when they create the file) and gives the
// descriptor, or -1 with errno; `st` tells what was opened. A regular file is
// locked with `operation` (0: none) through lockBounded, whose result is
// `lockErr`, and then the path must still name the file locked: one put at
// the path while the run waited (renamed over it, or the old one removed) is
// opened and locked in its place, so that the run reads or rewrites the file
// the path names.
int openAndLock(const std::string& path, int flags, mode_t mode, int operation, struct stat& st, int& lockErr);

}  // namespace skelvane::iox::detail

// Whole-file reading and writing, and whole-buffer writing on file
// descriptors, with the operating system's errors in the lower-case wording of
// the system's messages. A path is never cut short: one holding a NUL byte
// fails as the system fails an invalid argument, and no file is touched.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <span>
#include <string_view>

#include "skelvane/strfmt/strfmt.h"

namespace skelvane::iox {

// A byte-stream writer: writes the whole chunk or reports why it could not.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual strfmt::MaybeError Write(std::string_view data) = 0;
};

// Writes to a file descriptor, continuing partial writes; a failure reads
// "write <name>: <reason>".
class FdWriter : public Writer {
 public:
  FdWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  strfmt::MaybeError Write(std::string_view data) override;

 private:
  int fd_;
  std::string name_;
};

// Standard output and standard error, shared by everything that writes there.
Writer& standardOutput();
Writer& standardError();

// A discarding writer.
Writer& discard();

// Writes all of `data` to `fd`; returns 0 or the errno of the failure. Every
// call makes at least one system call, also for empty `data`, so that a
// descriptor that cannot be written shows even then. A non-blocking
// descriptor that is full is waited for, never given up on.
int writeAll(int fd, std::string_view data);

class Buffer;

namespace detail {
// Reads from `fd` to its end into `into`, which holds nothing yet, with room
// for `room` bytes at first; 0 or the errno of the failure.
int readToEnd(int fd, std::size_t room, Buffer& into);
}  // namespace detail

// The content of a file, whole, in the process's own memory: read, never
// mapped, so that another process that truncates or rewrites the file
// meanwhile changes nothing of what was read. The memory is not zero-filled
// before the read and is page-aligned, so that pages done with can be given
// back.
class Buffer {
 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept { *this = std::move(other); }
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer();
  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

  // Tells that nothing before `p` is read again: the whole pages before it
  // leave the process's memory.
  void dropBefore(const char* p);

 private:
  friend int detail::readToEnd(int fd, std::size_t room, Buffer& into);

  // Room for at least `bytes` in all, keeping what is held; 0 or the errno.
  int reserve(std::size_t bytes);
  void release();
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes of room, whole pages
  std::size_t dropped_ = 0;   // bytes at the start already given back
};

struct FileResult {
  Buffer content;
  int err = 0;          // errno of the failure, 0 on success
  std::string message;  // "open <path>: <reason>" or "read <path>: <reason>"
  // Why a file that was to be read under a shared lock was read without one
  // ("lock <path>: <reason>"), or "".
  std::string unlocked;
};

// Whether a read takes a shared lock (flock) on a regular file, so that it
// never sees a rewrite by another process half done (rewriteFile holds the
// file exclusively). The lock is taken as rewriteFile takes its own: a host
// that holds the file through a descriptor it handed to this process lets the
// read go on at once, and any other holder is waited for no longer than the
// run's time for waiting; the file is then read without a lock, as it is on a
// file system that refuses locks. Once the lock is held, a file put at the
// path meanwhile is the one read.
enum class FileLock { None, Shared };

// Reads the file at `path` to its end, however its size changes meanwhile.
// Running out of memory is a read failure like any other, with ENOMEM.
FileResult readFile(const std::string& path, FileLock lock = FileLock::None);

// Rewrites the file at `path` to hold `text` alone, creating it with mode 0666
// less the file-creation mask. A regular file is rewritten in place, so it
// keeps its identity, owner and mode, and it ends as the old text byte for
// byte (on a failure) or the whole new one:
// - the file is opened for reading and locked (flock, exclusive), so that
//   rewrites by processes at once follow one another. A host that holds the
//   file through a descriptor it handed to this process (as flock(1) does)
//   lets the rewrite go on at once; any other holder is waited for, for at
//   most 10 s in all over the run. A file system that refuses locks, or a
//   holder that outlasts the wait, gets the rewrite without a lock, and
//   `unlocked`, when given, is set to why ("lock <path>: <reason>"). Once the
//   lock is held, a file put at the path meanwhile is the one rewritten;
// - the old text is read into memory, and everything the rewrite needs is
//   made: from the first change to the last byte nothing is allocated, so
//   that running out of memory cannot stop it half-way;
// - room is made sure of: the growth or, where that is less, a slack for
//   the file system's own records (1/1024 of the text, 4 KiB at least) less
//   what a shrinking text gives back. A text that grows the file has it
//   reserved past the old end, the size unchanged (on tmpfs, whose count is
//   exact, counted instead); for any other, the file system's count of free
//   room must show it. A failure leaves the file as it was, its size
//   included;
// - the file is cut to nothing and `text` written in order from the start. A
//   text that needs no room reserved is cut by an open that truncates, with
//   no descriptor for writing open before, so that an overlay copies nothing
//   up, where the file system shows room for it beside the old text (an
//   overlay gives nothing back for a file of its lower layer). A run killed
//   in between leaves a start of `text`, which is no JSON, and a file system
//   that writes back a file cut and written again when it is closed never
//   puts the start of one text before the rest of the other on the disk;
// - should a write fail, the file is cut again and the old text written back,
//   and the first failure is given;
// - every signal that can be held waits from the first change to the last
//   byte, and takes effect once the file is whole.
// Anything else (a FIFO, a device) gets `text` written from where it stands,
// without seeking or locking. A failure reads "open <path>: <reason>",
// "read <path>: <reason>" (the old text) or "write <path>: <reason>".
strfmt::MaybeError rewriteFile(const std::string& path, std::string_view text, std::string* unlocked = nullptr);
// The same for a text given in pieces, written in order.
strfmt::MaybeError rewriteFile(const std::string& path, std::span<const std::string_view> pieces,
                               std::string* unlocked = nullptr);

}  // namespace skelvane::iox

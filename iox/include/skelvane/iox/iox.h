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
};

// Whether a read waits for a shared lock (flock) on a regular file, so that
// it never sees a rewrite by another process half done (rewriteFile holds the
// file exclusively). A file system that refuses locks is read without one.
enum class FileLock { None, Shared };

// Reads the file at `path` to its end, however its size changes meanwhile.
// Running out of memory is a read failure like any other, with ENOMEM.
FileResult readFile(const std::string& path, FileLock lock = FileLock::None);

// Rewrites the file at `path` to hold `text` alone, creating it with mode 0666
// less the file-creation mask. A regular file is rewritten in place, so it
// keeps its identity, owner and mode, and it ends as the old text byte for
// byte (on a failure) or the whole new one:
// - the file is locked (flock, exclusive) for the whole rewrite, so that
//   rewrites by processes at once follow one another; a lock held elsewhere
//   is waited for. A file system that refuses locks gets the rewrite without
//   one, and `unlocked`, when given, is set to why ("lock <path>: <reason>");
// - the old text is read into memory first, and kept until the new text is
//   whole, so that it can be written back;
// - room for the growth is reserved; a failure leaves the file as it was,
//   its size included;
// - then the first byte is overwritten with one that no JSON text starts
//   with, the rest of `text` is written, the file is cut to its length and the
//   first byte of `text` is written last. A run killed in between leaves a
//   file that is no JSON, never the start of one text followed by the rest of
//   the other. A failure before the first byte changes leaves the file as it
//   was, unless it is a lack of room;
// - should the overwrite fail after that, or find no room (a copy-on-write
//   file system needs fresh room to overwrite), the file is cut to nothing and
//   `text` written in order, as a plain rewrite would; should that fail too,
//   the old text is written back the same way, and the first failure is
//   given;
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

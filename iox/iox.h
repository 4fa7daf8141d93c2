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

#include "strfmt/strfmt.h"

namespace iox {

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
// descriptor that cannot be written shows even then.
int writeAll(int fd, std::string_view data);

// The content of a file, whole: a large regular file is mapped (its pages
// come straight from the page cache, nothing is copied), anything else is
// read into one buffer that is not zero-filled first.
class Buffer {
 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept { *this = std::move(other); }
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer();
  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

  // Tells that nothing before `p` is read again: a mapped file's pages before
  // it leave the process's memory (the page cache keeps them).
  void dropBefore(const char* p);

 private:
  friend struct FileResult readFile(const std::string& path);
  void release();
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::size_t dropped_ = 0;  // bytes at the start already given back
};

struct FileResult {
  Buffer content;
  int err = 0;          // errno of the failure, 0 on success
  std::string message;  // "open <path>: <reason>" or "read <path>: <reason>"
};

FileResult readFile(const std::string& path);

// Rewrites the file at `path` to hold `text` alone, creating it with mode 0666
// less the file-creation mask. A regular file is rewritten in place, so it
// keeps its identity, owner and mode, and room for `text` is reserved before
// the old content is overwritten: a full disk leaves that content intact.
// Anything else (a FIFO, a device) gets `text` written from where it stands,
// without seeking. A failure reads "open <path>: <reason>" or
// "write <path>: <reason>".
strfmt::MaybeError rewriteFile(const std::string& path, std::string_view text);
// The same for a text given in pieces, written in order.
strfmt::MaybeError rewriteFile(const std::string& path, std::span<const std::string_view> pieces);

}  // namespace iox

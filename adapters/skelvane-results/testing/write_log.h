// A disk whose every write and flush is on record: block-write-log serves a
// copy of an image through FUSE, a loop device is put on it, and the log
// tells, in the order the disk received them, what a file system wrote.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace writelog {

// A write of `data` at `offset`, or a flush (the disk's cache reached its
// medium: nothing written before it can be lost any more).
struct Record {
  bool flush = false;
  std::uint64_t offset = 0;
  std::string data;
};

// The records of the log that block-write-log wrote, between its bytes `from`
// and `to`. With `pieceSize`, a write longer than that comes as pieces of that
// size, which a disk may persist one without the other; 0 keeps every write
// whole.
std::vector<Record> readLog(const std::filesystem::path& log, std::size_t pieceSize, std::uint64_t from = 0,
                            std::uint64_t to = UINT64_MAX);

// `image` served at `mountpoint`/disk.img by `logger` (the block-write-log
// program), every write and flush logged to `log`. Ends the server at the end
// of its scope, once nothing uses the file any more.
class LoggedImage {
 public:
  LoggedImage(const std::string& logger, const std::filesystem::path& image, const std::filesystem::path& log,
              const std::filesystem::path& mountpoint);
  ~LoggedImage() { stop(); }
  LoggedImage(const LoggedImage&) = delete;
  LoggedImage& operator=(const LoggedImage&) = delete;

  // Why it does not run, or "".
  const std::string& error() const { return error_; }
  // The served file, for a loop device.
  std::filesystem::path disk() const { return mountpoint_ / "disk.img"; }
  // The log's length so far: every write the disk has acknowledged.
  std::uint64_t logged() const;
  // Unmounts and waits for the server; whether the log is complete.
  bool stop();

 private:
  std::filesystem::path log_, mountpoint_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace writelog

/*
 * Tests readFile, rewriteFile and FdWriter against real files, FIFOs and devices. The reads cover
 * sizes around a page, a FIFO with no size, and dropping of read pages. The rewrites cover
 * in-place writes that keep the inode for every pair of old and new lengths, and vectored writes
 * of many pieces. Failures must give messages of the form "<op> <path>: <reason>", a path holding
 * a NUL byte must touch nothing, and writes go to open and closed descriptors. Each FIFO case runs
 * the other end in a thread so that both opens can finish.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "skelvane/iox/iox.h"
#include "testutil/testutil.h"

namespace skelvane {

namespace {

TEST(readFile, WholeFileAndErrors) {
  testutil::TempDir dir;
  const std::string path = (dir / "f.json").string();
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Around the page size, where the room for the read that meets the end
  // takes a page more, and large files.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, page - 1, page, page + 1, std::size_t{9} << 20}) {
    std::string text(size, 'x');
    // The last byte differs, so a read that loses or repeats the end fails the comparison.
    if (size > 0) text.back() = 'y';
    testutil::writeText(path, text);
    auto r = iox::readFile(path);
    EXPECT_EQ(r.err, 0) << size;
    EXPECT_TRUE(r.content.view() == text) << size;
    // The move must take the whole content and leave the source at size 0.
    iox::Buffer moved = std::move(r.content);
    EXPECT_EQ(moved.size(), size);
    EXPECT_EQ(r.content.size(), 0u);
  }

  auto missing = iox::readFile((dir / "nope").string());
  EXPECT_EQ(missing.err, ENOENT);
  EXPECT_EQ(missing.message, "open " + (dir / "nope").string() + ": no such file or directory");
  auto directory = iox::readFile(dir.path().string());
  // A directory opens for reading but fails at read(2), so the message names read rather than
  // open.
  EXPECT_EQ(directory.message, "read " + dir.path().string() + ": is a directory");
  // /dev/null is not regular, so readFile starts with the unknown-size room and meets the end at
  // once.
  auto devnull = iox::readFile("/dev/null");
  EXPECT_EQ(devnull.err, 0);
  EXPECT_EQ(devnull.content.size(), 0u);
}

TEST(readFile, ReadsToTheEndWhateverTheSizeSays) {
  testutil::TempDir dir;
  // A pipe has no size: the room grows as the text comes.
  const std::string fifo = (dir / "p").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string text;
  // About 3 MiB, far past the 64 KiB first room, so the buffer has to double several times.
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) text += std::to_string(i) + ",";
  std::thread writer([&] { testutil::writeText(fifo, text); });
  // Opening a FIFO for reading waits until the writer thread opens it for writing.
  auto r = iox::readFile(fifo);
  writer.join();
  EXPECT_EQ(r.err, 0);
  EXPECT_TRUE(r.content.view() == text);
}

TEST(readFile, DroppedPagesLeaveTheRestIntact) {
  testutil::TempDir dir;
  const std::string path = (dir / "f").string();
  std::string text;
  for (int i = 0; text.size() < (std::size_t{2} << 20); ++i) text += std::to_string(i) + ",";
  testutil::writeText(path, text);
  auto r = iox::readFile(path);
  ASSERT_EQ(r.err, 0);
  const std::size_t half = text.size() / 2;
  // Gives back the whole pages before the middle; only text from the middle on is compared, since
  // those pages no longer hold theirs.
  r.content.dropBefore(r.content.view().data() + half);
  r.content.dropBefore(r.content.view().data() + 10);  // before what is dropped already: nothing
  EXPECT_TRUE(r.content.view().substr(half) == std::string_view(text).substr(half));
  // A pointer one past the end is still accepted and drops every whole page, yet the size keeps
  // counting the dropped bytes.
  r.content.dropBefore(r.content.view().data() + r.content.size());
  EXPECT_EQ(r.content.size(), text.size());
}

TEST(Paths, NulByteIsAnInvalidArgumentAndTouchesNothing) {
  auto dir = std::filesystem::temp_directory_path() / ("iox_test_nul_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The path up to the NUL names a file that must be neither read nor written.
  std::ofstream(dir / "f") << "old";
  // The NUL and the byte after it are part of the string; c_str() alone would name the existing
  // file f.
  const std::string path = (dir / "f").string() + std::string("\0x", 2);

  auto read = iox::readFile(path);
  EXPECT_EQ(read.err, EINVAL);
  EXPECT_EQ(read.message, "open " + path + ": invalid argument");
  auto written = iox::rewriteFile(path, "new");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->message, "open " + path + ": invalid argument");
  // The old text is still there, so neither call reached the file.
  EXPECT_EQ(iox::readFile((dir / "f").string()).content.view(), "old");
  std::filesystem::remove_all(dir);
}

TEST(rewriteFile, FailuresNameTheOperationAndPath) {
  auto err = iox::rewriteFile("/nonexistent-dir/f.json", "x");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "open /nonexistent-dir/f.json: no such file or directory");
  // /dev/full opens but fails every write with ENOSPC, so the message names write.
  err = iox::rewriteFile("/dev/full", "x");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "write /dev/full: no space left on device");
}

TEST(rewriteFile, InPlaceWhateverTheOldAndNewLengths) {
  testutil::TempDir dir;
  const std::string path = (dir / "f").string();
  // Every pair of these, from empty to 100000 bytes, covers growth, shrinking and equal lengths.
  const std::string texts[] = {"", "7", "{}", "[1,2,3]", std::string(100000, 'n')};
  for (const std::string& old : texts) {
    for (const std::string& text : texts) {
      testutil::writeText(path, old);
      struct stat was {}, now {};
      ASSERT_EQ(::stat(path.c_str(), &was), 0);
      EXPECT_FALSE(iox::rewriteFile(path, text));
      EXPECT_TRUE(testutil::readText(path) == text) << old.size() << " -> " << text.size();
      ASSERT_EQ(::stat(path.c_str(), &now), 0);
      // The same inode shows the text went into the file itself, not into a new file put at the
      // path.
      EXPECT_EQ(now.st_ino, was.st_ino);
    }
  }
  // A missing file is created.
  std::filesystem::remove(path);
  EXPECT_FALSE(iox::rewriteFile(path, "{}"));
  EXPECT_EQ(testutil::readText(path), "{}");
}

TEST(rewriteFile, PiecesAreWrittenInOrderWhateverTheirNumber) {
  testutil::TempDir dir;
  // More pieces than one vectored write takes, some empty, some large.
  std::vector<std::string> owned;
  std::string want;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh piece is empty, as is each one with i a multiple of 50; the rest reach 49 * 37
    // = 1813 bytes.
    owned.push_back(i % 7 == 0 ? std::string() : std::string(static_cast<std::size_t>(i % 50) * 37, char('a' + i % 26)));
    want += owned.back();
  }
  const std::vector<std::string_view> pieces(owned.begin(), owned.end());
  const std::string path = (dir / "f").string();
  testutil::writeText(path, std::string(want.size() * 2, 'x'));  // a longer old text is cut
  ASSERT_FALSE(iox::rewriteFile(path, pieces));
  EXPECT_EQ(testutil::readText(path), want);

  // A pipe takes the pieces in partial writes.
  const std::string fifo = (dir / "p").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = testutil::readText(fifo); });
  // A FIFO is not regular, so rewriteFile streams the pieces to it instead of cutting and
  // rewriting.
  EXPECT_FALSE(iox::rewriteFile(fifo, pieces));
  reader.join();
  EXPECT_EQ(got, want);
}

TEST(FdWriter, EveryChunkReachesTheDescriptorEvenAnEmptyOne) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The name only labels error messages; the descriptor is the pipe's write end.
  iox::FdWriter open(fds[1], "/dev/stdout");
  EXPECT_FALSE(open.Write(""));  // a write of nothing that writes nothing succeeds
  EXPECT_FALSE(open.Write("x"));
  ::close(fds[1]);
  // fds[1] is closed now, so each write, even one of no bytes, still calls write(2) and fails with
  // EBADF.
  iox::FdWriter closed(fds[1], "/dev/stdout");
  for (const char* chunk : {"x", ""}) {
    auto err = closed.Write(chunk);
    ASSERT_TRUE(err) << '"' << chunk << '"';
    EXPECT_EQ(err->message, "write /dev/stdout: bad file descriptor");
  }
  ::close(fds[0]);
}

}  // namespace

}  // namespace skelvane

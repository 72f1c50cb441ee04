/*
 * Runs os::read_file and os::read_file_tail on real files, links, FIFOs, a device and sparse
 * files, most of them made in a temporary folder that each test owns. Content is compared for
 * reads that succeed, and the exact error text for those refused. Tests that use a FIFO end by
 * asking the HostileFolder whether it released a reader, so that question has to come after the
 * last read.
 */
#include "platform/os/read_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/hostile_folder.h"
#include "testing/temp_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(ReadFile, ReadsRegularFilesAndLinksToThemWhole) {
  testing::TempFolder folder;
  testing::HostileFolder hostile;
  std::string big(200'000, 'x');
  fs::path file = folder.write("big.json", big);
  fs::path link = hostile.link(folder / "link.json", file);
  EXPECT_EQ(os::read_file(file).value_or(""), big);
  EXPECT_EQ(os::read_file(link).value_or(""), big);
  // The fallback is "?" here because the expected text is itself empty: with "" a failed read
  // would pass as well.
  EXPECT_EQ(os::read_file(folder.write("empty.json", "")).value_or("?"), "");
  // The bound itself is still read.
  EXPECT_EQ(os::read_file(folder.write("four", "abcd"), 4).value_or(""), "abcd");
}

TEST(ReadFile, RefusesWhatIsNoRegularFileOrTooLarge) {
  testing::TempFolder folder;
  testing::HostileFolder hostile;
  struct Case {
    std::string name;
    fs::path path;
    std::size_t max_bytes;
    std::string error;
  };
  // Made ahead of the table because two rows need it, once as the path itself and once as the
  // target of a link.
  fs::path dir = hostile.folder(folder / "dir.json");
  const Case cases[] = {
      {"folder", dir, os::kMaxReadFile, "Is a directory (os error 21)"},
      {"link to a folder", hostile.link(folder / "dirlink.json", dir), os::kMaxReadFile,
       "Is a directory (os error 21)"},
      {"FIFO", hostile.fifo(folder / "fifo.json"), os::kMaxReadFile, "not a regular file"},
      {"link to a FIFO", hostile.link(folder / "fifolink.json", folder / "fifo.json"),
       os::kMaxReadFile, "not a regular file"},
      {"device", "/dev/zero", os::kMaxReadFile, "not a regular file"},
      {"sparse 3 GiB", hostile.sparse_file(folder / "sparse.json", std::uintmax_t{3} << 30),
       os::kMaxReadFile, "the file is larger than 64 MiB"},
      {"one byte over", folder.write("five", "abcde"), 4, "the file is larger than 4 bytes"},
      {"over a KiB bound", folder.write("kib", std::string(2049, 'k')), 2048,
       "the file is larger than 2 KiB"},
      {"missing", folder / "missing.json", os::kMaxReadFile,
       "No such file or directory (os error 2)"},
      {"dangling link", hostile.link(folder / "dangling.json", folder / "nowhere"),
       os::kMaxReadFile, "No such file or directory (os error 2)"},
      // A regular file whose read fails: the process's own memory at address 0.
      {"unreadable", hostile.link(folder / "mem.json", "/proc/self/mem"), os::kMaxReadFile,
       "Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    auto read = os::read_file(c.path, c.max_bytes);
    // A read that succeeds ends the test here, since the error compared below exists only after a
    // failure.
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error(), c.error) << c.name;
  }
  EXPECT_FALSE(hostile.released_a_reader());
}

TEST(ReadFile, TailTakesTheLastBytesOfALongFile) {
  testing::TempFolder folder;
  testing::HostileFolder hostile;
  struct Case {
    std::string name;
    std::string content;
    std::size_t max_bytes;
    std::string text;
    bool from_start;
  };
  // The bound is inclusive: 4 bytes with a bound of 4 come back whole and from_start stays true.
  // With 8 bytes and a bound of 3, the last three, "fgh", are returned and from_start is false
  // because five bytes were left out.
  const Case cases[] = {
      {"shorter than the bound", "abc", 4, "abc", true},
      {"the bound itself", "abcd", 4, "abcd", true},
      {"longer", "abcdefgh", 3, "fgh", false},
      {"empty", "", 4, "", true},
  };
  for (const Case& c : cases) {
    // Each row writes to the same name, so the test relies on the new content taking the place of
    // the previous row's.
    auto tail = os::read_file_tail(folder.write("tail", c.content), c.max_bytes);
    ASSERT_TRUE(tail) << c.name;
    EXPECT_EQ(tail->text, c.text) << c.name;
    EXPECT_EQ(tail->from_start, c.from_start) << c.name;
  }
  // A huge sparse file costs only the bound; what is no file is refused.
  auto sparse =
      os::read_file_tail(hostile.sparse_file(folder / "sparse", std::uintmax_t{3} << 30), 16);
  ASSERT_TRUE(sparse);
  // Holes in a sparse file read as zero bytes, so the tail is 16 NULs. The count constructor is
  // needed because a plain literal would end at its first NUL.
  EXPECT_EQ(sparse->text, std::string(16, '\0'));
  EXPECT_EQ(os::read_file_tail(hostile.fifo(folder / "fifo"), 16).error(), "not a regular file");
  EXPECT_FALSE(hostile.released_a_reader());
}

TEST(ReadFile, AFileWithoutReadAccessIsRefused) {
  // Root is not held back by mode bits, so the chmod to 0 below would not make the read fail.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  testing::TempFolder folder;
  fs::path file = folder.write("closed.json", "{}");
  ::chmod(file.c_str(), 0);
  auto read = os::read_file(file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Permission denied (os error 13)");
}

}  // namespace

// Reading a whole file or its start, in one buffer sized from the file: the
// limit is kept to the byte, the buffer can be used again for a file of any
// size, and a folder is not read.
#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8_path.h"
#include "support/test_support.h"

namespace vel {
namespace {

std::vector<uint8_t> bytesOf(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(RegularFile, ReadsToTheByteWithinTheLimit) {
  struct Case {
    const char* name;
    size_t size;
    size_t limit;
    bool whole;  // readRegularFile, else readRegularFilePrefix
    bool ok;
    size_t got;
  };
  constexpr size_t kBig = 300 * 1024 + 5;  // past several read steps
  const Case cases[] = {
      {"empty file", 0, 10, true, true, 0},
      {"exactly the limit", 100, 100, true, true, 100},
      {"one byte past the limit", 101, 100, true, false, 0},
      {"large file", kBig, kBig, true, true, kBig},
      {"large file, limit one short", kBig, kBig - 1, true, false, 0},
      {"prefix of a large file", kBig, 26, false, true, 26},
      {"prefix longer than the file", 10, 26, false, true, 10},
  };
  test::ScratchDir dir(false);
  // One buffer for every case, as the picture decoder keeps it: a short file
  // after a long one must not keep the long one's tail.
  std::vector<uint8_t> got = bytesOf(kBig + 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = dir / "file";
    const std::vector<uint8_t> content = bytesOf(c.size);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
    const bool ok =
        c.whole ? readRegularFile(path, c.limit, got) : readRegularFilePrefix(path, c.limit, got);
    ASSERT_EQ(ok, c.ok);
    ASSERT_EQ(got.size(), c.got);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin()));
  }
  EXPECT_FALSE(readRegularFile(dir.path(), 100, got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(readRegularFile(dir / "missing", 100, got));
  EXPECT_TRUE(got.empty());
}

// Names as the game passes them, UTF-8 text, in folders and files with
// letters beyond ASCII; the same file must come back through its path and
// through the text of that path.
TEST(RegularFile, ReadsFilesInFoldersWithLettersBeyondAscii) {
  test::ScratchDir dir(false);
  const char* const names[] = {"Spiele-Jürgen", "Ærøskøbing", "日本語"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = dir.path() / utf8Path(name);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / utf8Path(std::string(name) + ".sav");
    std::ofstream(file, std::ios::binary) << name;
    std::vector<uint8_t> got;
    ASSERT_TRUE(readRegularFile(file, 100, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), name);
    ASSERT_TRUE(readRegularFile(utf8Path(utf8Text(file)), 100, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), name);
    std::FILE* out = openFile(folder / "written.bin", "wb");
    ASSERT_NE(out, nullptr);
    std::fputs(name, out);
    std::fclose(out);
    EXPECT_EQ(test::readFileText(folder / "written.bin"), name);
  }
}

}  // namespace
}  // namespace vel

// The help as it reads in a message box, whose font is proportional and
// which wraps long lines itself.
#include "platform/program_text.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(ProgramText, OptionColumnsBecomeOneLineEachInABox) {
  struct Case {
    const char* text;
    const char* box;
  };
  const Case cases[] = {
      {"  --scale N      show the picture N times\n", "--scale N: show the picture N times\n"},
      {"  --help  show this help", "--help: show this help"},
      // Prose, headings and blank lines stay as they are; so does a line
      // whose words are one space apart, indented or not.
      {"Usage: vel [OPTION]... [FILE.demo]\n\nArrow keys swim,\n",
       "Usage: vel [OPTION]... [FILE.demo]\n\nArrow keys swim,\n"},
      {"  indented prose\n", "  indented prose\n"},
      {"vel: unrecognised option '--bogus'  (twice spaced)\n",
       "vel: unrecognised option '--bogus'  (twice spaced)\n"},
      // A sentence broken after a comma is one line again; other breaks
      // stay.
      {"Arrow keys swim, Space starts,\nEscape ends the game.\nNext line.\n",
       "Arrow keys swim, Space starts, Escape ends the game.\nNext line.\n"},
      {"one,\n  --help  show\n", "one,\n--help: show\n"},
      // Trailing spaces after an option are no gap before a description.
      {"  --window   \n", "  --window   \n"},
      {"", ""},
      {"\n\n", "\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageBoxLayout(c.text), c.box) << c.text;
  }
}

}  // namespace
}  // namespace vel

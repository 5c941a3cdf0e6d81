// The words the desktop shows about a table game, in the game's own letters.
#include "app/table_client.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(TableClient, VerdictsInTheGamesLetters) {
  struct Case {
    std::string text;
    size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Angenommen: Platz 3", 38, {"Angenommen: Platz 3"}},
      // Umlauts and sharp s as the font spells them, capitals too (it has
      // only the small ones); the ellipsis as three dots.
      {"Wird gepr\u00fcft\u2026", 38, {"Wird gepr>ft..."}},
      {"\u00c4rger \u00fcber Stra\u00dfe \u00f6de", 38, {"<rger >ber Stra&e =de"}},
      // Letters that are umlauts in the font, and the quote that breaks its
      // lines, never stand for themselves; nor does what it has no glyph for.
      {"a<b=c>d&e'f\"g\\h\u20ac", 38, {"a b c d e f g h"}},
      // Broken at blanks; a word longer than the line is cut.
      {"Abgelehnt: Die Aufzeichnung weicht ab (Bild 1234).",
       20,
       {"Abgelehnt: Die", "Aufzeichnung weicht", "ab (Bild 1234)."}},
      {"/home/spieler/.local/share/vel/compete-20261217-221500.demo",
       20,
       {"/home/spieler/.local", "/share/vel/compete-2", "0261217-221500.demo"}},
      {"   ", 38, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gameLines(c.text, c.width), c.lines) << c.text;
}

TEST(TableClient, EachOutcomeSaysWhatHappened) {
  TableOutcome accepted;
  accepted.kind = TableOutcome::Kind::Accepted;
  accepted.place = 2;
  accepted.name = "NEMO";
  accepted.score = 1234;
  EXPECT_EQ(verdictText(accepted, "/x.demo"), "Angenommen: Platz 2");
  EXPECT_EQ(outcomeLine(accepted), "accepted: place 2, NEMO, 1234 points");

  TableOutcome rejected;
  rejected.kind = TableOutcome::Kind::Rejected;
  rejected.reason = "Die Aufzeichnung weicht ab (Bild 99).";
  rejected.detail = "the world at frame 99 differs";
  EXPECT_EQ(verdictText(rejected, "/x.demo"), "Abgelehnt: Die Aufzeichnung weicht ab (Bild 99).");
  EXPECT_NE(outcomeLine(rejected).find("frame 99"), std::string::npos);

  TableOutcome none;
  none.reason = "Couldn't connect to server";
  EXPECT_EQ(verdictText(none, "/x.demo"), "Keine Verbindung: gespeichert unter /x.demo");
  EXPECT_NE(outcomeLine(none).find("Couldn't connect"), std::string::npos);

  EXPECT_EQ(tableAddress("", "https://vel.example//"), "https://vel.example");
  EXPECT_EQ(tableAddress("http://127.0.0.1:8080/", "https://vel.example"), "http://127.0.0.1:8080");
  EXPECT_EQ(tableAddress("", ""), "");
}

// Nothing listens: no answer, with the reason, and never a verdict.
TEST(TableClient, NoServerIsNoAnswer) {
  const TableOutcome outcome = submitToTable("http://127.0.0.1:1", "demo 1\n");
  EXPECT_EQ(outcome.kind, TableOutcome::Kind::NoAnswer);
  EXPECT_FALSE(outcome.reason.empty());
  EXPECT_EQ(submitToTable("file:///etc/passwd", "demo 1\n").kind, TableOutcome::Kind::NoAnswer);
}

}  // namespace
}  // namespace vel

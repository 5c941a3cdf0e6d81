// The story each level's intro tells, line by line. The lines are drawn
// exactly as they stand, trailing blanks included: a blank draws the font's
// space cell. <, =, > and & show the letters ä, ö, ü and ß.
#pragma once
#include <cstdint>
#include <span>

namespace vel {

// Line after line, 16 pixels apart, from the level's top line at x 74.
struct Story {
  // The y of the first line; line n is drawn at top + kStoryLineHeight × n, so level 0's
  // fourteenth line (n = 13) sits at 64 + 13 × 16 = 272.
  int32_t top;
  // A view onto one of the level arrays below, which are namespace-scope constexpr arrays with
  // static storage, so the span never outlives them; its size is the number of lines drawn.
  std::span<const char* const> lines;
};

// Every line starts at this x; with 16-pixel font cells a 29-character line ends at 74 + 29 × 16 =
// 538.
inline constexpr int32_t kStoryX = 74;
// Equal to the font cell's height, so the lines sit edge to edge with no gap between them.
inline constexpr int32_t kStoryLineHeight = 16;

// clang-format off
inline constexpr const char* kStoryLevel0[] = {
    "Ein b=ser Raubfisch  hat alle",
    "Deine Eier geklaut  und >ber-",
    "all verstreut.               ",
    "                             ",
    "Sammle  die   kleinen  gr>nen",
    "Eier ein und  bringe  sie  in",
    "die Sicherheit der Anemone.  ",
    "                             ",
    "H>te Dich aber davor  mit den",
    "dummen  anderen  Fischen  zu-",
    "sammenzusto&en ,   denn  dann",
    "f<llst  Du  bet<ubt  zu Boden",
    "und  die  Krebse  kommen  und",
    "knabbern Dich an !           ",
};

// Ten lines from y 196, the last at 196 + 9 × 16 = 340; its fifth line holds 30 characters, one
// more than its neighbours, and so reaches x 74 + 30 × 16 = 554.
inline constexpr const char* kStoryLevel1[] = {
    "In diesem zweiten Level musst",
    "Du wieder zehn Eier sammeln. ",
    "                             ",
    "Hier  schwimmen  viele  bl=de",
    "Fische und Schildkr=ten herum.",
    "                             ",
    "Wenn  Du  den blauen  Tinten-",
    "fisch anstupst, l<sst  dieser",
    "Stinketinte  fahren. Die  an-",
    "deren Fische fliehen dann.   ",
};

// Eleven lines, the only level after the first with more than ten, so its last line starts at 196
// + 10 × 16 = 356.
inline constexpr const char* kStoryLevel2[] = {
    "Immer weiter weg  von Zuhause",
    "f>hrt Dich  die  Rettung  der",
    "Eier.                        ",
    "                             ",
    "Hier im dritten Level gibt es",
    "einen roten Tintenfisch, den ",
    "Du anstupsen kannst.         ",
    "                             ",
    "Wenn  Du  den  Geruch  seiner",
    "Tinte tr<gst, kannst Du damit",
    "andere Fische bet<uben.      ",
};

// Levels 3 to 7 each hold ten lines, so like level 1 their last line starts at y 340.
inline constexpr const char* kStoryLevel3[] = {
    "Auf der Suche nach den  Eiern",
    "kommst Du allm<hlich in immer",
    "tieferes Wasser.             ",
    "                             ",
    "Immer  gefahrvoller  wird der",
    "Weg,den Du zur Rettung Deiner",
    "zuk>nftigen   Kinder   nehmen",
    "musst.                       ",
    "                             ",
    "Viel Gl>ck !                 ",
};

inline constexpr const char* kStoryLevel4[] = {
    "Die Kraken, die Dich schon in",
    "den vorangegengenen Gew<ssern",
    "verfolgt haben,  werden jetzt",
    "immer mehr.                  ",
    "                             ",
    "Auch hier gibt es wieder zehn",
    "Eier f>r Dich zu holen !     ",
    "                             ",
    "Rette   m=glichst  viele  von",
    "ihnen!                       ",
};

inline constexpr const char* kStoryLevel5[] = {
    "Langsam wird die Welt um Dich",
    "immer dunkler. Das Licht  der",
    "Sonne  dringt  kaum noch  bis",
    "hierhin durch.               ",
    "                             ",
    "Doch wo  immer mehr  Schatten",
    "lauern, gibt  es  auch  immer",
    "mehr Gefahren.               ",
    "                             ",
    "Habe trozdem guten Mut!      ",
};

inline constexpr const char* kStoryLevel6[] = {
    "Kaum  ein Reradevuve hat sich",
    "bisher in diese Tiefe gewagt.",
    "                             ",
    "Du bist der Erste seit vielen",
    "Generationen, der bis hierhin",
    "gekommen ist.                ",
    "                             ",
    "Immer  noch  findest Du  Eier",
    "hier, die Du in  die Rettende",
    "Anemone bringen musst!       ",
};

inline constexpr const char* kStoryLevel7[] = {
    "Du  bist  jetzt  am  tiefsten",
    "Punkt des Meeres angelangt.  ",
    "                             ",
    "Kein  Lichtstrahl  dringt bis",
    "in diese Wasser hinunter.    ",
    "                             ",
    "Du bist hier  allein mit sehr",
    "vielen b=sen Feinden.        ",
    "                             ",
    "Rette die Eier und >berlebe !",
};
// clang-format on

// Level 0 has no "LEVEL   GESCHAFFT !" line, so its story starts in that
// line's place.
inline constexpr Story kStories[8] = {
    {64, kStoryLevel0},  {196, kStoryLevel1}, {196, kStoryLevel2}, {196, kStoryLevel3},
    {196, kStoryLevel4}, {196, kStoryLevel5}, {196, kStoryLevel6}, {196, kStoryLevel7},
};

}  // namespace vel

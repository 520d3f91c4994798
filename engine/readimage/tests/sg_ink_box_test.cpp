// A read character's box reaches over the strokes its template lacks, and no further.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_array.h"
#include "readimage/sg_ink_box.h"

namespace {

// '#' ink (0), anything else background (255).
ImageArray Picture(const std::vector<std::string>& rows) {
  const int32_t h = static_cast<int32_t>(rows.size()), w = static_cast<int32_t>(rows[0].size());
  ImageArray a = ImCreateArray(h, w, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) a.grey8[y][x] = rows[y][x] == '#' ? 0 : 255;
  return a;
}

// A '1' of the US typefaces: flag at columns 3..5, stem 6..8, a foot serif 3..11 in the
// last two rows. Twelve rows, so ink may lie three columns beyond the box.
const std::vector<std::string> kOne = {
    "......###.....",  //
    ".....####.....",  //
    "....#####.....",  //
    "...##.###.....",  //
    "......###.....",  //
    "......###.....",  //
    "......###.....",  //
    "......###.....",  //
    "......###.....",  //
    "......###.....",  //
    "...#########..",  //
    "...#########..",  //
};

// A stroke at columns 3..5 and one at column 7, joined only in the last row.
const std::vector<std::string> kJoinedBelow = {
    "...###.#..",  //
    "...###.#..",  //
    "...###.#..",  //
    "...###.#..",  //
    "...###.#..",  //
    "...###.#..",  //
    "...###.#..",  //
    "...###.#..",  //
    "...######.",  //
};

// A stem at columns 2..4 that blur has widened by column 1.
const std::vector<std::string> kBlurred = {
    ".####...",  //
    ".####...",  //
    ".####...",  //
    ".####...",  //
    ".####...",  //
    ".####...",  //
    ".####...",  //
    ".####...",  //
};

struct Case {
  const char* what;
  std::vector<std::string> picture;
  int32_t top, bottom, left, right;  // the template's place, hundredths, right and bottom exclusive
  int32_t want_left, want_right;
};

TEST(SgInkBox, BoxReachesOverJoinedInkOnly) {
  const std::vector<Case> cases = {
      // The template of flag and stem ends at column 8: the foot to column 11 is the character's.
      {"foot right of the stem", kOne, 0, 1200, 300, 900, 300, 1200},
      // Fractions of a pixel: the box's own pixels seed the fill, the widened side is whole,
      // the side the ink does not pass keeps its fraction.
      {"fractional place", kOne, 0, 1200, 350, 850, 350, 1200},
      // A template that holds the whole glyph changes nothing.
      {"template holds the ink", kOne, 0, 1200, 300, 1200, 300, 1200},
      // Never narrows: a place wider than the ink stays.
      {"place wider than the ink", kOne, 0, 1200, 100, 1300, 100, 1300},
      {"hook of a J left of the place",
       {
           "......###.",  //
           "......###.",  //
           "......###.",  //
           "......###.",  //
           "......###.",  //
           "......###.",  //
           "......###.",  //
           "......###.",  //
           ".#....###.",  //
           ".##..###..",  //
           "..######..",  //
           "...####...",  //
       },
       0, 1200, 400, 900, 100, 900},
      // A fragment of the neighbour that does not touch the character stays outside.
      {"separate fragment",
       {
           "...###.##...",  //
           "...###.##...",  //
           "...###.##...",  //
           "...###.##...",  //
           "...###..#...",  //
           "...###..#...",  //
           "...###......",  //
           "...###......",  //
       },
       0, 800, 300, 600, 300, 600},
      // A border bar joined to the character: only a quarter of the box's height (8 rows: 2
      // columns) beyond the place counts.
      {"joined bar cut at the reach",
       {
           "...###..........",  //
           "...###..........",  //
           "...###..........",  //
           "...###..........",  //
           "...###..........",  //
           "...###..........",  //
           "...###..........",  //
           "...#############",  //
       },
       0, 800, 300, 600, 300, 800},
      // Ink that joins only through rows outside the box (a plate border under the text) is
      // not followed; with those rows in the box it is.
      {"joined below the box's rows", kJoinedBelow, 0, 800, 300, 600, 300, 600},
      {"joined within the box's rows", kJoinedBelow, 0, 900, 300, 600, 300, 800},
      // One column of blur or placement beside the place is no stroke the template lacks; two are.
      {"one column of blur", kBlurred, 0, 800, 200, 500, 200, 500},
      {"two columns beyond", kBlurred, 0, 800, 300, 500, 100, 500},
      // A place over background alone has nothing to widen to.
      {"no ink in the place", kOne, 0, 300, 1000, 1300, 1000, 1300},
  };
  for (const Case& c : cases) {
    ImageArray a = Picture(c.picture);
    ASSERT_TRUE(ImArrayValid(a));
    int32_t left = c.left, right = c.right;
    SgWidenBoxToInk(a, c.top, c.bottom, &left, &right);
    EXPECT_EQ(left, c.want_left) << c.what;
    EXPECT_EQ(right, c.want_right) << c.what;
    ImFreeArray(&a);
  }
}

TEST(SgInkBox, UnreadableInputLeavesTheBox) {
  ImageArray a = Picture(kOne);
  ImageArray invalid = kImInvalidArray;
  struct Case {
    const char* what;
    const ImageArray* image;
    int32_t top, bottom, left, right;
  } cases[] = {
      {"invalid image", &invalid, 0, 1200, 300, 900},
      {"empty box", &a, 0, 1200, 900, 900},
      {"box of no rows", &a, 600, 600, 300, 900},
      {"box outside the image", &a, 0, 1200, 2000, 2500},
  };
  for (const Case& c : cases) {
    int32_t left = c.left, right = c.right;
    SgWidenBoxToInk(*c.image, c.top, c.bottom, &left, &right);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(right, c.right) << c.what;
  }
  ImFreeArray(&a);
}

// A grey box of 40 rows: paper (230) in rows 0..4 and 35..39, and in rows 5..34 one grey per
// column from column 10 on; columns beyond the list are paper.
ImageArray Blurred(const std::vector<uint8_t>& columns) {
  ImageArray a = ImCreateArray(40, 40, 1);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const int32_t i = x - 10;
      const bool inked = y >= 5 && y <= 34 && i >= 0 && i < static_cast<int32_t>(columns.size());
      a.grey8[y][x] = inked ? columns[static_cast<size_t>(i)] : 230;
    }
  return a;
}

std::vector<uint8_t> Stroke(std::vector<uint8_t> left, int32_t core, std::vector<uint8_t> right) {
  std::vector<uint8_t> out = left;
  out.insert(out.end(), static_cast<size_t>(core), 30);
  out.insert(out.end(), right.begin(), right.end());
  return out;
}

TEST(SgInkBox, BlurredBoxIsTrimmedToTheStrokesCore) {
  struct Case {
    const char* what;
    std::vector<uint8_t> columns;
    int32_t left, right;  // hundredths, right exclusive
    int32_t want_left, want_right;
  } cases[] = {
      // Levels 30 and 230: half way is 130, and 130 itself is core.
      {"smear on both sides", Stroke({170, 150}, 12, {160, 140}), 1000, 2600, 1200, 2400},
      {"a side on paper stays", Stroke({170, 150}, 12, {}), 1000, 2300, 1200, 2300},
      {"a side beginning on paper stays", Stroke({230, 170, 150}, 12, {}), 1000, 2500, 1000, 2500},
      {"smear as dark as half way is core", Stroke({130, 120}, 12, {}), 1000, 2400, 1000, 2400},
      {"one column is within the slack", Stroke({170}, 12, {}), 1000, 2300, 1000, 2300},
      {"at most an eighth of the rows", Stroke({200, 190, 180, 170, 160, 150, 140}, 12, {}), 1000, 2900, 1500,
       2900},
      {"a sharp stroke", Stroke({}, 12, {}), 1000, 2200, 1000, 2200},
  };
  for (const Case& c : cases) {
    ImageArray g = Blurred(c.columns);
    int32_t left = c.left, right = c.right;
    SgTrimBoxToCore(g, 0, 39, &left, &right);
    EXPECT_EQ(left, c.want_left) << c.what;
    EXPECT_EQ(right, c.want_right) << c.what;
    ImFreeArray(&g);
  }
}

TEST(SgInkBox, BoxWithoutContrastOrOnNoImageIsNotTrimmed) {
  // Levels 90 and 110 are too close to tell smear (105, columns 10 and 11) from ink.
  ImageArray flat = ImCreateArray(40, 40, 1);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) flat.grey8[y][x] = x < 12 ? 105 : x > 30 ? 110 : 90 + (y % 2) * 10;
  ImageArray invalid = kImInvalidArray;
  ImageArray g = Blurred(Stroke({170, 150}, 12, {160, 140}));
  struct Case {
    const char* what;
    const ImageArray* image;
    int32_t top, bottom, left, right;
  } cases[] = {
      {"too little contrast", &flat, 0, 39, 1000, 3300},
      {"invalid image", &invalid, 0, 39, 1000, 2800},
      {"no rows", &g, 30, 20, 1000, 2800},
      {"empty box", &g, 0, 39, 1000, 1000},
      {"a box too narrow to trim", &g, 0, 39, 1000, 1200},
  };
  for (const Case& c : cases) {
    int32_t left = c.left, right = c.right;
    SgTrimBoxToCore(*c.image, c.top, c.bottom, &left, &right);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(right, c.right) << c.what;
  }
  ImFreeArray(&flat);
  ImFreeArray(&g);
}

}  // namespace

/*
 * Runs the entry point CmMatchEntry over a small hand-written network and checks each result
 * against a slow pixel-by-pixel count. A test describes the network into a descriptor, which
 * decodes the templates, then sets a window over an image, runs, reads the maps and frees them.
 * The templates decoded by the description serve any number of runs and are freed last. Map entry
 * [k][r][c] is the score of template k placed r rows and c columns from the window's top left
 * corner.
 */
#include "template_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Two templates of one network: 3 x 4 and 5 x 4 (width x height), W x H = 5 x 4.
const char kT0[] = "?*."
                   ".*."
                   ".*."
                   "***";
// Holds 10 ink, 9 background and 1 unknown pixel, against 6, 5 and 1 in the first template. The
// expected fractions in the tests below rest on these counts, so changing a picture means changing
// them and kNormalisers too.
const char kT1[] = "..*.."
                   ".*.*?"
                   "*****"
                   "*...*";
const int32_t kWidths[] = {3, 5};
const int32_t kHeights[] = {4, 4};
const int32_t kNormalisers[] = {11, 19};  // pixels that are not '?'
const char* const kNames[] = {"I_T_H4", "A_T_H4"};
const CmTemplateInfo kInfos[] = {{'I', "T", 0, 100, {0, 0}, 0, 1, 1}, {'A', "T", 0, 100, {0, 0}, 0, 0, 0}};
const char* const kPictures[] = {kT0, kT1};
// The network holds only pointers to the arrays above, so they must live as long as it is used.
// The first two numbers come back as first_level and second_level in the description.
const CmNetworkData kNet = {15, 240, 2, kWidths, kHeights, kNormalisers, kNames, kInfos, kPictures};

// A grey image stored row by row without padding. A pixel of 0 is ink and every other value counts
// as background.
struct Image {
  int rows, columns;
  std::vector<uint8_t> pixels;
  Image(int r, int c, uint8_t fill) : rows(r), columns(c), pixels(static_cast<size_t>(r) * c, fill) {}
};

// The caller owns the decoded templates of the returned descriptor and must release them with
// CM_MATCH_FREE_TEMPLATES.
CmMatchDescriptor Describe() {
  CmMatchDescriptor d{};
  CmMatchEntry(kNet, CM_MATCH_DESCRIBE, &d);
  return d;
}

// Sets only the input fields, so a described descriptor keeps its templates. The bounds are
// inclusive and may lie outside the image: top 0 and bottom 3 mean four rows. The pixels are
// borrowed, so the image must outlive the run.
void Window(CmMatchDescriptor* d, const Image& image, int top, int bottom, int left, int right) {
  d->pixels = image.pixels.data();
  d->rows = image.rows;
  d->columns = image.columns;
  d->top = top;
  d->bottom = bottom;
  d->left = left;
  d->right = right;
}

// The score counted plainly from the decoded template, pixel by pixel.
float Reference(const CmMatchDescriptor& d, int k, int r, int c) {
  int score = 0;
  for (int y = 0; y < kHeights[k]; ++y)
    for (int x = 0; x < kWidths[k]; ++x) {
      // Decoded templates hold 0 for ink, 255 for background and 127 for unknown. An unknown pixel
      // meets neither condition below and adds nothing, which is why kNormalisers leaves it out.
      const uint8_t t = d.templates[k][y * kWidths[k] + x];
      const int iy = d.top + r + y, ix = d.left + c + x;
      // A position beyond the image reads as 255, so it agrees with template background and
      // disagrees with template ink.
      const uint8_t p = iy >= 0 && iy < d.rows && ix >= 0 && ix < d.columns ? d.pixels[iy * d.columns + ix] : 255;
      if (t == 0 && p == 0) ++score;
      if (t == 255 && p != 0) ++score;
    }
  // The division is done in double and rounded to float once, because the tests compare this value
  // with the maps for exact equality.
  return static_cast<float>(static_cast<double>(score) / kNormalisers[k]);
}

TEST(TemplateMatch, DescribeFillsTheOutputFieldsAndLeavesTheWindow) {
  Image image(6, 7, 255);
  CmMatchDescriptor d{};
  Window(&d, image, -1, 6, -2, 8);
  // A junk pointer and a junk number show that describing overwrites these two fields; the pointer
  // is never followed.
  d.maps = reinterpret_cast<float***>(0x1);
  d.reserved = 77;
  CmMatchEntry(kNet, CM_MATCH_DESCRIBE, &d);
  EXPECT_EQ(d.maps, nullptr);
  EXPECT_EQ(d.reserved, 0);
  EXPECT_EQ(d.first_level, 15);
  EXPECT_EQ(d.second_level, 240);
  EXPECT_EQ(d.template_count, 2);
  // Comparing the pointers themselves shows that these tables are handed out as they are, not
  // copied. Only the templates are new memory.
  EXPECT_EQ(d.widths, kWidths);
  EXPECT_EQ(d.heights, kHeights);
  EXPECT_EQ(d.names, kNames);
  EXPECT_EQ(d.infos, kInfos);
  EXPECT_EQ(d.pixels, image.pixels.data());
  EXPECT_EQ(d.top, -1);
  EXPECT_EQ(d.right, 8);
  const uint8_t expected0[] = {127, 0, 255, 255, 0, 255, 255, 0, 255, 0, 0, 0};
  EXPECT_EQ(std::memcmp(d.templates[0], expected0, sizeof expected0), 0);
  CmMatchDescriptor other = Describe();
  EXPECT_NE(other.templates, d.templates);  // decoded afresh for every description
  EXPECT_EQ(other.widths, d.widths);
  CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &d);
  CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &other);
}

// Long templates are decoded many pixels at a time: every pixel must still follow the rule,
// whatever stands around it, up to the last pixel of a size that is no multiple of sixteen.
TEST(TemplateMatch, LongTemplatesDecodePixelByPixel) {
  // There are 15 symbols and the step of 7 shares no factor with 15, so each text runs through all
  // of them before repeating, and k shifts the start. The '#' and the space stand for symbols
  // without a meaning and must decode to 127 like '?'.
  const char* const symbols = "*.?*..**?#.*. *";
  std::vector<std::string> texts;
  // The sizes are 63, 32 and 85 pixels: 15 left over after whole groups of sixteen, none left
  // over, and 5 left over.
  const int32_t widths[] = {9, 16, 17};
  const int32_t heights[] = {7, 2, 5};
  for (int k = 0; k < 3; ++k) {
    std::string t;
    for (int32_t i = 0; i < widths[k] * heights[k]; ++i) t += symbols[(i * 7 + k) % 15];
    texts.push_back(t);
  }
  // The pointers are taken once texts is complete, since a later push_back could move the strings
  // and leave them dangling.
  const char* pictures[] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};
  const int32_t normalisers[] = {1, 1, 1};
  const char* const names[] = {"A", "B", "C"};
  const CmTemplateInfo infos[3] = {};
  const CmNetworkData net = {15, 240, 3, widths, heights, normalisers, names, infos, pictures};
  CmMatchDescriptor d{};
  CmMatchEntry(net, CM_MATCH_DESCRIBE, &d);
  ASSERT_EQ(d.template_count, 3);
  for (int k = 0; k < 3; ++k)
    for (size_t i = 0; i < texts[k].size(); ++i) {
      const char c = texts[k][i];
      EXPECT_EQ(d.templates[k][i], c == '*' ? 0 : c == '.' ? 255 : 127) << "template " << k << " pixel " << i;
    }
  CmMatchEntry(net, CM_MATCH_FREE_TEMPLATES, &d);
}

// A picture whose text stops short must not leave the rest of the template to whatever the
// allocator held: those pixels are unknown, like any other symbol outside '*' and '.'.
TEST(TemplateMatch, AShortPictureTextLeavesTheRestUnknown) {
  // The texts cover 0 of 12 pixels, 2 of 12, 17 of 30 (one past a group of sixteen) and exactly 4
  // of 4.
  const struct {
    const char* text;
    int32_t width, height;
  } cases[] = {{"", 4, 3}, {"*.", 4, 3}, {"*.*.*.*.*.*.*.*.*", 6, 5}, {"..**", 2, 2}};
  for (const auto& c : cases) {
    const int32_t widths[] = {c.width};
    const int32_t heights[] = {c.height};
    const char* pictures[] = {c.text};
    const int32_t normalisers[] = {1};
    const char* const names[] = {"A"};
    const CmTemplateInfo infos[1] = {};
    const CmNetworkData net = {15, 240, 1, widths, heights, normalisers, names, infos, pictures};
    CmMatchDescriptor d{};
    CmMatchEntry(net, CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, 1);
    const std::string text = c.text;
    for (int32_t i = 0; i < c.width * c.height; ++i) {
      const int expected = i < static_cast<int32_t>(text.size()) ? (text[i] == '*' ? 0 : text[i] == '.' ? 255 : 127) : 127;
      EXPECT_EQ(d.templates[0][i], expected) << "text \"" << text << "\" pixel " << i;
    }
    CmMatchEntry(net, CM_MATCH_FREE_TEMPLATES, &d);
  }
}

TEST(TemplateMatch, OtherOperationsLeaveTheDescriptorAlone) {
  CmMatchDescriptor d = Describe();
  // A shallow copy that shares the templates with d, so they are freed through d alone.
  const CmMatchDescriptor before = d;
  for (uint32_t op : {4u, 99u, static_cast<uint32_t>(-1)}) {
    CmMatchEntry(kNet, op, &d);
    EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0) << op;
  }
  CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &d);
}

TEST(TemplateMatch, MapsEqualThePlainCountEverywhere) {
  std::mt19937 random(7);
  CmMatchDescriptor d = Describe();
  for (int trial = 0; trial < 40; ++trial) {
    // One descriptor serves all 40 trials: the window and maps change each time while the
    // templates stay. The fixed seed makes a failing trial repeatable.
    Image image(1 + random() % 12, 1 + random() % 90, 255);
    for (uint8_t& p : image.pixels) p = random() % 3 == 0 ? 0 : static_cast<uint8_t>(1 + random() % 255);
    const int top = static_cast<int>(random() % 9) - 4, left = static_cast<int>(random() % 80) - 5;
    // The window is -1 to 12 rows high and -2 to 82 columns wide, so empty, inverted and too small
    // windows occur along with ones reaching outside the image.
    const int bottom = top + static_cast<int>(random() % 14) - 2, right = left + static_cast<int>(random() % 85) - 3;
    Window(&d, image, top, bottom, left, right);
    CmMatchEntry(kNet, CM_MATCH_RUN, &d);
    ASSERT_NE(d.maps, nullptr);
    // A window smaller than 4 x 5 grows to that size from its top left corner. With bottom two
    // less than top the plain height is -1, and 4 rows are used.
    const int rows = std::max(bottom - top + 1, 4), columns = std::max(right - left + 1, 5);
    for (int k = 0; k < 2; ++k)
      for (int r = 0; r <= rows - kHeights[k]; ++r)
        for (int c = 0; c <= columns - kWidths[k]; ++c)
          ASSERT_EQ(d.maps[k][r][c], Reference(d, k, r, c)) << trial << " " << k << " " << r << " " << c;
    // All rows of a map lie in one block, in row order.
    if (rows > 4) {
      // Template 1 is 4 rows high, so only a window above 4 rows gives its map a second row. Each
      // row holds columns - 5 + 1 placements, and the next begins straight after it.
      EXPECT_EQ(d.maps[1][1], d.maps[1][0] + (columns - 5 + 1));
    }
    CmMatchEntry(kNet, CM_MATCH_FREE_MAPS, &d);
  }
  CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &d);
}

TEST(TemplateMatch, ASmallRegionGrowsToTheMinimumWindow) {
  Image image(4, 5, 255);
  CmMatchDescriptor d = Describe();
  // A window of one pixel, which must grow to 4 x 5.
  Window(&d, image, 0, 0, 0, 0);
  CmMatchEntry(kNet, CM_MATCH_RUN, &d);
  // The 5 x 4 template has one placement; the 3 x 4 one three.
  EXPECT_EQ(d.maps[1][0][0], Reference(d, 1, 0, 0));
  EXPECT_EQ(d.maps[0][0][2], Reference(d, 0, 0, 2));
  CmMatchEntry(kNet, CM_MATCH_FREE_MAPS, &d);
  // An inverted region counts as small: W columns from the left column.
  Window(&d, image, 0, 3, 4, 1);
  // Left 4 and right 1 give a width of -2, so the window becomes columns 4 to 8 and the last
  // placement of the narrow template still exists.
  CmMatchEntry(kNet, CM_MATCH_RUN, &d);
  EXPECT_EQ(d.maps[0][0][2], Reference(d, 0, 0, 2));
  CmMatchEntry(kNet, CM_MATCH_FREE_MAPS, &d);
  CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &d);
}

TEST(TemplateMatch, OutsideTheImageEveryBackgroundPixelAgrees) {
  Image image(4, 5, 0);
  CmMatchDescriptor d = Describe();
  // The image is all ink but the window lies wholly beyond it, so ink read from the image by
  // mistake would change both scores.
  Window(&d, image, 10, 13, 10, 14);
  CmMatchEntry(kNet, CM_MATCH_RUN, &d);
  EXPECT_FLOAT_EQ(d.maps[0][0][0], 5.0f / 11);   // the 5 background pixels of template 0
  EXPECT_FLOAT_EQ(d.maps[1][0][0], 9.0f / 19);   // and the 9 of template 1
  CmMatchEntry(kNet, CM_MATCH_FREE_MAPS, &d);
  // An image all ink: only the ink pixels agree.
  Window(&d, image, 0, 3, 0, 4);
  CmMatchEntry(kNet, CM_MATCH_RUN, &d);
  EXPECT_FLOAT_EQ(d.maps[1][0][0], 10.0f / 19);
  CmMatchEntry(kNet, CM_MATCH_FREE_MAPS, &d);
  CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &d);
}

TEST(TemplateMatch, AnExactCopyScoresOneWhateverStandsUnderDontCare) {
  // Any background value except 0 must agree with '.', even 1, next to ink. The round with 200
  // also puts ink under the '?', and the score must still be exactly 19 / 19.
  for (uint8_t background : {1, 127, 200, 255}) {
    Image image(4, 5, background);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        if (kT1[y * 5 + x] == '*' || (kT1[y * 5 + x] == '?' && background == 200)) image.pixels[y * 5 + x] = 0;
    CmMatchDescriptor d = Describe();
    Window(&d, image, 0, 3, 0, 4);
    CmMatchEntry(kNet, CM_MATCH_RUN, &d);
    EXPECT_EQ(d.maps[1][0][0], 1.0f) << int{background};
    CmMatchEntry(kNet, CM_MATCH_FREE_MAPS, &d);
    CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &d);
  }
}

TEST(TemplateMatch, AHugeRegionIsRefusedWithoutAllocating) {
  Image image(4, 5, 255);
  CmMatchDescriptor d = Describe();
  // The width would be 4294967296 columns, which overflows 32 bits. The lowest value is written as
  // a difference because 2147483648 does not fit an int.
  Window(&d, image, 0, 3, -2147483647 - 1, 2147483647);
  CmMatchEntry(kNet, CM_MATCH_RUN, &d);
  EXPECT_EQ(d.maps, nullptr);
  CmMatchEntry(kNet, CM_MATCH_FREE_MAPS, &d);  // nothing to free
  CmMatchEntry(kNet, CM_MATCH_FREE_TEMPLATES, &d);
}

}  // namespace

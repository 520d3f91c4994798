// Whole readings of drawn plate regions with the shipped BG module, the engine started
// in-process: the multi-expert run finds the characters, reads them and checks the syntax.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "env/du.h"
#include "fc/fc_records.h"
#include "font/rc.h"
#include "image/im_transform.h"
#include "korvane.h"
#include "modload/cs.h"
#include "plate_fixture.h"
#include "readimage/context.h"
#include "readimage/model_table.h"
#include "readimage/na_multi_exp.h"
#include "readimage/result_records.h"
#include "readimage/ri_char_limits.h"
#include "readimage/ri_clock.h"
#include "readimage/sg_dg.h"
#include "readimage/sg_expert.h"
#include "readimage/sg_graph.h"
#include "readimage/sg_prune.h"
#include "readimage/sg_paths.h"
#include "readimage/sg_syntax.h"
#include "segment/segment.h"

namespace {

class BgEngine : public testing::Environment {
 public:
  void SetUp() override {
    CsSetModuleFolder(KORVANE_SG_MODULE_DIR "/");
    ASSERT_EQ(KorvaneInitLibrary("in-process", "test", "engine"), KORVANE_RETURN_OK);
  }
  void TearDown() override { KorvaneFinitLibrary(); }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new BgEngine);

struct Context {
  RecognitionContext* c = nullptr;
  Context() {
    RiCreateContext(&c);
    RiModelTable* table = nullptr;
    EXPECT_EQ(RiCreateModelTable("BG", 3, nullptr, &table), kRiTableOk);
    RiDestroyModelTable(c->model_table);
    c->model_table = table;
    c->char_min = 20;
    c->char_max = 40;
  }
  ~Context() { RiDestroyContext(c); }
};

struct Candidate {
  RecognitionCandidate c{};
  explicit Candidate(const ImageArray& image, int32_t rows = 1, int32_t polarity = 1) {
    c.crop = ImCopyArray(image);
    c.rows = rows;
    c.polarity = polarity;
    c.char_height = 30;
    c.top = c.left = 0;
    c.bottom = image.height - 1;
    c.right = image.width - 1;
    c.frame_scales[0] = c.frame_scales[1] = -1;
  }
  ~Candidate() {
    SgDestroyExpertRun(c.graph);
    if (c.frame) ImDestroyTransform(c.frame);
    ImFreeArray(&c.crop);
  }
};

struct Reading {
  std::string text;
  int32_t score1;
};

// Every option of every syntax hit, best first.
std::vector<Reading> Readings(const SgExpertRun* run) {
  std::vector<Reading> out;
  if (!run || !run->syntax_results) return out;
  for (int32_t i = 0; i < run->syntax_results->count; ++i) {
    auto* hit = reinterpret_cast<SgSyntaxHit*>(DuArrayItems(run->syntax_results)[i]);
    for (int32_t j = 0; j < hit->run->result.count; ++j)
      out.push_back({hit->run->result.entries[j].text, hit->run->result.entries[j].score1});
  }
  std::stable_sort(out.begin(), out.end(), [](const Reading& a, const Reading& b) { return a.score1 > b.score1; });
  return out;
}

std::string Dump(const std::vector<Reading>& r) {
  std::string s;
  for (const auto& x : r) s += "[" + x.text + " " + std::to_string(x.score1) + "] ";
  return s;
}

// The plate with `extra` blank columns after each glyph listed: the groups of a registration.
ImageArray Spaced(const fctest::Plate& plate, std::set<int> after, int extra) {
  const ImageArray& a = plate.image;
  std::vector<int> source;
  for (int x = 0; x < a.width; ++x) {
    source.push_back(x);
    for (size_t g = 0; g + 1 < plate.glyphs.size(); ++g)
      if (after.count(static_cast<int>(g)) && x == (plate.glyphs[g].right + plate.glyphs[g + 1].left) / 2)
        for (int i = 0; i < extra; ++i) source.push_back(x);
  }
  ImageArray out = ImCreateArray(a.height, static_cast<int32_t>(source.size()), 1);
  for (int y = 0; y < a.height; ++y)
    for (size_t x = 0; x < source.size(); ++x) out.grey8[y][x] = a.grey8[y][source[x]];
  return out;
}

fctest::PlateLayout BgSpec(const std::string& text) {
  fctest::PlateLayout layout;
  layout.text = text;
  layout.width = 320;
  layout.font = "LiberationSansNarrow-Bold";
  layout.gap = 3;
  return layout;
}

// A drawn BG plate "LL DDDD LL": blank columns between the letter and digit groups.
ImageArray BgPlate(const std::string& text, std::set<int> groups_after = {1, 5}) {
  fctest::Plate plate = fctest::DrawPlate(BgSpec(text));
  return Spaced(plate, groups_after, 6);
}

struct Result {
  int rc;
  int32_t widen;
  bool graph;
  std::vector<Reading> readings;
};

Result ReadRegion(const Context& ctx, const ImageArray& image, int32_t rows = 1) {
  Candidate cand(image, rows, 1);
  Result r{};
  r.widen = -1;
  r.rc = NaMultiExpert(ctx.c, RiClockNow(), &cand.c, &r.widen);
  r.graph = cand.c.graph != nullptr;
  r.readings = Readings(cand.c.graph);
  return r;
}

TEST(SgRead, CharactersUpToTheTopOfTheSearchedLevelAreRead) {
  // A largest character height of 40 makes the plate finder search the level of 39-pixel
  // characters, which finds characters up to 46 pixels; character finding takes them all.
  EXPECT_EQ(RiSearchedMaxHeight(40), 46);
  struct Case {
    int glyph_height;
    bool read;
  } cases[] = {{36, true}, {42, true}, {44, true}, {48, false}};
  for (const Case& k : cases) {
    Context ctx;
    ctx.c->char_max = 40;
    fctest::PlateLayout layout = BgSpec("CA1234AB");
    layout.glyph_height = k.glyph_height;
    layout.height = 2 * k.glyph_height + 20;
    layout.width = 8 * k.glyph_height;
    fctest::Plate plate = fctest::DrawPlate(layout);
    ImageArray image = Spaced(plate, {1, 5}, 6);
    Candidate cand(image, 1, 1);
    ImFreeArray(&image);
    cand.c.char_height = 39;
    int32_t widen = 0;
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cand.c, &widen), 0);
    const std::vector<Reading> readings = Readings(cand.c.graph);
    if (k.read) {
      ASSERT_FALSE(readings.empty()) << k.glyph_height;
      EXPECT_EQ(readings[0].text, "CA1234AB") << k.glyph_height << " " << Dump(readings);
    } else {
      EXPECT_TRUE(readings.empty()) << k.glyph_height << " " << Dump(readings);
    }
  }
}

TEST(SgRead, TheFinestLevelAllowsForTheInkSmallCharactersLose) {
  struct Case {
    int32_t minimum, expected, finest, requested;
  } cases[] = {
      {10, 13, 13, 8},   // the finest level: 2 pixels of allowance
      {10, 17, 13, 10},  // a coarser level: its own band bounds the text from below
      {10, 0, 13, 10},   // any height (a widened region): no level to go by
      {12, 17, 17, 12},  // above 10 character finding allows for it itself
      {8, 13, 0, 8},     // no scale list known
      {2, 13, 13, 2},    {3, 13, 13, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RiRequestedMinHeight(c.minimum, c.expected, c.finest), c.requested) << c.minimum << " " << c.expected;
  const int32_t coarse[] = {3, 2, 5};
  SegmentScaleList* list = SegmentCreateScaleList(coarse, 3);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(RiFinestLevelHeight(list), 19);
  SegmentDestroyScaleList(list);
  EXPECT_EQ(RiFinestLevelHeight(nullptr), 0);
}

TEST(SgRead, TheLargestHeightGrowsToTheTopOfItsLevel) {
  struct Case {
    int32_t maximum, searched;
  } cases[] = {
      {120, 140},  // the default: the level of 104-pixel characters reaches 140
      {140, 140},  // already at the top
      {20, 20},    // the top of the level of 17-pixel characters
      {141, 141},  // the last level has no top: left alone
      {0, 0},      {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RiSearchedMaxHeight(c.maximum), c.searched) << c.maximum;
  // The request of a candidate carries the grown height; the smallest height is the context's.
  Context ctx;
  ctx.c->char_min = 10;
  ctx.c->char_max = 120;
  RecognitionCandidate candidate{};
  candidate.char_height = 104;
  candidate.rows = 1;
  FcRequest* request = nullptr;
  ASSERT_EQ(FcCreateRequest(&request), 0);
  NaFillRequest(ctx.c, &candidate, request);
  EXPECT_EQ(request->min_char_height, 10);
  EXPECT_EQ(request->max_char_height, 140);
  EXPECT_EQ(request->expected_char_height, 104);
  FcDestroyRequest(request);
}

TEST(SgRead, DrawnPlateReadsItsExactText) {
  Context ctx;
  for (const char* text : {"CA1234AB", "PB7150KX", "BH0986TM"}) {
    ImageArray image = BgPlate(text);
    const Result r = ReadRegion(ctx, image);
    ImFreeArray(&image);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.widen, 0);
    ASSERT_TRUE(r.graph);
    ASSERT_FALSE(r.readings.empty()) << text;
    EXPECT_EQ(r.readings[0].text, text) << Dump(r.readings);
    EXPECT_GT(r.readings[0].score1, 800) << Dump(r.readings);
  }
}

TEST(SgRead, TextOneCharacterOffItsSyntaxComesBackLower) {
  // A ninth letter after the series letters. The syntax may drop an end position even when it
  // is read surely; the deletion test then caps the reading at 805.
  DuEnvSetInt("ENV_RI_SYNTAX_POSITION_KEEP_CONFIDENCE", 1001);
  DuEnvSetInt("ENV_RI_ENABLE_DELETIONS_TEST", 1);
  Context ctx;
  ImageArray good = BgPlate("CA1234AB");
  const Result sure = ReadRegion(ctx, good);
  ImageArray off = BgPlate("CA1234ABX");
  const Result r = ReadRegion(ctx, off);
  DuEnvClear();
  ImFreeArray(&good);
  ImFreeArray(&off);
  ASSERT_FALSE(sure.readings.empty());
  EXPECT_EQ(sure.readings[0].text, "CA1234AB");
  EXPECT_GT(sure.readings[0].score1, 805);
  ASSERT_EQ(r.rc, 0);
  ASSERT_FALSE(r.readings.empty());
  for (const Reading& reading : r.readings) {
    EXPECT_EQ(reading.text, "CA1234AB") << Dump(r.readings);
    EXPECT_LE(reading.score1, 805) << Dump(r.readings);
  }
}

TEST(SgRead, SameReadingsFromOneThreadOrEight) {
  Context ctx;
  ImageArray image = BgPlate("CA1234AB");
  const std::string one = Dump(ReadRegion(ctx, image).readings);
  ASSERT_NE(one, "");
  EXPECT_EQ(Dump(ReadRegion(ctx, image).readings), one);
  // One context (and model table) per thread: a table serves one recognition at a time.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&results, &image, i] {
      Context own;
      results[i] = Dump(ReadRegion(own, image).readings);
    });
  for (auto& t : threads) t.join();
  for (const auto& s : results) EXPECT_EQ(s, one);
  ImFreeArray(&image);
}

TEST(SgRead, HostileRegionsEndWithinTheTimeLimit) {
  Context ctx;
  ctx.c->max_time = 300;
  std::vector<ImageArray> regions;
  regions.push_back(fctest::MakeImage(60, 300, [](int x, int y) { return (x * 7919 + y * 104729 + x * y) % 256; }));
  fctest::PlateLayout one = BgSpec("8");
  one.width = 80;
  regions.push_back(fctest::DrawPlate(one).image.width > 0 ? ImCopyArray(fctest::DrawPlate(one).image) : kImInvalidArray);
  fctest::PlateLayout touching = BgSpec("8888888888888888888888888888888888888888");
  touching.gap = 0;
  touching.width = 1000;
  regions.push_back(ImCopyArray(fctest::DrawPlate(touching).image));
  regions.push_back(fctest::MakeImage(1, 300, [](int x, int) { return x % 2 ? 0 : 255; }));
  for (ImageArray& region : regions) {
    const int64_t start = RiClockNow();
    const Result r = ReadRegion(ctx, region);
    const int64_t spent = RiElapsed(start);
    EXPECT_TRUE(r.rc == 0 || r.rc == 3) << r.rc;
    EXPECT_TRUE(r.widen == 0 || r.widen == 1);
    EXPECT_LT(spent, 3000) << region.height << " x " << region.width;  // ends, well within ten limits
    ImFreeArray(&region);
  }
}

}  // namespace

namespace {

TEST(SgRead, TightOneRowRegionAsksForAWiderCandidate) {
  Context ctx;
  fctest::PlateLayout layout = BgSpec("CA1234AB");
  layout.height = 36;  // the text nearly touches the region's top and bottom
  layout.margin_y = 1;
  fctest::Plate plate = fctest::DrawPlate(layout);
  ImageArray image = Spaced(plate, {1, 5}, 6);
  for (int32_t rows : {1, 2}) {
    Candidate cand(image, rows, 1);
    int32_t widen = -1;
    ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cand.c, &widen), 0);
    EXPECT_EQ(widen, rows == 1 ? 1 : 0) << rows;
    EXPECT_EQ(cand.c.graph, nullptr);
  }
  ImFreeArray(&image);
}

TEST(SgRead, NonCharacterStepKeepsThePlate) {
  DuEnvSetInt("read_image.detect_nonchar", 1);
  Context ctx;
  ImageArray image = BgPlate("CA1234AB");
  Candidate cand(image, 1, 1);
  ImFreeArray(&image);
  int32_t widen = 0;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cand.c, &widen), 0);
  DuEnvClear();
  const std::vector<Reading> r = Readings(cand.c.graph);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].text, "CA1234AB");
  // The step ran: the kept characters have their measures, and released sure readings say so.
  int32_t measured = 0, released = 0;
  const SgLine* line = SgGetLine(cand.c.graph, 0);
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    const SgHypothesis* h = SgEdgeAt(line, i);
    if (h->empty) continue;
    for (int32_t p = 0; p < SgPieceCount(h); ++p) measured += SgGetPiece(h, p)->grey_done;
    released += h->reason_bits == 1024;
  }
  EXPECT_GE(measured, 8);
  EXPECT_GE(released, 1);
}

// The graph of a read plate, with its syntax stage run again under changed conditions.
int32_t HitsAgain(Candidate& cand, const Context& ctx) {
  EXPECT_EQ(SgSyntax(ctx.c, RiClockNow(), cand.c.graph), 0);
  return cand.c.graph->syntax_results->count;
}

TEST(SgRead, SyntaxStageChecksEveryCutPairOrOnceWithoutCuts) {
  Context ctx;
  ImageArray image = BgPlate("CA1234AB");
  Candidate cand(image, 1, 1);
  ImFreeArray(&image);
  int32_t widen = 0;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cand.c, &widen), 0);
  SgExpertRun* run = cand.c.graph;
  ASSERT_NE(run, nullptr);
  // The frame's bars at both ends of the line are read too, and the graph goes around each
  // of them: four paths.
  const int32_t paths = SgPathCount(run->path_sets[0]);
  ASSERT_EQ(paths, 4);
  const int32_t with_cuts = HitsAgain(cand, ctx);
  EXPECT_GT(with_cuts, 1);
  EXPECT_LE(with_cuts, run->left_cut_count * run->right_cut_count * paths);
  // Without cut candidates one check runs per path, over the whole line. Before the graph went
  // around the bars no path gave a hit; now not every path does, and every hit is the plate.
  const int32_t left = run->left_cut_count, right = run->right_cut_count;
  run->left_cut_count = run->right_cut_count = 0;
  run->left_cut_found = run->right_cut_found = 0;
  const int32_t around = HitsAgain(cand, ctx);
  EXPECT_GE(around, 1);
  EXPECT_LT(around, paths);
  for (int32_t i = 0; i < around; ++i) {
    const auto* hit = reinterpret_cast<SgSyntaxHit*>(DuArrayItems(run->syntax_results)[i]);
    ASSERT_GT(hit->run->result.count, 0);
    EXPECT_STREQ(hit->run->result.entries[0].text, "CA1234AB");
  }
  SgLine* line = SgGetLine(run, 0);
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    SgHypothesis* h = SgEdgeAt(line, i);
    if (!h->empty && h->end - h->start < 8) SgCutToFirst(h, 0, '#');  // the bars offer no record now
  }
  EXPECT_EQ(HitsAgain(cand, ctx), paths);
  // Found cuts without candidates leave no pair to check.
  run->left_cut_found = 1;
  EXPECT_EQ(HitsAgain(cand, ctx), 0);
  run->left_cut_count = left;
  run->right_cut_count = right;
  run->left_cut_found = run->right_cut_found = 1;
  // A reject confidence above every score keeps every option out of the list.
  ctx.c->reject_confidence = 999;
  EXPECT_EQ(HitsAgain(cand, ctx), 0);
  ctx.c->reject_confidence = -1;
  EXPECT_GE(HitsAgain(cand, ctx), with_cuts);  // the bars no longer spoil the wider cut pairs
}

TEST(SgRead, PathOfTwoReadableHypothesesIsNotChecked) {
  Context ctx;
  ImageArray image = BgPlate("CA1234AB");
  Candidate cand(image, 1, 1);
  ImFreeArray(&image);
  int32_t widen = 0;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cand.c, &widen), 0);
  SgLine* line = SgGetLine(cand.c.graph, 0);
  int32_t readable = 0;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    SgHypothesis* h = SgEdgeAt(line, i);
    if (h->empty) continue;
    // All but two hypotheses read '#' only: they offer the syntax no record.
    if (readable++ >= 2)
      for (int32_t k = 0; k < cand.c.graph->expert_count; ++k) SgCutToFirst(h, k, '#');
  }
  ASSERT_GT(readable, 2);
  EXPECT_EQ(HitsAgain(cand, ctx), 0);
}

}  // namespace

namespace {

// The symbols of the expert's paths, hypothesis by hypothesis ('_' for gaps left out).
std::vector<std::string> PathTexts(const SgExpertRun* run, int32_t k) {
  std::vector<std::string> out;
  for (int32_t p = 0; p < SgPathCount(run->path_sets[k]); ++p) {
    const SgPath* path = SgGetPath(run->path_sets[k], p);
    std::string text;
    for (int32_t j = 0; j < path->hypotheses->count; ++j) {
      auto* h = reinterpret_cast<const SgHypothesis*>(DuArrayItems(path->hypotheses)[j]);
      if (!h->empty) text += SgReadingOf(h, k)->symbol;
    }
    out.push_back(text);
  }
  return out;
}

TEST(SgRead, DrawnDangerousGoodsPlateReadsItsTwoNumbers) {
  Context ctx;
  // No shipped module reads orange plates: a readchar row of the dangerous-goods font that
  // reads with BG's procedure stands in for one.
  const int32_t bg = ctx.c->model_table->distinct_ids[0];
  static const char* const fonts[] = {"X_DG:NORMAL"};
  static const CmReadcharModel dg_model = {"DG", "dangerous goods", fonts, 1, nullptr, RcGetModel(bg)->step};
  static const int32_t dg = RcAddModel(&dg_model);
  ASSERT_GE(dg, 0);
  fctest::PlateLayout layout = BgSpec("33");
  layout.second_row = "1203";
  layout.height = 110;
  layout.width = 200;
  layout.plate_grey = 173;  // orange
  layout.surround_grey = 60;
  layout.gap = 5;
  fctest::Plate plate = fctest::DrawPlate(layout);
  Candidate cand(plate.image, 2, 1);
  int32_t widen = 0;
  ASSERT_EQ(NaMultiExpert(ctx.c, RiClockNow(), &cand.c, &widen), 0);
  SgExpertRun* run = cand.c.graph;
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(SgLineCount(run), 2);
  run->model_ids[0] = dg;
  ASSERT_EQ(SgExpertOfFont(run, "X_DG:NORMAL"), 0);
  // One more low-scoring reading in the lower row, clear of the characters, and one on top of
  // the '0'.
  SgLine* lower = SgGetLine(run, 1);
  SgHypothesis* alone = nullptr;
  SgHypothesis* over = nullptr;
  SgHypothesis* gap = nullptr;
  const int32_t last = lower->last_node;
  ASSERT_EQ(SgAddHypothesis(lower, last, run->image_width - 12, -1, -1, 1, -1, &gap), 0);
  ASSERT_EQ(SgAddHypothesis(lower, run->image_width - 12, run->image_width - 2, lower->top, lower->bottom, 0, -1,
                            &alone), 0);
  SgCandidate c{};
  c.symbol = '8';
  c.score = 520;
  c.left = alone->start * 100;
  c.right = alone->end * 100;
  ASSERT_EQ(SgAppendCandidate(alone, 0, c, nullptr), 0);
  const SgHypothesis* zero = nullptr;
  for (int32_t i = 0; i < SgEdgeCount(lower); ++i) {
    const SgCandidate* r = SgEdgeAt(lower, i)->empty ? nullptr : SgReadingOf(SgEdgeAt(lower, i), 0);
    if (r && r->symbol == '0') zero = SgEdgeAt(lower, i);
  }
  ASSERT_NE(zero, nullptr);
  ASSERT_EQ(SgAddHypothesis(lower, zero->start + 2, zero->end - 2, lower->top, lower->bottom, 0, -1, &over), 0);
  c.symbol = '7';
  c.left = over->start * 100;
  c.right = over->end * 100;
  ASSERT_EQ(SgAppendCandidate(over, 0, c, nullptr), 0);
  ASSERT_EQ(SgDangerousGoodsLayout(ctx.c, run), 0);
  EXPECT_EQ(SgReadingOf(alone, 0)->symbol, '?');
  EXPECT_EQ(SgReadingOf(alone, 0)->score, 520);
  EXPECT_EQ(SgReadingOf(over, 0)->symbol, '*');
  ASSERT_EQ(SgEnumeratePaths(run), 0);
  const std::vector<std::string> texts = PathTexts(run, 0);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "331203?");  // the unpicked reading stays as a wildcard for the syntax
  for (const std::string& t : texts) EXPECT_EQ(t.find('7'), std::string::npos) << t;
}

}  // namespace

namespace {

TEST(SgRead, SpentTimeLimitEndsTheRunQuietly) {
  Context ctx;
  ctx.c->max_time = 0;  // exceeded at once
  ImageArray image = BgPlate("CA1234AB");
  const Result r = ReadRegion(ctx, image);
  ImFreeArray(&image);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.widen, 0);
  EXPECT_FALSE(r.graph);
  // With time to spare the same region reads.
  Context unlimited;
  unlimited.c->max_time = 60000;
  ImageArray again = BgPlate("CA1234AB");
  const Result full = ReadRegion(unlimited, again);
  ImFreeArray(&again);
  ASSERT_FALSE(full.readings.empty());
  EXPECT_EQ(full.readings[0].text, "CA1234AB");
}

}  // namespace
namespace {

// Touching glyphs cut to their ink and binarised, as a piece of character finding.
ImageArray TouchingGlyphs(const char* text) {
  fctest::PlateLayout layout = BgSpec(text);
  layout.font = "DejaVuSansCondensed-Bold";
  layout.gap = -2;
  layout.frame = 0;
  layout.noise = 0;
  fctest::Plate plate = fctest::DrawPlate(layout);
  int l = plate.glyphs.front().left, r = plate.glyphs.back().right, t = 1 << 20, b = -1;
  for (const auto& g : plate.glyphs) t = std::min(t, g.top), b = std::max(b, g.bottom);
  ImageArray piece = ImCreateArray(b - t + 1, r - l + 1, 1);
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) piece.grey8[y - t][x - l] = plate.image.grey8[y][x] < 120 ? 0 : 255;
  return piece;
}

// Splitting with the templates of the shipped UAE_DU font model: a hypothesis whose pieces
// are the given touching texts, all starting at its first column.
struct SplitCase {
  SgExpertRun* run = nullptr;
  SgHypothesis* h = nullptr;
  explicit SplitCase(std::vector<const char*> texts) {
    const int32_t uae = RcFindModelByFont("UAE_DU:NORMAL");
    EXPECT_GE(uae, 0);
    EXPECT_EQ(SgCreateRun(200, &uae, 1, &run), 0);
    std::vector<ImageArray> pieces;
    int32_t width = 0, height = 0;
    for (const char* t : texts) {
      pieces.push_back(TouchingGlyphs(t));
      width = std::max(width, pieces.back().width);
      height = std::max(height, pieces.back().height);
    }
    SgLine* line = nullptr;
    EXPECT_EQ(SgAppendLine(run, 0, height - 1, &line), 0);
    EXPECT_EQ(SgAddHypothesis(line, 10, 10 + width - 1, 0, height - 1, 0, -1, &h), 0);
    for (ImageArray& p : pieces) EXPECT_EQ(SgAddPiece(h, p, 0, 10, 90, 40), 0);
  }
  ~SplitCase() { SgDestroyExpertRun(run); }
};

TEST(SgRead, SplitFallbackCutsAtTheOneSplitColumnOfAPiece) {
  Context ctx;
  // "474" reports two split columns: passed over; "47" reports one: the cut.
  SplitCase two_then_one({"474", "47"});
  ASSERT_EQ(SgRunExpert(ctx.c, two_then_one.h, 0), 0);
  EXPECT_EQ(SgNeedsSplit(two_then_one.h, 0), 1);
  int32_t count = 0, column = -1;
  ASSERT_EQ(RcSplitByTemplates(SgGetPiece(two_then_one.h, 0)->character, "UAE_DU", &count, &column), 1);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(RcSplitByTemplates(SgGetPiece(two_then_one.h, 1)->character, "UAE_DU", &count, &column), 1);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(SgSplitFallback(ctx.c, two_then_one.run, RiClockNow()), 0);
  SgLine* line = SgGetLine(two_then_one.run, 0);
  ASSERT_EQ(SgEdgeCount(line), 4);
  const SgHypothesis* left = SgEdgeAt(line, 1);
  const SgHypothesis* right = SgEdgeAt(line, 2);
  EXPECT_EQ(left->start, 10);
  EXPECT_EQ(left->end, 10 + column - 1);
  EXPECT_EQ(right->start, 10 + column);
  EXPECT_EQ(left->source, 0);
  EXPECT_NE(SgResultOf(left, 0), nullptr);  // both halves read by the expert
  EXPECT_NE(SgResultOf(right, 0), nullptr);
  EXPECT_EQ(SgNeedsSplit(two_then_one.h, 0), 0);  // its halves now span it

  // Only a piece with exactly one split column counts.
  SplitCase only_two({"474"});
  ASSERT_EQ(SgRunExpert(ctx.c, only_two.h, 0), 0);
  ASSERT_EQ(SgSplitFallback(ctx.c, only_two.run, RiClockNow()), 0);
  EXPECT_EQ(SgEdgeCount(SgGetLine(only_two.run, 0)), 1);

  // With the time spent no piece is tried.
  SplitCase late({"47"});
  ASSERT_EQ(SgRunExpert(ctx.c, late.h, 0), 0);
  ctx.c->max_time = 0;
  ASSERT_EQ(SgSplitFallback(ctx.c, late.run, RiClockNow()), 0);
  EXPECT_EQ(SgEdgeCount(SgGetLine(late.run, 0)), 1);
}

}  // namespace

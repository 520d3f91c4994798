// The segmentation graph, its paths and path counts, and the experts' option combination.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fc/fc_records.h"
#include "readimage/sg_expert.h"
#include "readimage/sg_paths.h"
#include "readimage/sg_prune.h"
#include "sg_fixture.h"

namespace {

using namespace sg_test;

// A lattice of character finding over a width-column frame, made and freed by the test.
struct Lattice {
  FcState* state = nullptr;
  FcLattice* lattice = nullptr;
  Lattice(int32_t width, int32_t rows) {
    EXPECT_EQ(FcCreateState(&state), 0);
    lattice = static_cast<FcLattice*>(std::calloc(1, sizeof(FcLattice)));
    lattice->check = lattice;
    lattice->column_count = width;
    lattice->row_count = rows;
    lattice->rows = static_cast<FcLatticeRow*>(std::calloc(rows, sizeof(FcLatticeRow)));
    lattice->nodes = static_cast<FcNode**>(std::calloc(64, sizeof(FcNode*)));
    for (int32_t r = 0; r < rows; ++r) {
      lattice->rows[r].lattice = lattice;
      lattice->rows[r].line = r;
      lattice->rows[r].cells = static_cast<FcCell*>(std::calloc(width + 2, sizeof(FcCell)));
    }
    state->lattice = lattice;
    state->rect_grey = Ink(60, width, 255);
    state->line_row_count = rows;
    state->line_rows = static_cast<FcLineRow*>(std::calloc(rows, sizeof(FcLineRow)));
    for (int32_t r = 0; r < rows; ++r) state->line_rows[r] = {0, width - 1, 30 * r + 2, 30 * r + 27, nullptr,
                                                              nullptr, nullptr, nullptr, nullptr, 0, 0};
  }
  ~Lattice() {
    state->lattice = nullptr;
    std::free(state->line_rows);
    state->line_rows = nullptr;
    state->line_row_count = 0;
    FcDestroyState(state);
    FcFreeLattice(lattice);
  }
  static void Link(FcNode*** list, int32_t* count, FcNode* node) {
    *list = static_cast<FcNode**>(std::realloc(*list, sizeof(FcNode*) * (*count + 1)));
    (*list)[(*count)++] = node;
  }
  // A node with `blobs` blobs of ink covering its columns.
  void Node(int32_t row, int32_t start, int32_t end, int32_t blobs) {
    auto* n = static_cast<FcNode*>(std::calloc(1, sizeof(FcNode)));
    n->row = &lattice->rows[row];
    n->start = start;
    n->end = end;
    n->top = 30 * row + 2;
    n->bottom = 30 * row + 27;
    n->blob_count = blobs;
    n->blobs = static_cast<FcBlob*>(std::calloc(blobs > 0 ? blobs : 1, sizeof(FcBlob)));
    for (int32_t b = 0; b < blobs; ++b) n->blobs[b] = {1, 0, 80 + b, 40, Ink(24, end - start + 1)};
    lattice->nodes[lattice->node_count++] = n;
    FcCell* s = FcLatticeCell(n->row, start);
    FcCell* e = FcLatticeCell(n->row, end);
    Link(&s->starts, &s->start_count, n);
    Link(&e->ends, &e->end_count, n);
  }
};

TEST(SgBuild, LatticeBecomesLinesWithGapsAndPieces) {
  Lattice l(100, 2);
  l.Node(0, 10, 20, 2);
  l.Node(0, 10, 35, 1);
  l.Node(0, 24, 35, 0);  // no blobs: a gap edge
  l.Node(1, 5, 15, 1);
  l.Node(1, 18, 30, 1);
  const int32_t ids[] = {0};
  SgExpertRun* run = nullptr;
  ASSERT_EQ(SgBuildGraph(l.state, 1, ids, 1, 1, 2, &run), 0);
  ASSERT_EQ(SgLineCount(run), 2);
  SgLine* top = SgGetLine(run, 0);
  SgLine* bottom = SgGetLine(run, 1);
  EXPECT_EQ(top->top, 2);
  EXPECT_EQ(top->bottom, 27);
  EXPECT_EQ(bottom->top, 32);
  EXPECT_EQ(bottom->bottom, 57);
  // Line 0: 10..20, 10..35, 24..35 (gap), the gap 20..24 between the end at 20 and the start at 24.
  ASSERT_EQ(SgEdgeCount(top), 4);
  SgHypothesis* first = SgEdgeAt(top, 0);
  EXPECT_EQ(first->start, 10);
  EXPECT_EQ(first->end, 20);
  ASSERT_EQ(SgPieceCount(first), 2);
  EXPECT_EQ(SgGetPiece(first, 0)->top, 3);  // blob top 1 + node top 2
  EXPECT_EQ(SgGetPiece(first, 0)->left, 10);
  EXPECT_EQ(SgGetPiece(first, 1)->fill, 81);
  EXPECT_EQ(SgEdgeAt(top, 2)->empty, 1);  // no blobs
  EXPECT_EQ(SgPieceCount(SgEdgeAt(top, 2)), 0);
  SgHypothesis* gap = SgEdgeAt(top, 3);
  EXPECT_EQ(gap->empty, 1);
  EXPECT_EQ(gap->start, 20);
  EXPECT_EQ(gap->end, 24);
  EXPECT_EQ(top->first_node, 10);
  EXPECT_EQ(top->last_node, 35);
  EXPECT_EQ(top->covered[10], 1);
  EXPECT_EQ(top->covered[9], 0);
  // Line 1 has its own nodes.
  EXPECT_EQ(bottom->first_node, 5);
  EXPECT_EQ(bottom->last_node, 30);
  EXPECT_EQ(SgNodeAt(bottom, 10), nullptr);
  EXPECT_EQ(run->image_width, 100);
  SgDestroyExpertRun(run);
}

TEST(SgBuild, SameColumnsTwiceGiveTheFirstHypothesis) {
  TestRun r(50, 3);
  SgLine* line = r.Line();
  SgHypothesis* a = Hyp(line, 5, 15, 1);
  SgHypothesis* again = nullptr;
  ASSERT_EQ(SgAddHypothesis(line, 5, 15, 0, 29, 0, 1, &again), 0);
  EXPECT_EQ(again, a);
  EXPECT_EQ(a->source, 1);  // same adder
  ASSERT_EQ(SgAddHypothesis(line, 5, 15, 0, 29, 0, 2, &again), 0);
  EXPECT_EQ(again, a);
  EXPECT_EQ(a->source, -1);  // another adder
  EXPECT_EQ(SgEdgeCount(line), 1);
  // Edges never run backwards or stay on one column, so a line cannot hold a cycle.
  SgHypothesis* none = a;
  EXPECT_EQ(SgAddHypothesis(line, 15, 15, 0, 29, 0, -1, &none), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(SgAddHypothesis(line, 20, 12, 0, 29, 0, -1, &none), 0);
  EXPECT_EQ(none, nullptr);
}

// count parallel hypotheses between each pair of consecutive nodes 0, 10, 20, ...
SgLine* Chain(TestRun& r, int32_t steps, int32_t parallel) {
  SgLine* line = r.Line();
  for (int32_t s = 0; s < steps; ++s)
    for (int32_t p = 0; p < parallel; ++p) {
      // parallel edges need distinct ends: p extra columns, joined by a gap to the next node
      const int32_t a = s * 10, b = s * 10 + 2 + p;
      SgHypothesis* h = Hyp(line, a, b);
      for (int32_t k = 0; k < r.run->expert_count; ++k) Read(h, k, static_cast<char>('A' + p), 900);
      if (b != (s + 1) * 10) Gap(line, b, (s + 1) * 10);
    }
  return line;
}

TEST(SgPaths, TwoLinesOfThirtyAndTwentyGiveTheFirst500Pairs) {
  TestRun r(400, 1);
  // Line 0: 30 paths (5 x 6 choices... 2 steps of 5 and 6 parallel edges), line 1: 20 paths.
  SgLine* l0 = r.Line();
  auto steps = [&](SgLine* line, std::vector<int32_t> widths) {
    int32_t node = 0;
    for (int32_t w : widths) {
      for (int32_t p = 0; p < w; ++p) {
        SgHypothesis* h = Hyp(line, node, node + 2 + p);
        Read(h, 0, static_cast<char>('A' + p), 900);
        Gap(line, node + 2 + p, node + 20);
      }
      node += 20;
    }
  };
  steps(l0, {6, 5});
  SgLine* l1 = r.Line(40, 69);
  steps(l1, {5, 4});
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  ASSERT_EQ(SgPathCount(l0->path_sets[0]), 30);
  ASSERT_EQ(SgPathCount(l1->path_sets[0]), 20);
  const SgPathSet* all = r.run->path_sets[0];
  ASSERT_EQ(SgPathCount(all), 500);
  for (int32_t i = 0; i < 500; ++i) {
    const SgPath* p = SgGetPath(all, i);
    const SgPath* a = SgGetPath(l0->path_sets[0], i / 20);
    const SgPath* b = SgGetPath(l1->path_sets[0], i % 20);
    ASSERT_EQ(p->hypotheses->count, a->hypotheses->count + b->hypotheses->count);
    for (int32_t j = 0; j < a->hypotheses->count; ++j)
      ASSERT_EQ(DuArrayItems(p->hypotheses)[j], DuArrayItems(a->hypotheses)[j]);
    for (int32_t j = 0; j < b->hypotheses->count; ++j)
      ASSERT_EQ(DuArrayItems(p->hypotheses)[a->hypotheses->count + j], DuArrayItems(b->hypotheses)[j]);
  }
  // The last pair taken belongs to path 24 of line 0.
  EXPECT_EQ(DuArrayItems(SgGetPath(all, 499)->hypotheses)[0], DuArrayItems(SgGetPath(l0->path_sets[0], 24)->hypotheses)[0]);
}

TEST(SgPaths, RejectedReadingIsSkippedForItsExpertOnly) {
  TestRun r(100, 2);
  SgLine* line = r.Line();
  SgHypothesis* a = Hyp(line, 0, 10);
  SgHypothesis* b = Hyp(line, 0, 12);
  Gap(line, 12, 20);
  Gap(line, 10, 20);
  SgHypothesis* c = Hyp(line, 20, 30);
  for (SgHypothesis* h : {a, b, c})
    for (int32_t k = 0; k < 2; ++k) Read(h, k, 'A', 900);
  SgRejectCandidate(b, 0);
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  EXPECT_EQ(SgPathCount(r.run->path_sets[0]), 1);
  EXPECT_EQ(SgPathCount(r.run->path_sets[1]), 2);
  // The only path of expert 0 is a, gap, c.
  const SgPath* p = SgGetPath(r.run->path_sets[0], 0);
  ASSERT_EQ(p->hypotheses->count, 3);
  EXPECT_EQ(reinterpret_cast<SgHypothesis*>(DuArrayItems(p->hypotheses)[0]), a);
}

TEST(SgPaths, LineWithoutAWayThroughGivesNoPath) {
  TestRun r(100, 1);
  SgLine* line = r.Line();
  Read(Hyp(line, 0, 10), 0, 'A', 900);
  Read(Hyp(line, 20, 30), 0, 'B', 900);  // nothing joins 10 and 20
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  EXPECT_EQ(SgPathCount(r.run->path_sets[0]), 0);
}

TEST(SgPaths, ExponentiallyManyPathsAndDeadEndsStayCheap) {
  // 40 steps of two choices each: 2^40 paths, all but none ending at a rejected last edge.
  TestRun r(1000, 1);
  SgLine* line = Chain(r, 40, 2);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  EXPECT_EQ(SgPathCount(r.run->path_sets[0]), kSgMaxPaths);
  // Reject every hypothesis of the last step: every path is a dead end now.
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    SgHypothesis* h = SgEdgeAt(line, i);
    if (!h->empty && h->start == 390) SgRejectCandidate(h, 0);
  }
  ASSERT_EQ(SgEnumeratePaths(r.run), 0);
  EXPECT_EQ(SgPathCount(r.run->path_sets[0]), 0);
  // Path counts saturate: a single-path test answers "more than one" without counting 2^40.
  EXPECT_EQ(SgCountPaths(line, 0, 400, 0, 2), 2);
  EXPECT_EQ(SgCountPaths(line, 0, 400, 0, 1000000), 1000000);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0);
}

TEST(SgPaths, SinglePathCountsOnlyOwnAndSharedHypotheses) {
  TestRun r(100, 2);
  SgLine* line = r.Line();
  SgHypothesis* wide = Hyp(line, 0, 40);
  // Two halves added by expert 1 span the same columns.
  Hyp(line, 0, 19, 1);
  Gap(line, 19, 20, 1);
  Hyp(line, 20, 40, 1);
  EXPECT_EQ(SgIsUnsplit(wide, 0), 1);
  EXPECT_EQ(SgIsUnsplit(wide, 1), 0);
  EXPECT_EQ(SgNeedsSplit(wide, 0), 1);
  EXPECT_EQ(SgNeedsSplit(wide, 1), 0);  // another path of the same expert spans it
  // Narrower than tall: never split.
  TestRun narrow(100, 1);
  SgLine* l2 = narrow.Line(0, 29);
  SgHypothesis* h = Hyp(l2, 10, 29);  // 20 columns, 30 rows
  EXPECT_EQ(SgIsUnsplit(h, 0), 1);
  EXPECT_EQ(SgNeedsSplit(h, 0), 0);
}

// Readings of one piece for expert 0, as the recognizer leaves them.
struct Outputs {
  RcCharacterOutput o[4];
  RcReadResult* holder;
};
void SetOutputs(SgHypothesis* h, int32_t piece, std::vector<RcCharacterOutput> outs) {
  SgPiece* p = SgGetPiece(h, piece);
  const int32_t experts = h->line->run->expert_count;
  if (!p->results) {
    ASSERT_EQ(DuArrayCreateSized(experts, &p->results), 0);
    for (int32_t i = 0; i < experts; ++i) DuArrayItems(p->results)[i] = 0;
  }
  auto* holder = static_cast<RcReadResult*>(std::calloc(1, sizeof(RcReadResult)));
  holder->outputs = static_cast<RcCharacterOutput*>(std::calloc(4, sizeof(RcCharacterOutput)));
  for (size_t i = 0; i < outs.size(); ++i) {
    holder->outputs[i] = outs[i];
    holder->outputs[i].template_image = kImInvalidArray;
    holder->outputs[i].holder = holder;
  }
  holder->output_count = static_cast<int32_t>(outs.size());
  DuArrayItems(p->results)[0] = reinterpret_cast<DuValue>(holder);
}

RcCharacterOutput Out(char symbol, int32_t score, int32_t inside, int32_t outside) {
  RcCharacterOutput o{};
  o.symbol = symbol;
  o.score = score;
  o.box_left = o.box_top = o.box_right = o.box_bottom = -1;
  o.column_coverage = 950;
  o.inside_difference = inside;
  o.outside_difference = outside;
  return o;
}

TEST(SgOptions, CloseTemplateBoostsItsSymbol) {
  Context c;
  TestRun r(100, 1);
  SgHypothesis* h = Hyp(r.Line(), 10, 30);
  SetOutputs(h, 0, {Out('R', 950, 10, 10), Out('A', 900, 2, 1)});
  ASSERT_EQ(SgCombineOptions(&c.c, h, 0), 0);
  const SgModelResult* res = SgResultOf(h, 0);
  ASSERT_EQ(SgCandidateCount(res), 2);
  EXPECT_EQ(SgGetCandidate(res, 0)->symbol, 'A');
  EXPECT_EQ(SgGetCandidate(res, 0)->score, 997);
  EXPECT_EQ(SgGetCandidate(res, 1)->symbol, 'R');
  EXPECT_EQ(SgGetCandidate(res, 1)->score, 950);
  EXPECT_EQ(h->best_mark, 1000);
  EXPECT_EQ(h->line->well_read[20], 1);
  EXPECT_EQ(h->line->well_read[31], 0);
}

TEST(SgOptions, OnlySpecialReadingsGiveTheLowestUnreadableMark) {
  Context c;
  TestRun r(100, 1);
  SgHypothesis* h = Hyp(r.Line(), 10, 30);
  SetOutputs(h, 0, {Out('#', 300, 100, 100), Out('-', 100, 100, 100), Out('#', 200, 100, 100)});
  ASSERT_EQ(SgCombineOptions(&c.c, h, 0), 0);
  const SgModelResult* res = SgResultOf(h, 0);
  ASSERT_EQ(SgCandidateCount(res), 1);
  EXPECT_EQ(SgGetCandidate(res, 0)->symbol, '#');
  EXPECT_EQ(SgGetCandidate(res, 0)->score, 200);
  EXPECT_EQ(SgGetCandidate(res, 0)->column_coverage, -1);
  EXPECT_EQ(SgGetCandidate(res, 0)->left, 1000);
  EXPECT_EQ(SgGetCandidate(res, 0)->right, 3000);
}

TEST(SgOptions, InkBlobBesideTheTemplateLowersTheScore) {
  // A 20 x 20 template whose background holds, inside its 2-pixel border, a blob of
  // segmentation ink of 60 pixels: penalty 10.
  ImageArray t = Ink(20, 20, 255);
  ImageArray seg = Ink(40, 40, 255);
  for (int32_t y = 5; y < 11; ++y)
    for (int32_t x = 5; x < 15; ++x) seg.grey8[10 + y][10 + x] = 0;  // 6 x 10 = 60 pixels
  EXPECT_EQ(SgBlobPenaltyScore(t, seg, 10, 10, 900), 810);
  // 50 pixels or fewer cost nothing; the penalty stops at 40.
  seg.grey8[15][19] = 255;
  for (int32_t y = 5; y < 11; ++y) seg.grey8[10 + y][24] = 255;
  EXPECT_EQ(SgBlobPenaltyScore(t, seg, 10, 10, 900), 900 * 97 / 100);  // 60 - 1 - 6 = 53 pixels
  ImageArray small = Ink(40, 40, 255);
  for (int32_t y = 5; y < 10; ++y)
    for (int32_t x = 5; x < 15; ++x) small.grey8[10 + y][10 + x] = 0;
  EXPECT_EQ(SgBlobPenaltyScore(t, small, 10, 10, 900), 900);
  ImageArray big = Ink(40, 40, 0);
  EXPECT_EQ(SgBlobPenaltyScore(t, big, 10, 10, 1000), 600);
  for (ImageArray* a : {&t, &seg, &small, &big}) ImFreeArray(a);
}

TEST(SgOptions, DifferencesCountMismatchesInsideAndOutsideTheTemplate) {
  ImageArray piece = Ink(10, 10, 255);
  for (int32_t y = 0; y < 10; ++y) piece.grey8[y][2] = 0;  // a stroke the template misses
  RcCharacterOutput o{};
  o.template_image = Ink(10, 5, 255);
  o.template_image.grey8[0][4] = 0;  // template ink over image background
  o.box_top = 0;
  o.box_left = 150;  // column 1.5 rounds to 2
  SgOutputDifferences(piece, &o);
  // 50 overlapping pixels: 10 stroke pixels and 1 template pixel differ inside.
  EXPECT_EQ(o.inside_difference, 100 * 11 / 50);
  EXPECT_EQ(o.outside_difference, 0);
  o.box_left = 700;  // columns 7..11: two template columns hang out, its ink pixel at 11 counts outside
  SgOutputDifferences(piece, &o);
  EXPECT_EQ(o.inside_difference, 0);
  EXPECT_EQ(o.outside_difference, 100 * 11 / 30);
  RcCharacterOutput none{};
  none.template_image = kImInvalidArray;
  SgOutputDifferences(piece, &none);
  EXPECT_EQ(none.inside_difference, 100);
  EXPECT_EQ(none.outside_difference, 100);
  ImFreeArray(&o.template_image);
  ImFreeArray(&piece);
}

// The same graph steps over identical graphs on eight threads and on one give the same readings.
std::string StepsSignature() {
  TestRun r(400, 2);
  SgLine* line = Chain(r, 6, 3);
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    SgHypothesis* h = SgEdgeAt(line, i);
    if (h->empty) continue;
    SgCandidate* c = SgReadingOf(h, 0);
    c->score = 980 + (i % 7);
    c->column_coverage = 940 + (i % 3) * 20;
  }
  EXPECT_EQ(SgRejectOverlapped(r.run), 0);
  EXPECT_EQ(SgRejectInnerPieces(r.run), 0);
  EXPECT_EQ(SgRejectCoveredWide(r.run), 0);
  EXPECT_EQ(SgEnumeratePaths(r.run), 0);
  std::string s;
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t p = 0; p < SgPathCount(r.run->path_sets[k]); ++p) {
      const SgPath* path = SgGetPath(r.run->path_sets[k], p);
      for (int32_t j = 0; j < path->hypotheses->count; ++j) {
        auto* h = reinterpret_cast<SgHypothesis*>(DuArrayItems(path->hypotheses)[j]);
        s += h->empty ? '_' : Symbol(h, k);
      }
      s += '|';
    }
  return s;
}

TEST(SgSteps, SameReadingsOnEveryThreadAndRun) {
  const std::string one = StepsSignature();
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(StepsSignature(), one);
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&results, i] { results[i] = StepsSignature(); });
  for (auto& t : threads) t.join();
  for (const auto& s : results) EXPECT_EQ(s, one);
}

}  // namespace

namespace {

using namespace sg_test;

TEST(SgOptions, StrokeContrastKeepsASharpTemplateAndRejectsOneOnFlatGrey) {
  ImageArray grey = Ink(40, 40, 200);
  ImageArray piece = Ink(20, 20, 255);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 5; x < 15; ++x) {
      piece.grey8[y][x] = 0;
      grey.grey8[10 + y][10 + x] = 30;
    }
  RcCharacterOutput o{};
  o.symbol = 'H';
  o.score = 900;
  o.template_image = ImCopyArray(piece);
  o.inside_difference = 7;
  o.outside_difference = 4;
  EXPECT_EQ(SgStrokeContrastCheck(grey, piece, 10, 10, 75, 1, &o), 0);
  EXPECT_EQ(o.inside_difference, 0);  // accuracy 100: at most 100 - 100
  EXPECT_EQ(o.outside_difference, 0);
  EXPECT_EQ(o.symbol, 'H');
  ImageArray flat = Ink(40, 40, 200);
  EXPECT_EQ(SgStrokeContrastCheck(flat, piece, 10, 10, 75, 1, &o), 1);
  EXPECT_EQ(o.symbol, '#');
  EXPECT_EQ(o.score, 0);
  for (ImageArray* a : {&grey, &piece, &flat, &o.template_image}) ImFreeArray(a);
}

TEST(SgOptions, OWithABreakInItsRightStrokeIsDoubtful) {
  // A 44 x 20 ring (the check needs at least 6 rows between 15 % and 30 % of the height); the
  // grey image dark under all of it, or bright under rows 18..24 of its right stroke.
  ImageArray ring = Ink(44, 20, 255);
  for (int32_t y = 0; y < 44; ++y)
    for (int32_t x = 1; x < 19; ++x)
      if (y < 6 || y >= 38 || x < 5 || x >= 15) ring.grey8[y][x] = 0;
  ImageArray grey = Ink(70, 50, 200);
  for (int32_t y = 0; y < 44; ++y)
    for (int32_t x = 0; x < 20; ++x)
      if (ring.grey8[y][x] == 0) grey.grey8[10 + y][10 + x] = 30;
  EXPECT_EQ(SgDoubtfulO(grey, ring, 10, 10), 0);
  for (int32_t y = 18; y <= 24; ++y)
    for (int32_t x = 15; x < 19; ++x) grey.grey8[10 + y][10 + x] = 220;
  EXPECT_EQ(SgDoubtfulO(grey, ring, 10, 10), 1);
  // A ring of 30 rows is too short for the check.
  ImageArray small = Ink(30, 20, 255);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 15; x < 19; ++x) small.grey8[y][x] = 0;
  EXPECT_EQ(SgDoubtfulO(grey, small, 10, 10), 0);
  ImFreeArray(&ring);
  ImFreeArray(&small);
  ImFreeArray(&grey);
}

}  // namespace

namespace {

using namespace sg_test;

TEST(SgOptions, RoundShapesOfTheSixSymbolFontAreDecidedByPieceVotes) {
  Context c;
  TestRun r(100, 1);
  SgLine* line = r.Line();
  SgHypothesis* h = Hyp(line, 10, 30);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(SgAddPiece(h, Ink(30, 21), 0, 10, 90, 50), 0);
  const int32_t font = RcGetFontIndex("USA_FL:NORMAL");
  ASSERT_GE(font, 0);
  auto out = [&](char s, int32_t score) {
    RcCharacterOutput o = Out(s, score, 10, 10);
    o.font_index = font;
    return o;
  };
  // Piece 0 votes '8', pieces 1 and 2 vote 'B': 'B' wins although '8' scores highest.
  SetOutputs(h, 0, {out('8', 900), out('B', 898)});
  SetOutputs(h, 1, {out('8', 850), out('B', 870)});
  SetOutputs(h, 2, {out('8', 800), out('B', 820)});
  ASSERT_EQ(SgCombineOptions(&c.c, h, 0), 0);
  const SgModelResult* res = SgResultOf(h, 0);
  ASSERT_EQ(SgCandidateCount(res), 2);
  EXPECT_EQ(SgGetCandidate(res, 0)->symbol, 'B');
  EXPECT_EQ(SgGetCandidate(res, 0)->score, 900);
  EXPECT_EQ(SgGetCandidate(res, 1)->symbol, '8');
  EXPECT_EQ(SgGetCandidate(res, 1)->score, 449);  // halved
}

}  // namespace

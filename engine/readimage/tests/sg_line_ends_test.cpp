// A border bar or screw that the lattice put first or last on a line is in every path unless
// the graph holds a gap around it; characters, and strokes within the line, get none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "readimage/sg_graph.h"
#include "readimage/sg_line_ends.h"

namespace {

constexpr int32_t kTop = 10, kBottom = 39, kWidth = 200;

struct Stroke {
  int32_t start, end, top, bottom;
};

// A line of three characters (columns 20..37, 45..62, 70..87, within the line's rows) with
// gaps between them, plus the given strokes; each stroke joined to its neighbours by gaps.
struct Line {
  SgExpertRun* run = nullptr;
  SgLine* line = nullptr;
  explicit Line(const std::vector<Stroke>& extra) {
    EXPECT_EQ(SgCreateRun(kWidth, nullptr, 0, &run), 0);
    EXPECT_EQ(SgAppendLine(run, kTop, kBottom, &line), 0);
    std::vector<Stroke> all = {{20, 37, kTop, kBottom}, {45, 62, kTop, kBottom}, {70, 87, kTop, kBottom}};
    all.insert(all.end(), extra.begin(), extra.end());
    std::sort(all.begin(), all.end(), [](const Stroke& a, const Stroke& b) { return a.start < b.start; });
    SgHypothesis* h = nullptr;
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(SgAddHypothesis(line, all[i].start, all[i].end, all[i].top, all[i].bottom, 0, -1, &h), 0);
      if (i + 1 < all.size() && all[i].end < all[i + 1].start)
        EXPECT_EQ(SgAddHypothesis(line, all[i].end, all[i + 1].start, -1, -1, 1, -1, &h), 0);
    }
  }
  ~Line() { SgDestroyExpertRun(run); }
  int32_t Paths() const { return SgCountPaths(line, line->first_node, line->last_node, 0, 1000); }
};

TEST(SgLineEnds, InkPastBothEdgesOfTheLine) {
  // Line rows 10..39: a tenth of its 30 rows is 3.
  struct Case {
    int32_t top, bottom;
    bool past;
  } cases[] = {
      {0, 49, true}, {6, 43, true},     // well above and below
      {7, 43, false}, {6, 42, false},   // only three rows past one edge
      {0, 39, false}, {10, 49, false},  // past one edge only
      {10, 39, false},
  };
  for (const Case& c : cases) {
    Line l({{150, 155, c.top, c.bottom}});
    SgHypothesis* h = nullptr;
    ASSERT_EQ(SgAddHypothesis(l.line, 150, 155, c.top, c.bottom, 0, -1, &h), 0);
    EXPECT_EQ(SgPastBothLineEdges(h), c.past) << c.top << ".." << c.bottom;
  }
  // A gap edge has no ink.
  Line l({});
  SgHypothesis* gap = nullptr;
  ASSERT_EQ(SgAddHypothesis(l.line, 37, 45, -1, -1, 1, -1, &gap), 0);
  EXPECT_FALSE(SgPastBothLineEdges(gap));
}

TEST(SgLineEnds, AGapLeadsAroundANarrowStrokeAtAnEnd) {
  struct Case {
    const char* what;
    std::vector<Stroke> strokes;
    int32_t paths_before, paths_after;
    int32_t first, last;  // line ends, which stay where they were
  } cases[] = {
      {"border bar first", {{5, 10, 0, 49}}, 1, 2, 5, 87},
      {"border bar last", {{100, 105, 0, 49}}, 1, 2, 20, 105},
      {"bars at both ends", {{5, 10, 0, 49}, {100, 105, 0, 49}}, 1, 4, 5, 105},
      {"screw last, reaching past both edges a little", {{95, 103, 5, 44}}, 1, 2, 20, 103},
      // No character of the line: a stroke within it, or reaching out at one edge only.
      {"stroke within the line", {{100, 105, kTop, kBottom}}, 1, 1, 20, 105},
      {"descender", {{100, 105, kTop, 49}}, 1, 1, 20, 105},
      // Wide ink past both edges may be a character touching the frame: it stays.
      {"wide shape", {{100, 118, 0, 49}}, 1, 1, 20, 118},
      // A bar in the middle is read or split by the later steps, not skipped here.
      {"bar between characters", {{39, 43, 0, 49}}, 1, 1, 20, 87},
      // A bar touching the next character leaves no column for a gap of its own.
      {"bar touching the first character", {{14, 20, 0, 49}}, 1, 1, 14, 87},
  };
  for (const Case& c : cases) {
    Line l(c.strokes);
    EXPECT_EQ(l.Paths(), c.paths_before) << c.what;
    ASSERT_EQ(SgSkipEndStrokes(l.line), 0) << c.what;
    EXPECT_EQ(l.Paths(), c.paths_after) << c.what;
    EXPECT_EQ(l.line->first_node, c.first) << c.what;
    EXPECT_EQ(l.line->last_node, c.last) << c.what;
    // Done twice, the gaps are found again, not doubled.
    ASSERT_EQ(SgSkipEndStrokes(l.line), 0) << c.what;
    EXPECT_EQ(l.Paths(), c.paths_after) << c.what;
  }
}

TEST(SgLineEnds, InkFarPastBothEdgesOfTheLine) {
  // Line rows 10..39: a third of its 30 rows is 10.
  struct Case {
    int32_t top, bottom;
    bool far;
  } cases[] = {
      {0, 50, false},                 // ten rows above: a third exactly
      {10, 60, false}, {0, 39, false},  // past one edge only
      {5, 44, false},                 // a character touching the frame
  };
  for (const Case& c : cases) {
    Line l({});
    SgHypothesis* h = nullptr;
    ASSERT_EQ(SgAddHypothesis(l.line, 150, 170, c.top, c.bottom, 0, -1, &h), 0);
    EXPECT_EQ(SgFarPastBothLineEdges(h), c.far) << c.top << ".." << c.bottom;
  }
  // Line rows 20..39: a third of its 20 rows is 6.67.
  SgExpertRun* run = nullptr;
  SgLine* line = nullptr;
  ASSERT_EQ(SgCreateRun(kWidth, nullptr, 0, &run), 0);
  ASSERT_EQ(SgAppendLine(run, 20, 39, &line), 0);
  SgHypothesis *far = nullptr, *near = nullptr, *gap = nullptr;
  ASSERT_EQ(SgAddHypothesis(line, 10, 30, 13, 46, 0, -1, &far), 0);
  ASSERT_EQ(SgAddHypothesis(line, 40, 60, 14, 46, 0, -1, &near), 0);
  ASSERT_EQ(SgAddHypothesis(line, 30, 40, -1, -1, 1, -1, &gap), 0);
  EXPECT_TRUE(SgFarPastBothLineEdges(far));
  EXPECT_FALSE(SgFarPastBothLineEdges(near));
  EXPECT_FALSE(SgFarPastBothLineEdges(gap));
  SgDestroyExpertRun(run);
}

TEST(SgLineEnds, DarkFarPastTheLineAtAnEndBecomesAGap) {
  // Line rows 20..59 (a third is 13.3): three characters on it at 20..37, 45..62, 70..87.
  struct Case {
    const char* what;
    std::vector<Stroke> strokes;
    std::vector<bool> gaps;  // per stroke
  } cases[] = {
      {"dark beyond the last character", {{100, 140, 0, 79}}, {true}},
      {"dark before the first character", {{0, 15, 2, 78}}, {true}},
      {"two dark blobs beyond the last character", {{100, 130, 0, 79}, {131, 160, 5, 75}}, {true, true}},
      {"between characters: a part of the text", {{39, 43, 0, 79}}, {false}},
      {"ink on the line beyond it", {{100, 130, 0, 79}, {135, 150, 20, 59}}, {false, false}},
      {"a character touching the frame", {{100, 118, 10, 69}}, {false}},
      {"past one edge only", {{100, 118, 0, 59}}, {false}},
  };
  for (const Case& c : cases) {
    SgExpertRun* run = nullptr;
    SgLine* line = nullptr;
    ASSERT_EQ(SgCreateRun(kWidth, nullptr, 0, &run), 0);
    ASSERT_EQ(SgAppendLine(run, 20, 59, &line), 0);
    std::vector<Stroke> all = {{20, 37, 20, 59}, {45, 62, 20, 59}, {70, 87, 20, 59}};
    all.insert(all.end(), c.strokes.begin(), c.strokes.end());
    std::sort(all.begin(), all.end(), [](const Stroke& a, const Stroke& b) { return a.start < b.start; });
    std::vector<SgHypothesis*> made;
    for (size_t i = 0; i < all.size(); ++i) {
      SgHypothesis* h = nullptr;
      ASSERT_EQ(SgAddHypothesis(line, all[i].start, all[i].end, all[i].top, all[i].bottom, 0, -1, &h), 0);
      made.push_back(h);
      if (i + 1 < all.size() && all[i].end < all[i + 1].start) {
        ASSERT_EQ(SgAddHypothesis(line, all[i].end, all[i + 1].start, -1, -1, 1, -1, &h), 0);
      }
    }
    ASSERT_EQ(SgGapEndStrays(line), 0) << c.what;
    for (size_t i = 0, s = 0; i < all.size(); ++i) {
      const bool stroke = all[i].top != 20 || all[i].bottom != 59;
      const bool expected = stroke && c.gaps[s];
      EXPECT_EQ(made[i]->empty == 1, expected) << c.what << " at " << all[i].start;
      if (stroke) ++s;
    }
    // The line still runs from end to end.
    EXPECT_EQ(SgCountPaths(line, line->first_node, line->last_node, 0, 1000), 1) << c.what;
    SgDestroyExpertRun(run);
  }
}

TEST(SgLineEnds, TheGapSkipsOnlyTheStroke) {
  // The path around a first bar starts at the bar's first column and enters the first
  // character, so the reading keeps every character.
  Line l({{5, 10, 0, 49}});
  ASSERT_EQ(SgSkipEndStrokes(l.line), 0);
  GraphNode* first = SgNodeAt(l.line, 5);
  ASSERT_NE(first, nullptr);
  std::vector<std::string> ends;
  for (int32_t i = 0; i < first->outgoing->count; ++i) {
    auto* e = reinterpret_cast<GraphEdge*>(DuArrayItems(first->outgoing)[i]);
    const SgHypothesis* h = SgEdgeHypothesis(e);
    ends.push_back(std::to_string(h->end) + (h->empty ? " gap" : " stroke"));
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"10 stroke", "20 gap"}));
  // A line without nodes is left alone.
  SgExpertRun* run = nullptr;
  SgLine* bare = nullptr;
  ASSERT_EQ(SgCreateRun(kWidth, nullptr, 0, &run), 0);
  ASSERT_EQ(SgAppendLine(run, kTop, kBottom, &bare), 0);
  EXPECT_EQ(SgSkipEndStrokes(bare), 0);
  EXPECT_EQ(SgEdgeCount(bare), 0);
  SgDestroyExpertRun(run);
}

}  // namespace

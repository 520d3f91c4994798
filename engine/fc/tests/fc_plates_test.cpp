#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::Box;
using fctest::DrawPlate;
using fctest::FcRun;
using fctest::Plate;
using fctest::PlateSpec;

// Region column of a rectified column at the middle row of a line band.
int RegionColumn(const FcState* s, int column, int line) {
  int32_t x = column, y = (s->line_rows[line].top + s->line_rows[line].bottom) / 2;
  EXPECT_EQ(FcRectifiedToRegion(s, &x, &y), 0);
  return x;
}

// Distance of the best lattice node of the line to the glyph (largest of start and end error).
int BestNodeError(const FcState* s, int line, const Box& glyph) {
  const FcLattice* lattice = s->lattice;
  int best = 1 << 20;
  for (int i = 0; i < lattice->node_count; ++i) {
    const FcNode* node = lattice->nodes[i];
    if (node->row->line != line) continue;
    int a = RegionColumn(s, node->start, line), b = RegionColumn(s, node->end, line);
    best = std::min(best, std::max(std::abs(a - glyph.left), std::abs(b - glyph.right)));
  }
  return best;
}

void Dump(const FcRun& run, const Plate& plate) {
  const FcState* s = run.state;
  std::printf("progress %d contrast %d lines %d slant %d top %d bottom %d found %d %d\n", s->progress, s->contrast,
              s->line_count, s->slant, s->first_line_top, s->last_line_bottom, s->top_found, s->bottom_found);
  if (!s->lattice) return;
  for (int l = 0; l < s->line_row_count; ++l) {
    std::printf("line %d band %d..%d starts", l, s->line_rows[l].top, s->line_rows[l].bottom);
    for (int i = 0; i < s->line_rows[l].start_count; ++i)
      std::printf(" %d-%d", RegionColumn(s, s->line_rows[l].starts[i], l), RegionColumn(s, s->line_rows[l].ends[i], l));
    std::printf("\n");
  }
  for (const Box& b : plate.glyphs) std::printf(" [%d %d]", b.left, b.right);
  std::printf("\n");
}

TEST(FcPlates, Debug) {
  for (double shear : {0.0, 0.07, -0.07}) {
    PlateSpec spec;
    spec.shear = shear;
    Plate plate = DrawPlate(spec);
    FcRun run;
    run.request->min_char_height = 20;
    run.request->max_char_height = 40;
    int r = run.Find(plate.image);
    std::printf("shear %g code %d\n", shear, r);
    Dump(run, plate);
  }
}

}  // namespace

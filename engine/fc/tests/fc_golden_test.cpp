// Recorded results of whole runs: any change of a code, a lattice, the transform or an image
// of the state shows as a changed digest. The table was taken from the straightforward loops
// before the fast paths, so every fast path has to give the same results bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fc_digest.h"
#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::DrawPlate;
using fctest::FcRun;
using fctest::Plate;
using fctest::PlateLayout;

// One region and the settings it is run with. The image is a function rather than a stored array,
// so each call draws a fresh copy for its caller to free. The offsets default to zero and go to
// Find along with the image.
struct RunSetup {
  std::string name;
  std::function<ImageArray()> image;       // owned by the caller
  std::function<void(FcRun&)> configure;
  int32_t row_offset = 0, column_offset = 0;
};

// The array handle is taken out and the plate's own is reset to the invalid array before the plate
// goes out of scope, which leaves the caller as its one holder.
ImageArray Drawn(const PlateLayout& layout) {
  Plate plate = DrawPlate(layout);
  ImageArray a = plate.image;
  plate.image = kImInvalidArray;
  return a;
}

// The bounds are captured by value because the returned function runs long after this call has
// ended.
std::function<void(FcRun&)> Heights(int lo, int hi) {
  return [lo, hi](FcRun& run) {
    run.request->min_char_height = lo;
    run.request->max_char_height = hi;
  };
}

// The position in this list is the key into kGolden, so inserting, removing or moving a setup
// needs the same change in the table.
std::vector<RunSetup> RunSetups() {
  std::vector<RunSetup> s;
  s.push_back({"plate 20-40", [] { return Drawn(PlateLayout{}); }, Heights(20, 40)});
  s.push_back({"plate default request", [] { return Drawn(PlateLayout{}); }, [](FcRun&) {}});
  PlateLayout light;
  light.plate_grey = 40, light.ink_grey = 215, light.frame_grey = 215, light.surround_grey = 120;
  s.push_back({"light on dark", [light] { return Drawn(light); }, Heights(20, 40)});
  PlateLayout right;
  right.shear = 0.07;
  s.push_back({"leaning right", [right] { return Drawn(right); }, Heights(20, 40)});
  PlateLayout left;
  left.shear = -0.06, left.text = "3HX58TW", left.seed = 11;
  s.push_back({"leaning left", [left] { return Drawn(left); }, Heights(20, 40)});
  PlateLayout din;
  din.font = "OSP-DIN", din.text = "PB4071K", din.seed = 5, din.noise = 4;
  s.push_back({"second font", [din] { return Drawn(din); }, Heights(20, 40)});
  PlateLayout two;
  two.height = 110, two.text = "AB123", two.second_row = "CD456";
  s.push_back({"two rows", [two] { return Drawn(two); }, [](FcRun& run) {
                 run.request->min_char_height = 20, run.request->max_char_height = 40, run.request->rows = 2;
               }});
  // The trailing 1 and 3 are the row and column offsets; the other setups written out by hand
  // leave both at zero.
  s.push_back({"plate with colour pattern", [] { return Drawn(PlateLayout{}); },
               [](FcRun& run) {
                 Heights(20, 40)(run);
                 run.config->cfa_mask_used = 2;
               },
               1, 3});
  s.push_back({"plate without contrast estimation", [] { return Drawn(PlateLayout{}); },
               [](FcRun& run) {
                 Heights(20, 40)(run);
                 run.config->disable_contrast_estimation = 1;
               }});
  s.push_back({"plate with cleaning and small components", [] { return Drawn(PlateLayout{}); },
               [](FcRun& run) {
                 Heights(20, 40)(run);
                 run.config->enable_gle_cleaning = 1, run.config->remove_small_components = 1;
                 run.config->desired_line_height = 1, run.request->width_percentage = 80;
               }});
  // Hostile regions.
  auto noise = [](int h, int w, unsigned seed) {
    // The generator is seeded inside the function, so repeated calls give the same pixels and both
    // tests see the same region.
    return [h, w, seed] {
      std::mt19937 random(seed);
      return fctest::MakeImage(h, w, [&](int, int) { return static_cast<int>(random() % 256); });
    };
  };
  s.push_back({"noise", noise(64, 280, 1), [](FcRun&) {}});
  s.push_back({"large noise", noise(200, 600, 2), [](FcRun&) {}});
  s.push_back({"one row", noise(1, 280, 3), [](FcRun&) {}});
  s.push_back({"all white", [] { return fctest::MakeImage(64, 280, [](int, int) { return 255; }); }, [](FcRun&) {}});
  // Halving the coordinates makes blocks of 2 by 2 equal pixels: x 4 or 5 with y 2 or 3 all read
  // cell 1 * 280 + 2 = 282.
  s.push_back({"texture", [] {
                 std::mt19937 random(3);
                 std::vector<int> cells(64 * 280);
                 for (int& v : cells) v = random() % 2 ? 30 : 220;
                 return fctest::MakeImage(64, 280, [&](int x, int y) { return cells[(y / 2) * 280 + x / 2]; });
               },
               [](FcRun&) {}});
  s.push_back({"gradient ramp", [] { return fctest::MakeImage(64, 280, [](int x, int y) { return (x + 3 * y) % 256; }); },
               [](FcRun&) {}});
  // Drawn regions of random make.
  std::mt19937 random(77);
  // Draws from lo to hi, both included. A plain remainder of mt19937 gives the same numbers with
  // every standard library, which std::uniform_int_distribution does not promise.
  auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
  const char* texts[] = {"K7B4M29", "AB123", "X9", "PB4071K", "M0NT4N4S", "HH88"};
  // All 36 setups draw from one generator, so adding, removing or reordering a draw changes every
  // later setup and its digest. Some draws are made only in one branch of a condition, so the
  // count per setup varies.
  for (int i = 0; i < 36; ++i) {
    PlateLayout layout;
    layout.glyph_height = uniform(16, 40);
    layout.text = texts[uniform(0, 5)];
    layout.gap = uniform(2, 12);
    layout.margin_x = uniform(2, 30);
    layout.margin_y = uniform(2, 20);
    layout.height = layout.glyph_height + uniform(8, 50);
    // A short text can come out very narrow: "X9" with glyph height 16, gap 2 and a draw of -20
    // gives 2 * (10 + 2) - 20 = 4, which the minimum below raises to 8.
    layout.width = static_cast<int>(layout.text.size()) * (layout.glyph_height * 2 / 3 + layout.gap) + uniform(-20, 120);
    // Gives a shear from -0.1 to 0.1 in steps of 0.001; a draw of 170 becomes 0.07.
    layout.shear = (uniform(0, 200) - 100) / 1000.0;
    layout.frame = uniform(0, 3);
    layout.noise = uniform(0, 12);
    layout.plate_grey = uniform(150, 250);
    layout.ink_grey = uniform(0, 90);
    layout.surround_grey = uniform(0, 255);
    layout.seed = static_cast<unsigned>(100 + i);
    layout.font = uniform(0, 1) ? "OSP-DIN" : "DejaVuSansCondensed-Bold";
    // The height was worked out for one row, so a second row adds one more glyph height.
    if (uniform(0, 4) == 0) layout.second_row = "12AB", layout.height += layout.glyph_height;
    if (layout.width < 8) layout.width = 8;
    // The lower bound stays at least 2 below the glyph height and the upper at least 2 above it,
    // so the range always holds the drawn size.
    int lo = std::max(4, layout.glyph_height - uniform(2, 10)), hi = layout.glyph_height + uniform(2, 16);
    // The expected height may fall outside that range: glyph height 30 with a lower bound of 28
    // can still expect 25.
    int expected = uniform(0, 2) ? -1 : layout.glyph_height + uniform(-5, 5);
    int rows = layout.second_row.empty() ? 1 : 2;
    int width_percentage = uniform(0, 3) ? 100 : uniform(0, 150);
    int desired = uniform(0, 4) == 0, gle = uniform(0, 2) == 0, small = uniform(0, 3) == 0;
    int cfa = uniform(0, 5) == 0 ? uniform(1, 4) : -1;
    int contrast_off = uniform(0, 6) == 0;
    int ro = uniform(0, 3), co = uniform(0, 3);
    s.push_back({"random " + std::to_string(i), [layout] { return Drawn(layout); },
                 [=](FcRun& run) {
                   run.request->min_char_height = lo, run.request->max_char_height = hi;
                   run.request->expected_char_height = expected, run.request->rows = rows;
                   run.request->width_percentage = width_percentage;
                   run.config->desired_line_height = desired, run.config->enable_gle_cleaning = gle;
                   run.config->remove_small_components = small, run.config->cfa_mask_used = cfa;
                   run.config->disable_contrast_estimation = contrast_off;
                 },
                 ro, co});
  }
  return s;
}

struct Golden {
  int code;
  uint64_t digest;
};

// Code and digest of each setup, in the order above.
const Golden kGolden[] = {
#include "fc_golden_table.inc"
};

TEST(FcGolden, RunsKeepTheirRecordedResults) {
  std::vector<RunSetup> setups = RunSetups();
  // Stops the test before a table of another length could be read past its end or matched to the
  // wrong setups.
  ASSERT_EQ(setups.size(), sizeof(kGolden) / sizeof(kGolden[0]));
  int found = 0;
  std::string table;
  for (size_t i = 0; i < setups.size(); ++i) {
    SCOPED_TRACE(setups[i].name);
    ImageArray image = setups[i].image();
    // Builds a new FcRun per call and takes the digest while its state still exists. The setup is
    // applied after max_time, so a setup could override it, though none does.
    auto once = [&](int* code) {
      FcRun run;
      run.config->max_time = -1;
      setups[i].configure(run);
      *code = run.Find(image, setups[i].row_offset, setups[i].column_offset);
      return fctest::DigestRun(*code, run.state);
    };
    int code = 0, again = 0;
    uint64_t digest = once(&code);
    // A fresh run over the same region gives the same again (nothing read uninitialised).
    EXPECT_EQ(once(&again), digest);
    EXPECT_EQ(again, code);
    char line[96];
    // Each line has the form of a table row, with the setup's name as its comment. The buffer fits
    // the present names; a much longer one would lose its end and the line break.
    std::snprintf(line, sizeof line, "    {%d, 0x%016" PRIx64 "ull},  // %s\n", code, digest, setups[i].name.c_str());
    table += line;
    // These checks do not stop the loop, so one mismatch still leaves the rows of all setups
    // collected.
    EXPECT_EQ(code, kGolden[i].code);
    EXPECT_EQ(digest, kGolden[i].digest);
    found += code == 0;
    ImFreeArray(&image);
  }
  // Enough of the table reaches a lattice for the digests to cover every stage.
  EXPECT_GE(found, 20);
  // Printed only on failure: the full set of rows this run produced, in table order.
  if (HasFailure()) std::printf("%s", table.c_str());
}

// Runs on several threads at once, each in its own order, keep the recorded results: the
// buffers a thread keeps between runs carry nothing from one run into the next, and threads
// share none of them.
TEST(FcGolden, RunsOnSeveralThreadsKeepTheirRecordedResults) {
  std::vector<RunSetup> setups = RunSetups();
  ASSERT_EQ(setups.size(), sizeof(kGolden) / sizeof(kGolden[0]));
  std::vector<ImageArray> images;
  // Drawn once and shared by all threads, so the arrays are freed only after every thread has been
  // joined.
  for (const RunSetup& setup : setups) images.push_back(setup.image());
  constexpr int kThreads = 4;
  // Each thread appends only to its own list, and the outer vector is sized before any thread
  // starts, so no lock is needed.
  std::vector<std::vector<int>> mismatches(kThreads);
  std::vector<std::thread> threads;
  // The index k is copied because the loop changes it while threads run; everything else is held
  // by reference and has to outlive the joins.
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      std::vector<size_t> order(setups.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      // The fixed seeds 100 to 103 give each thread its own order. Results are compared by setup
      // index, so the order does not affect which row is expected.
      std::shuffle(order.begin(), order.end(), std::mt19937(100 + k));
      for (size_t i : order) {
        FcRun run;
        run.config->max_time = -1;
        setups[i].configure(run);
        int code = run.Find(images[i], setups[i].row_offset, setups[i].column_offset);
        // A differing code already counts as a mismatch and skips the digest. Threads only note
        // the index; the checks are made on the main thread.
        if (code != kGolden[i].code || fctest::DigestRun(code, run.state) != kGolden[i].digest)
          mismatches[k].push_back(static_cast<int>(i));
      }
    });
  // Joining comes before the lists are read and the images freed, since running threads still use
  // both.
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kThreads; ++k) EXPECT_TRUE(mismatches[k].empty()) << "thread " << k;
  for (ImageArray& image : images) ImFreeArray(&image);
}

}  // namespace

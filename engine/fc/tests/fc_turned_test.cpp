// Plates seen from the side of the lane: character heights that grow along the line, and the
// width percentage that undoes the narrowing of the view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fc_run.h"
#include "plate_fixture.h"

namespace {

using fctest::DrawPlate;
using fctest::FcRun;
using fctest::Plate;
using fctest::PlateLayout;

struct Component {
  int x, height, status;
};

std::vector<FcComponentInfo> Infos(const std::vector<Component>& components) {
  std::vector<FcComponentInfo> infos(components.size());
  for (size_t i = 0; i < components.size(); ++i) {
    infos[i].centre_x = components[i].x;
    infos[i].height = components[i].height;
    infos[i].width = components[i].height / 2;
    infos[i].status = components[i].status;
  }
  return infos;
}

TEST(FcTurned, HeightsAlongTheTrendAreTakenBack) {
  struct Case {
    const char* name;
    std::vector<Component> components;
    int dominant;
    std::vector<int> statuses;  // after
  };
  const Case cases[] = {
      // Heights growing from 42 to 54 along the line: the band of 10 % around 48 turns away
      // both ends, the trend of the middle ones takes them back.
      {"growing line",
       {{20, 42, -3}, {50, 44, 1}, {80, 46, 1}, {110, 48, 1}, {140, 50, 1}, {170, 52, 1}, {200, 54, -3}},
       48,
       {1, 1, 1, 1, 1, 1, 1}},
      // A level line: a component off its height stays off, wherever it stands.
      {"level line",
       {{20, 48, 1}, {50, 48, 1}, {80, 47, 1}, {110, 55, -3}, {140, 48, 1}, {170, 41, -3}, {200, 48, 1}},
       48,
       {1, 1, 1, -3, 1, -3, 1}},
      // Heights that grow by 2 % are a level line's too.
      {"weak trend",
       {{20, 48, 1}, {50, 48, 1}, {80, 49, 1}, {110, 49, 1}, {140, 49, 1}, {170, 53, -3}},
       48,
       {1, 1, 1, 1, 1, -3}},
      // Beyond two heights from the taken ones the trend is not trusted.
      {"far beside the line",
       {{20, 46, 1}, {50, 47, 1}, {80, 47, 1}, {110, 48, 1}, {140, 49, 1}, {400, 55, -3}},
       47,
       {1, 1, 1, 1, 1, -3}},
      // On the trend but 30 % over the dominant height: another size of print.
      {"too far off the dominant height",
       {{0, 40, 1}, {30, 43, 1}, {60, 46, 1}, {90, 49, 1}, {120, 52, 1}, {210, 61, -3}},
       46,
       {1, 1, 1, 1, 1, -3}},
      // Only components turned away for their height come back.
      {"other rejections stay",
       {{20, 42, -4}, {50, 44, 1}, {80, 46, 1}, {110, 48, 1}, {140, 50, 1}, {170, 52, 1}, {200, 54, -1}},
       48,
       {-4, 1, 1, 1, 1, 1, -1}},
      // Four taken components make no trend.
      {"four taken", {{20, 42, -3}, {50, 44, 1}, {80, 46, 1}, {110, 48, 1}, {140, 50, 1}, {170, 52, -3}}, 47,
       {-3, 1, 1, 1, 1, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FcComponentInfo> infos = Infos(c.components);
    int expected_added = 0;
    for (size_t i = 0; i < infos.size(); ++i) expected_added += infos[i].status != c.statuses[i];
    EXPECT_EQ(FcAcceptAlongHeightTrend(static_cast<int32_t>(infos.size()), infos.data(), c.dominant, kFcTurnedTrend),
              expected_added);
    for (size_t i = 0; i < infos.size(); ++i) EXPECT_EQ(infos[i].status, c.statuses[i]) << "component " << i;
  }
}

struct LineOf {
  std::vector<FcComponentInfo> members;
  FcLine line{};
  explicit LineOf(const std::vector<Component>& components) : members(Infos(components)) {
    line.active = 1;
    line.member_count = static_cast<int32_t>(members.size());
    line.members = members.data();
  }
};

TEST(FcTurned, GrowthFollowsTheMembersHeights) {
  struct Case {
    const char* name;
    std::vector<Component> members;
    int growth;
  };
  const Case cases[] = {
      {"40 to 46", {{10, 40, 1}, {30, 41, 1}, {50, 42, 1}, {70, 43, 1}, {90, 44, 1}, {110, 45, 1}, {130, 46, 1}}, 15},
      {"shrinking the same", {{10, 46, 1}, {30, 45, 1}, {50, 44, 1}, {70, 43, 1}, {90, 42, 1}, {110, 41, 1}, {130, 40, 1}}, 15},
      {"level", {{10, 44, 1}, {30, 44, 1}, {50, 44, 1}, {70, 44, 1}, {90, 44, 1}, {110, 44, 1}}, 0},
      // Heights up and down by a pixel or two follow no trend, whatever slope they fit.
      {"rounding", {{10, 44, 1}, {30, 46, 1}, {50, 43, 1}, {70, 45, 1}, {90, 44, 1}, {110, 46, 1}, {130, 44, 1}}, 0},
      {"five members", {{10, 40, 1}, {30, 42, 1}, {50, 44, 1}, {70, 46, 1}, {90, 48, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineOf l(c.members);
    EXPECT_EQ(FcLineGrowthPercent(l.line), c.growth);
  }
  LineOf inactive({{10, 40, 1}, {30, 41, 1}, {50, 42, 1}, {70, 43, 1}, {90, 44, 1}, {110, 45, 1}, {130, 46, 1}});
  inactive.line.active = 0;
  EXPECT_EQ(FcLineGrowthPercent(inactive.line), 0);
}

TEST(FcTurned, WideningGrowsWithTheGrowthUpToItsLimit) {
  const struct {
    int growth, percent;
  } cases[] = {{0, 100}, {4, 100}, {5, 109}, {6, 113}, {7, 120}, {30, 120}, {1000, 120}};
  for (const auto& c : cases) EXPECT_EQ(FcTurnedWidthPercent(c.growth), c.percent) << c.growth;
}

// The plate drawn with heights that grow from one end to the other, as a turned plate shows
// them (the rows scaled about the middle row, by 1 - growth / 2 at the left and 1 + growth / 2
// at the right).
Plate Keystone(const Plate& flat, double growth) {
  Plate out;
  const ImageArray& a = flat.image;
  out.image = ImCreateArray(a.height, a.width, 1);
  const double mid = (a.height - 1) / 2.0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const double scale = 1 + growth * (double(x) / (a.width - 1) - 0.5);
      const double sy = mid + (y - mid) / scale;
      const int iy = std::clamp(static_cast<int>(std::floor(sy)), 0, a.height - 2);
      const double f = std::clamp(sy - iy, 0.0, 1.0);
      out.image.grey8[y][x] = static_cast<uint8_t>(std::lround(a.grey8[iy][x] * (1 - f) + a.grey8[iy + 1][x] * f));
    }
  return out;
}

TEST(FcTurned, GrowingLineAsksForAWiderFrame) {
  PlateLayout layout;
  layout.height = 80;
  layout.glyph_height = 34;
  Plate flat = DrawPlate(layout);
  auto run_on = [](const ImageArray& image, int32_t width_percentage, int32_t* width, int32_t* turned) {
    FcRun run;
    run.request->min_char_height = 20;
    run.request->max_char_height = 50;
    run.request->width_percentage = width_percentage;
    const int rc = run.Find(image);
    *width = run.state->segmentation.width;
    *turned = FcTurnedWidthPercent(run.state);
    return rc;
  };
  int32_t flat_width = 0, flat_turned = 0;
  ASSERT_EQ(run_on(flat.image, 100, &flat_width, &flat_turned), 0);
  EXPECT_EQ(flat_turned, 100);
  Plate turned = Keystone(flat, 0.14);
  int32_t width = 0, percent = 0;
  ASSERT_EQ(run_on(turned.image, 100, &width, &percent), 0);
  // Seen turned, but as wide as the plate seen square on: nothing widens by itself.
  EXPECT_NEAR(width, flat_width, flat_width * 3 / 100);
  EXPECT_GT(percent, 100);
  EXPECT_LE(percent, 120);
  // The percentage it asks for gives the wider frame.
  int32_t widened = 0, again = 0;
  ASSERT_EQ(run_on(turned.image, percent, &widened, &again), 0);
  EXPECT_NEAR(widened, flat_width * percent / 100, flat_width * 3 / 100);
  // Before any run there are no lines: square on.
  FcRun idle;
  EXPECT_EQ(FcTurnedWidthPercent(idle.state), 100);
  EXPECT_EQ(FcTurnedWidthPercent(static_cast<const FcState*>(nullptr)), 100);
}

}  // namespace

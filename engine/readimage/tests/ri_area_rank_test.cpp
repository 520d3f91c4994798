// The order of areas read by a catch-all module, whose layouts take a sign's text as readily
// as a plate's: there the region's plate-likeness weighs in beside the reading's confidence.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "korvane.h"
#include "modload/cs.h"
#include "readimage/context.h"
#include "readimage/read_image.h"
#include "readimage/result_records.h"

namespace fs = std::filesystem;

namespace {

// The syntax fixture modules and the shipped X_XX in one module folder.
class FixturesAndCatchAll : public testing::Environment {
 public:
  void SetUp() override {
    char name[] = "/tmp/ri_area_rank_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    for (const auto& entry : fs::directory_iterator(KORVANE_SYNTAX_FIXTURE_DIR))
      if (entry.path().extension() == ".so") fs::create_symlink(entry.path(), folder_ / entry.path().filename());
    fs::create_symlink(fs::path(KORVANE_MODULE_LIB_DIR) / "korvane_cm_X_XX.so", folder_ / "korvane_cm_X_XX.so");
    CsSetModuleFolder((folder_.string() + "/").c_str());
    ASSERT_EQ(KorvaneInitLibrary("in-process", "test", "engine"), KORVANE_RETURN_OK);
  }
  void TearDown() override {
    KorvaneFinitLibrary();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

 private:
  fs::path folder_;
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new FixturesAndCatchAll);

int32_t Country(const char* code) {
  int32_t index = -1;
  CsCountryIndex(code, &index);
  return index;
}

// An area of one reading, its characters' box width x height at (left, top).
RecognitionArea Area(const char* text, int32_t confidence, int32_t country, int32_t segment_confidence,
                     int32_t left, int32_t top, int32_t width = 100, int32_t height = 30) {
  RecognitionArea a{};
  a.confidence = 1000;
  a.segment_confidence = segment_confidence;
  a.reading_count = 1;
  a.readings = static_cast<PlateReading*>(std::calloc(1, sizeof(PlateReading)));
  PlateReading& r = a.readings[0];
  r.text = strdup(text);
  r.symbols = strdup(text);
  r.confidence = confidence;
  r.country = country;
  r.location = ImageComponent{0, width, height, left, top, left + width - 1, top + height - 1, nullptr};
  return a;
}

struct Areas {
  std::vector<RecognitionArea> a;
  ~Areas() {
    for (auto& x : a) RiFreeAreaReadings(&x);
  }
};

struct Context {
  RecognitionContext* c = nullptr;
  Context() { RiCreateContext(&c); }
  ~Context() { RiDestroyContext(c); }
};

TEST(RiAreaRank, ACatchAllReadingOnAPlateLikeRegionBeatsASurerOneOnAWeakRegion) {
  // The first area is a sign's text read first and more surely; the second the plate.
  const struct {
    const char* what;
    int32_t sign_confidence, sign_segment, plate_confidence, plate_segment;
    bool plate_first;
  } cases[] = {
      {"sign on a weak region", 693, 167, 600, 500, true},
      {"sign on a middling region", 642, 275, 616, 500, true},
      {"products equal: the earlier stays first", 600, 500, 500, 600, false},
      {"plate one point ahead", 600, 500, 501, 600, true},
      {"sign on the more plate-like region", 690, 500, 688, 470, false},
      {"the sign's region unknown: confidences decide", 693, 0, 600, 500, false},
      {"the plate's region unknown: confidences decide", 600, 500, 693, 0, true},
  };
  const int32_t xx = Country("X_XX");
  ASSERT_GE(xx, 0);
  for (const auto& k : cases) {
    Context c;
    Areas areas;
    areas.a.push_back(Area("D71EG9AY", k.sign_confidence, xx, k.sign_segment, 100, 20));
    areas.a.push_back(Area("BHF0837", k.plate_confidence, xx, k.plate_segment, 800, 600));
    EXPECT_EQ(RiAreaIsBetter(c.c, &areas.a[1], &areas.a[0]) == 1, k.plate_first) << k.what;
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c.c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, k.plate_first ? "BHF0837" : "D71EG9AY") << k.what;
    EXPECT_EQ(plates, 2) << k.what;
  }
}

TEST(RiAreaRank, AModuleOfItsOwnLayoutsRanksByTheReadingAlone) {
  // A country's layouts vouch for the text: the segmentation's view of the region does not
  // outweigh a surer reading. A catch-all reading with no characters laid out like a
  // registration yields to the country's reading however sure it is.
  const int32_t d = Country("D"), xx = Country("X_XX");
  ASSERT_GE(d, 0);
  ASSERT_GE(xx, 0);
  const struct {
    const char* what;
    int32_t sign_country, plate_country;
    bool sign_first;
  } cases[] = {
      {"both of the country", d, d, true},
      {"a catch-all sign not laid out, the country's plate", xx, d, false},
      {"the country's sign, a catch-all plate", d, xx, true},
  };
  for (const auto& k : cases) {
    Context c;
    Areas areas;
    areas.a.push_back(Area("AB1234", 693, k.sign_country, 167, 100, 20));
    areas.a.push_back(Area("CD5678", 600, k.plate_country, 500, 800, 600));
    EXPECT_EQ(RiAreaIsBetter(c.c, &areas.a[1], &areas.a[0]), k.sign_first ? 0 : 1) << k.what;
    EXPECT_EQ(RiAreaIsBetter(c.c, &areas.a[0], &areas.a[1]), k.sign_first ? 1 : 0) << k.what;
  }
}

TEST(RiAreaRank, ACatchAllReadingOfManySmallCharactersYieldsToAMuchTallerOne) {
  // A sticker of eight small letters read first and more surely on an equally plate-like
  // region, the plate's seven characters beside it more than twice as tall. A catch-all
  // module takes any number of characters, so the sticker's count says nothing there; a
  // country's layouts count, and its plate needs three times the height to outnumber it.
  const int32_t d = Country("D"), xx = Country("X_XX");
  ASSERT_GE(d, 0);
  ASSERT_GE(xx, 0);
  const struct {
    const char* what;
    int32_t country, plate_height, plate_width;
    const char* plate;
    bool plate_first;
  } cases[] = {
      {"catch-all, 2.3 times as tall", xx, 30, 138, "OM609HJ", true},
      {"catch-all, twice as tall", xx, 26, 138, "OM609HJ", true},
      {"catch-all, under twice as tall", xx, 25, 138, "OM609HJ", false},
      {"catch-all, narrower than the sticker", xx, 30, 70, "OM609HJ", false},
      {"catch-all, four characters", xx, 30, 138, "OM60", false},
      {"country, 2.3 times as tall", d, 30, 138, "OM609HJ", false},
      {"country, three times as tall", d, 39, 138, "OM609HJ", true},
  };
  for (const auto& k : cases) {
    Context c;
    Areas areas;
    areas.a.push_back(Area("PEFIHICL", 990, k.country, 500, 162, 397, 72, 13));
    areas.a.push_back(Area(k.plate, 986, k.country, 500, 187, 283, k.plate_width, k.plate_height));
    int32_t plates = 0, recognized = 0;
    RiRankAreas(areas.a.data(), 2, c.c, &plates, &recognized);
    EXPECT_STREQ(areas.a[0].readings[0].text, k.plate_first ? k.plate : "PEFIHICL") << k.what;
  }
}

}  // namespace

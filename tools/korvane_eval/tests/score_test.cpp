// Scoring of engine readings, without the engine.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "eval_run.h"

namespace korvane::eval {
namespace {

// Scores hand-made readings and areas with ScoreImage, then adds up the results with Summarise and
// prints them with FormatTable. Image builds a result and scores it at once, so its cases are
// finished before any check runs. Areas have to be set before scoring, so the test about
// candidates fills its result by hand and scores it again after each change. Boxes are small round
// numbers so that overlaps can be worked out in the head.
PlateReading Plate(const char* text, Box box) {
  PlateReading p;
  p.text = text;
  p.box = box;
  return p;
}

// The order of plates matters: the first is the top reading. The truth box is the same for every
// case, so a box counts as on or off the plate by its distance from the 10 by 10 square at the
// origin.
ImageResult Image(const char* truth, std::vector<PlateReading> plates, double ms = 10.0) {
  ImageResult r;
  r.truth = NormalisePlate(truth);
  r.truth_box = Box{0, 0, 10, 10};
  r.plates = std::move(plates);
  r.ms = ms;
  ScoreImage(&r);
  return r;
}

TEST(EvalScore, ReadingsAreScoredByTheTopPlateAndFoundByAnyPlate) {
  const Box on{0, 0, 10, 10}, off{50, 50, 10, 10};
  const Box exactly_04{0, 0, 10, 4};      // IoU 0.4: not above the threshold
  const Box just_above{0, 0, 10, 5};      // IoU 0.5
  const Box inner{2, 2, 3, 3};             // centre inside the plate, IoU 0.09
  struct Case {
    const char* name;
    ImageResult r;
    const char* reading;
    // These are independent of each other: a text can be exact while its box overlaps too little
    // to be found, and an empty text can sit on a found plate.
    bool exact, exact_o_zero, found;
    // One minus the edits needed divided by the length of the truth, not below 0. IABC1034 has one
    // character too many for ABC1034, so it scores 1 - 1/7, and XYZ9999 shares nothing with
    // ABC1234 and scores 0.
    double accuracy;
    Outcome outcome;
  } cases[] = {
      {"exact", Image("AYO9034", {Plate("ayo-9034", on)}), "AYO9034", true, true, true, 1.0, Outcome::kExact},
      {"O read as 0", Image("AYO9034", {Plate("AY09034", on)}), "AY09034", false, true, true, 1.0 - 1.0 / 7,
       Outcome::kOZeroOnly},
      {"0 read as O", Image("ABC1034", {Plate("ABC1O34", off)}), "ABC1O34", false, true, false, 1.0 - 1.0 / 7,
       Outcome::kOZeroOnly},
      {"other look-alike", Image("ABC1034", {Plate("ABC1Q34", on)}), "ABC1Q34", false, false, true, 1.0 - 1.0 / 7,
       Outcome::kWrongCharacters},
      {"extra character", Image("ABC1034", {Plate("IABC1034", on)}), "IABC1034", false, false, true, 1.0 - 1.0 / 7,
       Outcome::kWrongLength},
      {"no plates", Image("ABC1234", {}), "", false, false, false, 0.0, Outcome::kNoReadNotCandidate},
      {"empty top text", Image("ABC1234", {Plate("", on)}), "", false, false, true, 0.0,
       Outcome::kNoReadAmongCandidates},
      // The second plate is the true one: found, but the top reading decides the text.
      {"right plate second", Image("ABC1234", {Plate("XYZ9999", off), Plate("ABC1234", on)}), "XYZ9999", false,
       false, true, 0.0, Outcome::kPlateNotFirst},
      {"small text inside the plate", Image("ABC1234", {Plate("SALVADOR", inner)}), "SALVADOR", false, false, false,
       0.0, Outcome::kInsidePlateBox},
      {"elsewhere", Image("ABC1234", {Plate("ABC9999", off)}), "ABC9999", false, false, false, 1.0 - 4.0 / 7,
       Outcome::kElsewhere},
      {"IoU exactly 0.4", Image("ABC1234", {Plate("ABC1234", exactly_04)}), "ABC1234", true, true, false, 1.0,
       Outcome::kExact},
      {"IoU 0.5", Image("ABC1234", {Plate("ABC1234", just_above)}), "ABC1234", true, true, true, 1.0,
       Outcome::kExact},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.reading, c.reading) << c.name;
    EXPECT_EQ(c.r.exact, c.exact) << c.name;
    EXPECT_EQ(c.r.exact_o_zero, c.exact_o_zero) << c.name;
    EXPECT_EQ(c.r.found, c.found) << c.name;
    EXPECT_NEAR(c.r.char_accuracy, c.accuracy, 1e-12) << c.name;
    EXPECT_EQ(c.r.outcome, c.outcome) << c.name << ": " << OutcomeKey(c.r.outcome);
  }
}

TEST(EvalScore, APlateAmongTheAreasIsACandidateEvenWhenNoReadingIsOnIt) {
  const Box on{0, 0, 10, 10}, off{50, 50, 10, 10};
  ImageResult read = Image("ABC1234", {Plate("ABC1234", on)});
  EXPECT_TRUE(read.candidate);  // a found plate is always a candidate

  ImageResult r;
  r.truth = "ABC1234";
  r.truth_box = on;
  r.plates = {Plate("XYZ", off)};
  // The two zeros at the end of each area are placeholders for the overlap values that ScoreImage
  // fills in.
  r.areas = {Area{off, 900, 0.0, 0.0}, Area{Box{1, 0, 10, 10}, 300, 0.0, 0.0}};
  ScoreImage(&r);
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.candidate);
  // Shifted by one column, the boxes share 9 * 10 = 90 of 100 + 100 - 90 = 110.
  EXPECT_NEAR(r.areas[1].iou, 90.0 / 110.0, 1e-12);
  EXPECT_EQ(r.areas[0].iou, 0.0);

  // Searched with a margin: most of the plate inside an area a few times its size.
  r.areas = {Area{Box{-5, -5, 25, 15}, 900, 0.0, 0.0}};
  ScoreImage(&r);
  EXPECT_LT(r.areas[0].iou, kFoundIoU);
  EXPECT_NEAR(r.areas[0].cover, 1.0, 1e-12);
  EXPECT_TRUE(r.candidate);
  // An area as large as the picture holds the plate only by chance.
  r.areas = {Area{Box{-100, -100, 300, 300}, 900, 0.0, 0.0}};
  ScoreImage(&r);
  EXPECT_FALSE(r.candidate);
  // Half the plate or less is not enough.
  r.areas = {Area{Box{5, 0, 10, 10}, 900, 0.0, 0.0}};
  ScoreImage(&r);
  EXPECT_FALSE(r.candidate);

  r.areas = {Area{off, 900, 0.0, 0.0}};
  ScoreImage(&r);
  EXPECT_FALSE(r.candidate);
  // Only read counts here, since the last scoring left r neither found nor a candidate.
  const Summary s = Summarise({read, r}, 0, 0);
  EXPECT_EQ(s.found, 1);
  EXPECT_EQ(s.candidates, 1);
}

TEST(EvalScore, SummaryCountsAndTimesLeaveEngineFailuresOutOfTheTiming) {
  const Box on{0, 0, 10, 10};
  std::vector<ImageResult> images = {
      Image("AAA1111", {Plate("AAA1111", on)}, 10.0),
      Image("BBB2222", {Plate("BBB2222", on)}, 30.0),
      Image("CCC3333", {Plate("CCC3O33", on)}, 20.0),
      Image("DDD4444", {}, 40.0),
  };
  ImageResult failed = Image("EEE5555", {}, 0.001);
  // The error is set after scoring. The image still counts as one without a reading, but Summarise
  // must keep its 0.001 ms out of the times.
  failed.error = "recognition failed";
  images.push_back(failed);

  const Summary s = Summarise(images, 2, 3);
  EXPECT_EQ(s.images, 5);
  EXPECT_EQ(s.exact, 2);
  EXPECT_EQ(s.exact_o_zero, 2);  // CCC3O33 differs from CCC3333 in a 3, not an O
  EXPECT_EQ(s.found, 3);
  EXPECT_EQ(s.no_reads, 2);
  EXPECT_EQ(s.engine_errors, 1);
  EXPECT_EQ(s.bad_files, 2);
  EXPECT_EQ(s.images_without_annotation, 3);
  // The two images without a reading add 0 to the sum but still count in the divisor of 5.
  EXPECT_NEAR(s.char_accuracy, (1.0 + 1.0 + 6.0 / 7) / 5, 1e-12);
  EXPECT_NEAR(s.median_ms, 25.0, 1e-9);  // of 10, 20, 30, 40: the failure's time is not a recognition
  // Interpolated between sorted times: 0.9 * 3 = 2.7 steps from the first gives 30 + 0.7 * 10 =
  // 37.
  EXPECT_NEAR(s.p90_ms, 37.0, 1e-9);

  EXPECT_EQ(s.outcomes[static_cast<int>(Outcome::kExact)], 2);
  EXPECT_EQ(s.outcomes[static_cast<int>(Outcome::kWrongCharacters)], 1);
  EXPECT_EQ(s.outcomes[static_cast<int>(Outcome::kNoReadNotCandidate)], 2);
  const std::string table = FormatTable(s);
  EXPECT_NE(table.find("  read exactly                             2\n"), std::string::npos) << table;
  EXPECT_NE(table.find("  no reading, plate not among candidates   2\n"), std::string::npos) << table;

  // An empty run must give zeros, not a division by the number of images.
  const Summary none = Summarise({}, 0, 0);
  EXPECT_EQ(none.images, 0);
  EXPECT_EQ(none.char_accuracy, 0.0);
  EXPECT_NE(FormatTable(none).find("no-read rate                 0.0%  (0)"), std::string::npos) << FormatTable(none);
}

TEST(EvalScore, EveryOutcomeHasItsOwnKeyAndLabel) {
  std::set<std::string> keys, labels;
  // kCount comes after the last real outcome, so a new outcome placed before it is tested here
  // without a change.
  for (int i = 0; i < static_cast<int>(Outcome::kCount); ++i) {
    const std::string key = OutcomeKey(static_cast<Outcome>(i)), label = OutcomeLabel(static_cast<Outcome>(i));
    EXPECT_FALSE(key.empty()) << i;
    EXPECT_FALSE(label.empty()) << i;
    // insert reports false for a text already in the set, which exposes two outcomes sharing a
    // key.
    EXPECT_TRUE(keys.insert(key).second) << key;
    EXPECT_TRUE(labels.insert(label).second) << label;
  }
  EXPECT_STREQ(OutcomeKey(Outcome::kCount), "");
}

}  // namespace
}  // namespace korvane::eval

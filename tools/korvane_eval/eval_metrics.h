// Scores of a plate reading against the annotated truth.
#ifndef KORVANE_EVAL_METRICS_H
#define KORVANE_EVAL_METRICS_H

#include <string>
#include <string_view>
#include <vector>

namespace korvane::eval {

// A box in pixels: top-left corner and size, as annotations give it.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// Letters and digits only, upper case: spaces, dashes and dots of a reading do not count.
std::string NormalisePlate(std::string_view text);
// The same with the letter O taken as the digit 0, the pair readers confuse most.
std::string FoldOZero(std::string_view normalised);
// Levenshtein distance: insertions, deletions and substitutions cost one each.
int EditDistance(std::string_view a, std::string_view b);
// 1 - distance / truth length, never below 0; an empty truth scores 1 only when the reading is empty too.
double CharacterAccuracy(std::string_view reading, std::string_view truth);
// Intersection over union of two boxes; 0 where either is empty.
double BoxIoU(const Box& a, const Box& b);
// The share of box a that lies inside box b; 0 where a is empty.
double Coverage(const Box& a, const Box& b);
// Linear interpolation between the closest ranks (p in 0..100); 0 for no values.
double Percentile(std::vector<double> values, double p);
double Median(std::vector<double> values);

}  // namespace korvane::eval

#endif

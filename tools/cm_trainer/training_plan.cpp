#include "training_plan.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tool_files.h"

namespace training {

TrainingPlan ReadTrainingPlan(const std::string& path) {
  TrainingPlan s;
  for (const std::string& line : tool_files::ReadInputLines(path)) {
    std::istringstream w(line);
    std::string key;
    if (!(w >> key)) continue;
    if (key == "classes") {
      w >> s.classes;
    } else if (key == "labels") {
      w >> s.labels;
    } else if (key == "variants") {
      std::string a, b;
      w >> a >> b;
      s.variant_b[0] = a == "B";
      s.variant_b[1] = b == "B";
    } else if (key == "fonts") {
      std::string f;
      while (w >> f) {
        glyphs::FontByName(f);
        s.fonts.push_back(f);
      }
    } else if (key == "samples") {
      w >> s.samples;
    } else if (key == "seed") {
      w >> s.seed;
    } else if (key == "epochs") {
      w >> s.epochs;
    } else {
      throw std::runtime_error("unknown line in " + path + ": " + line);
    }
  }
  // Outputs of the label list; every class character is rendered under its output.
  int output = 0;
  for (char c : s.labels) {
    if (c == ',') {
      ++output;
      continue;
    }
    if (s.classes.find(c) == std::string::npos) continue;
    s.characters += c;
    s.character_outputs.push_back(output);
  }
  s.outputs = output + 1;
  if (s.classes.empty() || s.characters.size() != s.classes.size() || s.fonts.empty())
    throw std::runtime_error(path + ": the label list must name every class character once, and fonts are needed");
  return s;
}

Request MakeRequest(const TrainingPlan& plan, const std::vector<std::string>& fonts, int per_character_and_font,
                    uint64_t seed, const Variation& variation) {
  Request r;
  r.fonts = fonts;
  r.characters = plan.characters;
  r.labels = plan.character_outputs;
  r.per_character_and_font = per_character_and_font;
  r.seed = seed;
  r.variation = variation;
  return r;
}

}  // namespace training

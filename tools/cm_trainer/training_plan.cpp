/*
 * Reads the training description into a TrainingPlan and derives sample requests and variations
 * from it. Reading has two passes: the lines are collected in whatever order they stand, then
 * checked against the label list, where each comma starts the next network output. This yields two
 * parallel lists, characters and their outputs, with class characters first and extras after them.
 * PieceOutput and MakeRequest take labels from these lists and let a second shape override them
 * for its fonts.
 */
#include "training_plan.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pieces.h"
#include "tool_files.h"

namespace training {

TrainingPlan ReadTrainingPlan(const std::string& path) {
  TrainingPlan s;
  std::vector<std::pair<std::string, std::string>> shape_lines;
  std::vector<std::vector<std::string>> shape_fonts;
  std::string extras;
  char nonchar_class = 0;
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
    } else if (key == "extra") {
      std::string c;
      w >> c;
      if (c.size() != 1) throw std::runtime_error(path + ": extra C: " + line);
      extras += c;
    } else if (key == "glyph") {
      std::string c, hex;
      w >> c >> hex;
      if (c.size() != 1 || hex.empty()) throw std::runtime_error(path + ": glyph C HEX: " + line);
      s.glyphs.push_back({c[0], static_cast<uint32_t>(std::stoul(hex, nullptr, 16))});
    } else if (key == "width") {
      w >> s.min_width >> s.max_width;
      // A positive minimum makes the maximum positive too, which PlanVariation relies on: there a
      // max_width of 0 means that the plan has no width line.
      if (!(s.min_width > 0 && s.min_width <= s.max_width)) throw std::runtime_error(path + ": width MIN MAX: " + line);
    } else if (key == "stroke") {
      // Needs a flag because 0 is a valid stroke growth and so cannot stand for a missing line.
      s.stroke_set = true;
      if (!(w >> s.min_stroke >> s.max_stroke) || s.min_stroke < -0.1 || s.max_stroke > 0.2 ||
          s.min_stroke > s.max_stroke)
        throw std::runtime_error(path + ": stroke MIN MAX, -0.1 <= MIN <= MAX <= 0.2: " + line);
    } else if (key == "threshold") {
      if (!(w >> s.min_threshold >> s.max_threshold) || s.min_threshold < 0.2 || s.max_threshold > 0.8 ||
          s.min_threshold > s.max_threshold)
        throw std::runtime_error(path + ": threshold MIN MAX, 0.2 <= MIN <= MAX <= 0.8: " + line);
    } else if (key == "hollow") {
      if (!(w >> s.hollow_percent) || s.hollow_percent < 0 || s.hollow_percent > 100)
        throw std::runtime_error(path + ": hollow PERCENT, 0 to 100: " + line);
    } else if (key == "motion") {
      if (!(w >> s.motion_percent >> s.max_motion) || s.motion_percent < 0 || s.motion_percent > 100 ||
          !(s.max_motion > 0 && s.max_motion <= 1))
        throw std::runtime_error(path + ": motion PERCENT MAX, PERCENT 0 to 100, 0 < MAX <= 1: " + line);
    } else if (key == "small") {
      w >> s.small;
    } else if (key == "jpeg") {
      w >> s.min_jpeg >> s.max_jpeg;
      if (s.min_jpeg < 1 || s.max_jpeg > 100 || s.min_jpeg > s.max_jpeg)
        throw std::runtime_error(path + ": JPEG qualities run from 1 to 100: " + line);
    } else if (key == "pair") {
      std::string a, b, small;
      w >> s.pair_classes >> a >> b;
      if (w >> small) s.pair_small = small == "small";
      if (s.pair_classes.size() < 2 || (a != "A" && a != "B") || (b != "A" && b != "B") ||
          (!small.empty() && !s.pair_small))
        throw std::runtime_error(path + ": pair CHARS V12 V13 [small]: " + line);
      s.pair_variant_b[0] = a == "B";
      s.pair_variant_b[1] = b == "B";
    } else if (key == "pieces") {
      std::string file;
      int repeat = 1;
      if (!(w >> file)) throw std::runtime_error(path + ": pieces FILE [REPEAT]: " + line);
      std::string count, rest;
      if (w >> count) {
        char* end = nullptr;
        repeat = static_cast<int>(std::strtol(count.c_str(), &end, 10));
        // Trailing characters, as in 3x, or a further word set the count to 0, so that the range
        // check below reports them with the same error.
        if (*end || w >> rest) repeat = 0;
      }
      if (repeat < 1 || repeat > 100)
        throw std::runtime_error(path + ": pieces FILE [REPEAT], REPEAT 1 to 100: " + line);
      std::filesystem::path resolved(file);
      if (resolved.is_relative()) resolved = std::filesystem::path(path).parent_path() / resolved;
      s.pieces.push_back({resolved.string(), repeat});
    } else if (key == "nonchar") {
      if (!(w >> s.nonchar_percent) || s.nonchar_percent < 0 || s.nonchar_percent > 100)
        throw std::runtime_error(path + ": nonchar PERCENT (0 to 100) [CLASS]: " + line);
      std::string c;
      if (w >> c) {
        // U+HH names a class that a plan line cannot hold as itself ('#' begins a comment).
        unsigned long code = c.size() == 1 ? static_cast<unsigned char>(c[0]) : 0;
        // U+23 is read as hexadecimal 23, which is 35, the code of '#'. A bare U+ has no digits
        // and keeps code 0, which is refused below because 0 also marks that no class was given.
        if (c.size() > 2 && c.compare(0, 2, "U+") == 0) {
          char* end = nullptr;
          code = std::strtoul(c.c_str() + 2, &end, 16);
          if (*end) code = 0;
        }
        if (code == 0 || code > 255) throw std::runtime_error(path + ": nonchar PERCENT [CLASS or U+HH]: " + line);
        nonchar_class = static_cast<char>(code);
      }
    } else if (key == "shape") {
      std::string entry, character, f;
      w >> entry >> character;
      // Kept as text until all lines are read, since the labels and classes it refers to may come
      // later. shape_lines and shape_fonts share one index.
      shape_lines.push_back({entry, character});
      std::vector<std::string> fonts;
      while (w >> f) {
        glyphs::FontByName(f);
        fonts.push_back(f);
      }
      shape_fonts.push_back(fonts);
    } else {
      throw std::runtime_error("unknown line in " + path + ": " + line);
    }
  }
  // Outputs of the label list; every class character is rendered under its output.
  int output = 0;
  // With classes AB8 and labels A,x,8B this gives the characters A8B with outputs 0, 2, 2, and 3
  // outputs in all. The x is in no class and is passed over, but its entry still takes number 1.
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
  const size_t class_characters = s.characters.size();
  for (char c : extras) {
    // Counts the commas before the character's first place in the list. For labels A,x,8B the
    // extra x gets entry 1, and the characters A8B with outputs 0, 2, 2 become A8Bx with 0, 2, 2,
    // 1.
    int entry = 0;
    bool found = false;
    for (char l : s.labels) {
      if (l == ',') ++entry;
      else if (l == c && s.classes.find(c) == std::string::npos) found = true;
      if (found) break;
    }
    if (!found) throw std::runtime_error(path + ": an extra character is one of a label entry outside the classes");
    s.characters += c;
    s.character_outputs.push_back(entry);
  }
  if (nonchar_class) {
    const size_t at = s.characters.find(nonchar_class);
    if (at == std::string::npos || at >= class_characters)
      throw std::runtime_error(path + ": the non-characters' class is none of the classes");
    s.nonchar_output = s.character_outputs[at];
  }
  // Outputs of the label entries, for the second shapes.
  std::vector<std::string> entries(1);
  // Starts from one empty entry and adds one at each comma, so positions here equal the output
  // numbers counted above, empty entries included.
  for (char c : s.labels) {
    if (c == ',')
      entries.emplace_back();
    else
      entries.back() += c;
  }
  for (size_t i = 0; i < shape_lines.size(); ++i) {
    const auto& [entry, character] = shape_lines[i];
    int at = -1;
    for (size_t e = 0; e < entries.size(); ++e)
      if (entries[e] == entry) at = static_cast<int>(e);
    if (at < 0 || character.size() != 1 || s.classes.find(character[0]) == std::string::npos ||
        shape_fonts[i].empty())
      throw std::runtime_error(path + ": a shape names a label entry, a class character and fonts");
    s.shapes.push_back({at, character[0], shape_fonts[i]});
  }
  // Every output must be trained: an entry of class characters, or a second shape.
  for (size_t e = 0; e < entries.size(); ++e) {
    bool trained = false;
    for (char c : entries[e])
      trained = trained || s.classes.find(c) != std::string::npos || extras.find(c) != std::string::npos;
    for (const TrainingPlan::Shape& shape : s.shapes) trained = trained || shape.output == static_cast<int>(e);
    if (!trained)
      throw std::runtime_error(path + ": label entry " + std::to_string(e) + " (\"" + entries[e] +
                               "\") names no character the training renders");
  }
  // A character that occurs twice has different first and last positions and is refused.
  // MakePairRequest numbers the outputs by position and needs each character to have just one.
  for (char c : s.pair_classes)
    if (s.classes.find(c) == std::string::npos || s.pair_classes.find(c) != s.pair_classes.rfind(c))
      throw std::runtime_error(path + ": the second pair names class characters, each once");
  if (s.classes.empty() || class_characters != s.classes.size() || s.fonts.empty())
    throw std::runtime_error(path + ": the label list must name every class character once, and fonts are needed");
  return s;
}

int PieceOutput(const TrainingPlan& plan, char symbol, const std::string& font) {
  // Tested first, so '-' counts as a non-character even if a class bears that symbol. A percentage
  // of 0 drops the piece; any other share is not applied here, and the piece simply gets its
  // output.
  if (symbol == kNonCharacter) return plan.nonchar_percent == 0 ? -2 : plan.nonchar_output;
  const size_t at = plan.characters.find(symbol);
  if (at == std::string::npos) return -2;
  for (const TrainingPlan::Shape& shape : plan.shapes)
    if (shape.character == symbol)
      for (const std::string& f : shape.fonts)
        if (f == font) return shape.output;
  return plan.character_outputs[at];
}

Request MakeRequest(const TrainingPlan& plan, const std::vector<std::string>& fonts, int per_character_and_font,
                    uint64_t seed, const Variation& variation) {
  Request r;
  r.fonts = fonts;
  r.characters = plan.characters;
  r.labels = plan.character_outputs;
  if (!plan.glyphs.empty()) {
    // CodePoint reads this list for all characters once it is not empty, so each one first gets
    // its own byte value and the glyph lines then replace single entries. The cast keeps bytes
    // above 127 positive.
    for (char c : plan.characters) r.code_points.push_back(static_cast<unsigned char>(c));
    for (const auto& [c, code] : plan.glyphs)
      if (const size_t at = plan.characters.find(c); at != std::string::npos) r.code_points[at] = code;
  }
  // Adds one row per font, in the order of the fonts passed in, because MakeSamples picks the row
  // by font index. A font that no shape names gets the plain outputs.
  if (!plan.shapes.empty())
    for (const std::string& font : fonts) {
      std::vector<int> labels = plan.character_outputs;
      for (const TrainingPlan::Shape& shape : plan.shapes)
        for (const std::string& f : shape.fonts)
          if (f == font) labels[plan.characters.find(shape.character)] = shape.output;
      r.font_labels.push_back(labels);
    }
  r.per_character_and_font = per_character_and_font;
  r.seed = seed;
  r.variation = variation;
  return r;
}

// Width and stroke replace the base ranges only when the plan has those lines, while threshold and
// hollow are copied outright, as their defaults in the plan equal those of Variation.
Variation PlanVariation(const TrainingPlan& plan, bool degraded) {
  Variation v = TrainingVariation(degraded);
  if (plan.max_width > 0) {
    v.min_width_factor = plan.min_width;
    v.max_width_factor = plan.max_width;
  }
  if (plan.stroke_set) {
    v.min_stroke = plan.min_stroke;
    v.max_stroke = plan.max_stroke;
  }
  v.min_threshold = plan.min_threshold;
  v.max_threshold = plan.max_threshold;
  v.hollow_percent = plan.hollow_percent;
  if (degraded) {
    v.motion_percent = plan.motion_percent;
    v.max_motion = plan.max_motion;
    v.min_jpeg = plan.min_jpeg;
    v.max_jpeg = plan.max_jpeg;
  }
  return v;
}

// Works on a copy, so the caller's variation stays as it was. MakePiece draws 4 to 8 rows below
// for this range, so a piece of 10 rows ends up 19 to 27 rows high.
Variation PaddedVariation(Variation v) {
  v.min_pad_rows = 5;
  v.max_pad_rows = 9;
  return v;
}

Request MakePairRequest(const TrainingPlan& plan, int per_character_and_font, uint64_t seed,
                        const Variation& variation) {
  Request r;
  r.fonts = plan.fonts;
  r.characters = plan.pair_classes;
  // The output is the position within the pair: for 8B, 8 gets output 0 and B output 1, whatever
  // their outputs in the label list. No font labels are set, so second shapes have no effect here.
  for (size_t k = 0; k < plan.pair_classes.size(); ++k) r.labels.push_back(static_cast<int>(k));
  r.per_character_and_font = per_character_and_font;
  r.seed = seed;
  r.variation = variation;
  return r;
}

Variation SmallVariation(const TrainingPlan& plan) {
  Variation v = PlanVariation(plan, true);
  // Set after PlanVariation, whose degraded range is 9 to 30 rows. Blur shrinks with the height,
  // so a draw of 1.3 at 12 rows becomes 0.78.
  v.min_height = 9;
  v.max_height = 12;
  return v;
}

}  // namespace training

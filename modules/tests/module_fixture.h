// Helpers for the tests of built country modules: a fresh copy of a module opened
// through its exports, the engine's walk over a syntax automaton, candidate
// readings for the syntax checks, and base64 decoding of example pictures.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cm_abi.h"

namespace cm_test {

#ifdef KORVANE_MODULE_DIR
// A private copy of korvane_cm_<CC>.so, so every instance starts with its own static state.
class Module {
 public:
  explicit Module(const std::string& code) : code_(code) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "korvane-module-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const std::string name = "korvane_cm_" + code + ".so";
    fs::copy_file(fs::path(KORVANE_MODULE_DIR) / name, folder_ / name);
    handle_ = ::dlopen((folder_ / name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    initialize = Entry<CmInitializeFunction>("Initialize");
    finalize = Entry<int (*)(void)>("Finalize");
    version = Entry<CmGetVersionFunction>("GetVersion");
    localized = Entry<CmGetLocalizedCharFunction>("GetLocalizedChar");
  }
  ~Module() {
    ::dlclose(handle_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  template <class F>
  F Entry(const std::string& function) const {
    return reinterpret_cast<F>(::dlsym(handle_, ("Cm" + function + "_" + code_).c_str()));
  }
  // The model set of an initialisation (fails the test when there is none).
  const CmModelSet& Models() {
    if (!models_) {
      const char* v = nullptr;
      if (initialize(KORVANE_CM_INTERFACE_VERSION, nullptr, &v, &models_) != 0 || !models_)
        throw std::runtime_error("module does not initialise");
    }
    return *models_;
  }
  void* handle() const { return handle_; }

  CmInitializeFunction initialize = nullptr;
  int (*finalize)(void) = nullptr;
  CmGetVersionFunction version = nullptr;
  CmGetLocalizedCharFunction localized = nullptr;

 private:
  std::string code_;
  std::filesystem::path folder_;
  void* handle_ = nullptr;
  const CmModelSet* models_ = nullptr;
};

// A module's readchar driven step by step, as the engine drives it.
struct ReadcharSteps {
  explicit ReadcharSteps(const std::string& code) : m(code) {}
  Module m;
  CmReadcharState state{};
  CmReadcharRequest request{};
  CmCharContext context{};
  const CmReadcharModel& r = *m.Models().readchar;
  void Step() { r.step(&state, &context, &request); }
  // Steps 0 and 1 with the neural classes given.
  void Classify(const std::vector<CmNeuralCandidate>& classes) {
    Step();
    for (size_t i = 0; i < classes.size(); ++i) request.results[0].classes[i] = classes[i];
    request.results[0].class_count = static_cast<int32_t>(classes.size());
    Step();
  }
  // The next step with the match found these symbols, each at 0.9, in a 30-row template.
  void Match(const std::vector<char>& symbols) {
    CmReadcharResult& res = request.results[0];
    res.candidate_count = static_cast<int32_t>(symbols.size());
    for (size_t i = 0; i < symbols.size(); ++i) res.candidates[i] = {2, 0, 20, 29, 0.9f, 40 + int(i), symbols[i]};
    res.template_height = 30;
    res.font_model_index = 3;
    Step();
  }
  // Each alternative's output symbol and score: "K700 I350 ".
  std::string Outputs() const {
    std::string s;
    for (int k = 0; k < state.alternative_count; ++k)
      s += std::string(1, state.alternatives[k].output_symbol) + std::to_string(state.alternatives[k].output_score) +
           " ";
    return s;
  }
};
#endif

// The number of states: the largest state number referenced plus one.
inline int StateCount(const CmSyntaxModel& m) {
  int largest = -1;
  for (const int32_t* a = m.accepting; *a != -1; ++a) largest = std::max(largest, *a);
  for (int s = 0; s <= largest; ++s)
    for (int c = 0; c < m.class_count; ++c) largest = std::max(largest, m.transitions[s * m.class_count + c].next_state);
  return largest + 1;
}

// The number of accepting states.
inline int AcceptingCount(const CmSyntaxModel& m) {
  int n = 0;
  for (const int32_t* a = m.accepting; *a != -1; ++a) ++n;
  return n;
}

inline bool Accepting(const CmSyntaxModel& m, int state) {
  for (const int32_t* a = m.accepting; *a != -1; ++a)
    if (*a == state) return true;
  return false;
}

// The lowest code 0..254 of a class (0 when none).
inline char Representative(const CmSyntaxModel& m, int cls) {
  for (int code = 0; code < 255; ++code)
    if (m.char_map[code] == cls) return static_cast<char>(code);
  return 0;
}

// Every reading the engine's walk finds for the input, inserted positions in brackets
// ("CA[_]1234[_]AB"), in the order the walk finds them.
inline std::vector<std::string> Walk(const CmSyntaxModel& m, const std::string& input) {
  std::vector<std::string> found;
  std::function<void(int, size_t, std::string, int)> go = [&](int s, size_t p, std::string out, int depth) {
    if (depth > 200 || found.size() > 100) return;
    if (p == input.size()) {
      if (Accepting(m, s)) found.push_back(out);
      return;
    }
    const int c = m.char_map[static_cast<unsigned char>(input[p])];
    if (c < 0) return;
    const CmSyntaxTransition& read = m.transitions[s * m.class_count + c];
    if (read.next_state >= 0 && read.consumes == 1) go(read.next_state, p + 1, out + input[p], depth + 1);
    for (int k = 0; k < m.class_count; ++k) {
      const CmSyntaxTransition& cell = m.transitions[s * m.class_count + k];
      if (cell.next_state >= 0 && cell.consumes == 0)
        go(cell.next_state, p, out + "[" + Representative(m, k) + "]", depth + 1);
    }
  };
  go(0, 0, "", 0);
  return found;
}

// A candidate reading: list items in order, each a position with or without a box.
struct Item {
  char symbol;
  bool boxed;
  int left, right, top, bottom;
  int confidence;
};

struct Reading {
  CmSyntaxCandidate candidate{};
  CmPlateArea area{};
  const CmPlateArea* area_pointer = &area;
  std::vector<CmCharBox> boxes;

  explicit Reading(const std::vector<Item>& items, int two_lines = 2) {
    boxes.reserve(items.size());
    // Each boxed item is a position of its own with one reading.
    for (const Item& i : items)
      if (i.boxed)
        boxes.push_back({static_cast<unsigned char>(i.symbol), static_cast<int32_t>(boxes.size()), 0, i.confidence,
                         i.left, i.right, i.top, i.bottom, {-1, -1}});
    area.box_count = static_cast<int32_t>(boxes.size());
    area.boxes = boxes.data();
    area.polarity_class = 1;
    area.left_edge_confidence = area.right_edge_confidence = 1000;
    area.two_lines = two_lines;
    candidate.reading = &area_pointer;
    candidate.engine_word = 1;
    candidate.engine_words[0] = candidate.engine_words[1] = 10;
    int box = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      CmSyntaxPosition& p = candidate.positions[k];
      p.symbol = static_cast<unsigned char>(items[k].symbol);
      p.confidence = items[k].boxed ? items[k].confidence : -1;
      p.box_index = items[k].boxed ? box++ : -1;
      candidate.list[k] = static_cast<int32_t>(k);
    }
    candidate.position_count = candidate.list_count = static_cast<int32_t>(items.size());
  }
  const CmSyntaxPosition& At(int list_index) const { return candidate.positions[candidate.list[list_index]]; }
  std::string Symbols() const {
    std::string s;
    for (int i = 0; i < candidate.list_count; ++i) s += static_cast<char>(At(i).symbol & 0xFF);
    return s;
  }
};

// Whether a text reads as a catalogued layout ('l' a letter, 'd' a digit, "[c]" inserted
// without reading, any other character itself).
inline bool FitsLayout(const std::string& layout, const std::string& text) {
  size_t t = 0;
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] == '[') {
      i += 2;
      continue;
    }
    if (t >= text.size()) return false;
    const unsigned char c = static_cast<unsigned char>(text[t++]);
    const bool digit = c >= '0' && c <= '9', letter = (c >= 'A' && c <= 'Z') || c >= 0xC0;
    if (layout[i] == 'l' ? !letter : layout[i] == 'd' ? !digit : c != static_cast<unsigned char>(layout[i]))
      return false;
  }
  return t == text.size();
}

inline bool FitsAnyLayout(const std::vector<std::string>& layouts, const std::string& text) {
  for (const std::string& l : layouts)
    if (FitsLayout(l, text)) return true;
  return false;
}

// Every layout, lettered from the given letters and digits in turn, is read by the automaton;
// with its first letter or digit turned to the other class (wrong_letter, wrong_digit) it is
// not, unless the turned text fits another layout. Inserted marks ("[.]") stand in the
// expected readings only.
inline void ExpectLayoutsReadAndWrongClassRefused(const CmSyntaxModel& a, const std::vector<std::string>& layouts,
                                                  const std::string& letters, const std::string& digits,
                                                  char wrong_letter, char wrong_digit) {
  int n = 0;
  for (const std::string& layout : layouts) {
    std::string input, expected, wrong, wrong_expected;
    bool spoiled = false;
    for (size_t i = 0; i < layout.size(); ++i) {
      if (layout[i] == '[') {
        expected += layout.substr(i, 3);
        wrong_expected += layout.substr(i, 3);
        i += 2;
        continue;
      }
      char c = layout[i], w = c;
      if (c == 'l') c = letters[n++ % letters.size()], w = wrong_letter;
      else if (c == 'd') c = digits[n++ % digits.size()], w = wrong_digit;
      if (spoiled) w = c;
      spoiled = spoiled || w != c;
      input += c;
      expected += c;
      wrong += w;
      wrong_expected += w;
    }
    const std::vector<std::string> found = Walk(a, input);
    EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << layout << ": " << input;
    if (FitsAnyLayout(layouts, wrong)) continue;  // the turned character makes another layout
    const std::vector<std::string> spoilt = Walk(a, wrong);
    EXPECT_EQ(std::find(spoilt.begin(), spoilt.end(), wrong_expected), spoilt.end()) << layout << ": " << wrong;
  }
}

// One layout lettered from the given characters is read; with its first letter or digit
// turned to the other class (for_letter, for_digit) it is not, unless the turned text is
// another of the layouts.
inline void ExpectReadAndWrongClassRefused(const CmSyntaxModel& a, const std::vector<std::string>& layouts,
                                           const std::string& layout, const std::string& letters,
                                           const std::string& digits, char for_letter, char for_digit) {
  std::string input, expected, wrong;
  size_t n = 0;
  bool turned = false;
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] == '[') {
      expected += layout.substr(i, 3);
      i += 2;
      continue;
    }
    char c = layout[i], w = c;
    if (c == 'l') c = letters[n++ % letters.size()], w = for_letter;
    else if (c == 'd') c = digits[n++ % digits.size()], w = for_digit;
    if (turned) w = c;
    turned = turned || w != c;
    input += c;
    expected += c;
    wrong += w;
  }
  const std::vector<std::string> found = Walk(a, input);
  EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << layout << ": " << input;
  if (!FitsAnyLayout(layouts, wrong)) {
    EXPECT_TRUE(Walk(a, wrong).empty()) << layout << ": " << wrong;
  }
}

// Weight and bias ints of a network file: 30 + N + 30 x I + 30 x N per network.
inline long WeightInts(const std::string& path) {
  std::ifstream in(path);
  long n = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("net ", 0) == 0) continue;
    std::istringstream w(line);
    long v;
    while (w >> v) ++n;
  }
  return n;
}

// The bulk sizes of a module as the catalogue lists them: example pictures (count and
// base64 characters) and the automaton's states and classes.
struct BulkSizes {
  int pictures = 0;
  long base64 = 0;
  int states = 0;
  int classes = 0;
  bool operator==(const BulkSizes&) const = default;
};

inline BulkSizes MeasureBulk(const CmModelSet& s) {
  BulkSizes b;
  const CmCountryInfo& c = *s.country;
  for (int i = 0; i < c.style_count; ++i)
    for (const CmPlateImage* picture : c.styles[i].images)
      if (picture) {
        ++b.pictures;
        b.base64 += static_cast<long>(std::strlen(picture->base64));
      }
  b.states = StateCount(*s.syntax);
  b.classes = s.syntax->class_count;
  return b;
}

inline std::ostream& operator<<(std::ostream& o, const BulkSizes& b) {
  return o << b.pictures << " pictures, " << b.base64 << " base64 characters, " << b.states << " x " << b.classes;
}

inline std::vector<uint8_t> DecodeBase64(const char* text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  const size_t n = std::strlen(text);
  if (n % 4) throw std::runtime_error("base64 length");
  for (size_t i = 0; i < n; i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      if (text[i + k] == '=') {
        v[k] = 0;
        ++pad;
      } else if ((v[k] = value(text[i + k])) < 0) {
        throw std::runtime_error("base64 character");
      }
    }
    const uint32_t w = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<uint8_t>(w >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(w >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(w));
  }
  return out;
}

// A reading's layout: 'l' for a letter, 'd' for a digit, an inserted mark "[c]" as c.
inline std::string LayoutPattern(const std::string& reading) {
  std::string p;
  for (size_t i = 0; i < reading.size(); ++i) {
    if (reading[i] == '[') {
      p += reading[i + 1];
      i += 2;
    } else {
      p += reading[i] >= 'A' ? 'l' : 'd';
    }
  }
  return p;
}

// Every string of `letter` and `digit` up to `max_length` symbols is walked: each reading's
// layout is one of `layouts`, and every one of `layouts` is reached.
inline void ExpectAcceptsExactlyLayouts(const CmSyntaxModel& a, char letter, char digit, int max_length,
                                        const std::vector<std::string>& layouts) {
  std::vector<std::string> seen;
  for (int length = 1; length <= max_length; ++length)
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::string input;
      for (int b = 0; b < length; ++b) input += (bits >> b & 1) ? letter : digit;
      for (const std::string& reading : Walk(a, input)) {
        const std::string p = LayoutPattern(reading);
        EXPECT_NE(std::find(layouts.begin(), layouts.end(), p), layouts.end()) << reading;
        seen.push_back(p);
      }
    }
  for (const std::string& layout : layouts)
    EXPECT_NE(std::find(seen.begin(), seen.end(), layout), seen.end()) << layout;
}

// A font model of one typeface at six width factors (80 to 130 %) with margins of 2:
// network n is "Match<prefix><c>" and set n "Set_<c>" for the n-th of `characters`, six
// templates each, numbered in order. `each` sees every network's description.
inline void ExpectOneTypefaceAtSixFactors(const CmFontModel& f, const std::string& prefix,
                                          const std::string& characters, const char* typeface,
                                          const std::function<void(const CmMatchDescriptor&)>& each = {}) {
  const int count = static_cast<int>(characters.size());
  ASSERT_EQ(f.network_count, count);
  ASSERT_EQ(f.set_count, count);
  int number = 0;
  for (int n = 0; n < count; ++n) {
    EXPECT_EQ(f.networks[n].name, "Match" + prefix + characters.substr(n, 1));
    EXPECT_EQ(f.sets[n].name, "Set_" + characters.substr(n, 1));
    ASSERT_EQ(f.sets[n].template_count, 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f.sets[n].templates[k], number++);
    CmMatchDescriptor d{};
    f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
    ASSERT_EQ(d.template_count, 6);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(d.infos[k].character, characters[n]);
      EXPECT_STREQ(d.infos[k].font_name, typeface);
      EXPECT_EQ(d.infos[k].width_factor, 80 + 10 * k);
      EXPECT_EQ(d.infos[k].left_margin, 2);
      EXPECT_EQ(d.infos[k].right_margin, 2);
    }
    if (each) each(d);
    f.networks[n].entry(CM_MATCH_FREE_TEMPLATES, &d);
  }
  EXPECT_EQ(number, 6 * count);
}

}  // namespace cm_test

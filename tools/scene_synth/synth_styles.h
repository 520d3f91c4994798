// Plate styles of a country module as the scene tool draws them: what the engine reports
// (style count, description, syntax) joined with the module's own data files (the example
// picture line of each style: proportions, colours, band, typeface, sample text; and the
// layouts its syntax automaton is made from), plus texts drawn from those layouts.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace synth {

struct Style {
  std::string country;
  int index = 0;
  std::string name;         // the style's name in the module's picture list
  std::string description;  // as the engine reports it
  std::string syntax;       // as the engine reports it
  int rows = 22;            // proportions of the plate (example picture size)
  int columns = 98;
  std::string text_colour = "BLACK";
  std::string background = "WHITE";
  bool band = false;        // the blue country band at the left
  std::string font = "OSP-DIN";
  std::string sample;       // sample text; '/' ends a line
  // Shapes of the style's texts from the reported syntax: 'L' letter, 'D' digit, '?' either,
  // ' ' a gap, '/' the end of a line. Empty: the sample's shape.
  std::vector<std::string> patterns;
};

// The shapes of a reported syntax ("LL DDDD, L-DDDD", "ll_dddd|l/dddd", "XXXX"); alternatives
// with other signs are left out.
std::vector<std::string> SyntaxPatterns(const std::string& syntax);

// One layout token: any character of `choices` (a set or a literal read from the plate),
// one word of `words` (a group), or an inserted separator.
struct Token {
  std::string choices;
  std::vector<std::string> words;
  char inserted = 0;
};

struct Layouts {
  std::vector<std::vector<Token>> layouts;
};

// Reads a module's layouts file; false with a message when it cannot.
bool ReadLayouts(const std::string& path, Layouts* out, std::string* error);
// Reads the example picture list: one Style per picture line (name, proportions, colours,
// band, sample, the file's font). False with a message when it cannot.
bool ReadPictureStyles(const std::string& path, std::vector<Style>* out, std::string* error);

// The plate's letters and digits, in order.
std::string Symbols(const std::string& text);
// The plate's registration as the engine reports it: its symbols, in the registration's order
// where a plate sets them otherwise.
std::string Registration(const std::string& country, const std::string& text);
// 'L' for a letter, 'D' for a digit, per symbol.
std::string Shape(const std::string& text);

// Random helpers with results fixed by the seed on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  double Uniform(double a, double b);
  int Int(int a, int b);  // a .. b inclusive
  bool Chance(double p) { return Uniform(0, 1) < p; }
  double Normal();

 private:
  std::mt19937_64 engine_;
};

// A text for the style: drawn from the layouts whose symbols have the shape of one of the
// style's patterns, else a pattern filled with the layouts' letters and digits, split into
// lines as the pattern is, else any layout text broken into the pattern's lines. `accepts` is the module's syntax check; only texts it accepts are
// returned. Empty when none was found.
std::string DrawText(const Style& style, const Layouts& layouts, Random& random,
                     const std::function<bool(const std::string&)>& accepts);

}  // namespace synth

/*
 * Reads a module's layouts and picture list, reduces syntaxes and samples to shape patterns, and
 * draws plate texts that fit both a style's pattern and the module's syntax check. The readers
 * produce token lists and Style records; DrawText compares the two by shape, expands a chosen
 * layout at random, and sets the result into lines. Patterns and texts share one notation, in
 * which ' ' parts groups and '/' ends a line. The draws take their values from the caller's
 * Random, whose engine moves on with use, so changing the number or order of draws changes the
 * texts a seed yields.
 */
#include "synth_styles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "synth_typeface.h"

namespace synth {

namespace {

// Plain ASCII capitals only: a Latin-1 umlaut is no letter here, so Symbols and Shape skip it.
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A '#' begins a comment at the start of a line or after a blank.
std::string StripComment(const std::string& line) {
  // A '#' inside a word is kept, so "A#1" survives whole while "A #1" is cut to "A ".
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

// The top 53 bits of the engine's value, scaled by 2^-53, make a u from 0 up to but not including
// 1. The standard library's distributions may differ between implementations, so the arithmetic is
// done here.
double Random::Uniform(double a, double b) {
  const double u = double(engine_() >> 11) * (1.0 / 9007199254740992.0);
  return a + (b - a) * u;
}

// Int(2, 5) takes the engine's value modulo 4 and adds 2. An empty or one-value range returns `a`
// without advancing the engine, so a token with a single choice uses up no random value.
int Random::Int(int a, int b) {
  if (b <= a) return a;
  return a + int(engine_() % uint64_t(b - a + 1));
}

// Box-Muller transform, two uniform values per call. The lower bound of 1e-12 keeps the logarithm
// finite and limits the result to about 7.4 either way.
double Random::Normal() {
  const double u = Uniform(1e-12, 1.0), v = Uniform(0, 1);
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2 * M_PI * v);
}

std::string Symbols(const std::string& text) {
  std::string out;
  for (char c : text)
    if (IsLetter(c) || IsDigit(c)) out += c;
  return out;
}

std::string Registration(const std::string& country, const std::string& text) {
  // The Spanish provincial square plate sets the letters after the province code on its upper
  // line ("S AW/5908"); the registration, as the engine reports it, is "S5908AW".
  const size_t slash = text.find('/');
  // Reordering needs exactly one line break; any other text keeps its symbols in plate order.
  if (country != "E" || slash == std::string::npos || text.find('/', slash + 1) != std::string::npos)
    return Symbols(text);
  const std::string upper = text.substr(0, slash), lower = text.substr(slash + 1);
  const size_t blank = upper.find(' ');
  if (blank == std::string::npos || upper.find(' ', blank + 1) != std::string::npos ||
      lower.find(' ') != std::string::npos)
    return Symbols(text);
  // For "S AW/5908" the upper line splits at its blank into "S" and "AW", and the lower line goes
  // between them. An upper line without exactly one blank, or a lower line with any, has been
  // returned above in plate order.
  return Symbols(upper.substr(0, blank) + lower + upper.substr(blank + 1));
}

std::string Shape(const std::string& text) {
  std::string out;
  for (char c : text)
    if (IsLetter(c)) out += 'L';
    else if (IsDigit(c)) out += 'D';
  return out;
}

// Tokens are resolved as each layout line is read, so a set or group must be defined above the
// layouts that use it. A file that cannot be opened leaves `out` untouched; a later failure leaves
// the layouts read so far in it.
bool ReadLayouts(const std::string& path, Layouts* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  out->layouts.clear();
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = Words(StripComment(line));
    if (w.empty()) continue;
    // Lines of an unknown kind, or sets and groups with too few words, are passed over without an
    // error.
    if (w[0] == "set" && w.size() >= 3) {
      sets.emplace_back(w[1], w[2]);
    } else if (w[0] == "group" && w.size() >= 3) {
      groups.emplace_back(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
    } else if (w[0] == "layout") {
      std::vector<Token> layout;
      for (size_t i = 1; i < w.size(); ++i) {
        const std::string& t = w[i];
        Token token;
        // "[-]" inserts a '-'. A blank cannot be written this way, because Words would split "[ ]"
        // into two tokens.
        if (t.size() == 3 && t[0] == '[' && t[2] == ']') {
          token.inserted = t[1];
        } else if (t.size() > 2 && t.front() == '{' && t.back() == '}') {
          for (const auto& g : groups)
            if (g.first == t.substr(1, t.size() - 2)) token.words = g.second;
        } else {
          // Set names come before literals: a one-character token stands for itself only if no set
          // has that name. If a name is defined twice, the later definition holds.
          for (const auto& s : sets)
            if (s.first == t) token.choices = s.second;
          if (token.choices.empty() && t.size() == 1) token.choices = t;
        }
        if (!token.inserted && token.words.empty() && token.choices.empty()) {
          *error = path + ": unknown token " + t;
          return false;
        }
        layout.push_back(token);
      }
      out->layouts.push_back(layout);
    }
  }
  if (out->layouts.empty()) {
    *error = path + ": no layouts";
    return false;
  }
  return true;
}

bool ReadPictureStyles(const std::string& path, std::vector<Style>* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::string font = "OSP-DIN";
  out->clear();
  for (std::string line; std::getline(in, line);) {
    line = StripComment(line);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "font" && w.size() >= 2) {
      font = w[1];
      // The typeface belongs to the whole file: a font line also changes the styles already read,
      // and the last one wins.
      for (Style& s : *out) s.font = font;
      continue;
    }
    if (w[0] != "picture") continue;
    // picture "NAME" SLOT ROWS COLUMNS TEXT-COLOUR BACKGROUND BAND "TEXT"
    const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
    // The name is found from the front and the sample from the back. With only two or three quotes
    // the pairs overlap, q3 is not beyond q2, and the line is refused.
    const size_t q4 = line.rfind('"'), q3 = line.rfind('"', q4 - 1);
    if (q1 == std::string::npos || q2 == std::string::npos || q3 <= q2 || q4 <= q3) {
      *error = path + ": bad picture line: " + line;
      return false;
    }
    const std::vector<std::string> mid = Words(line.substr(q2 + 1, q3 - q2 - 1));
    if (mid.size() != 6) {
      *error = path + ": bad picture line: " + line;
      return false;
    }
    Style s;
    s.name = line.substr(q1 + 1, q2 - q1 - 1);
    s.rows = std::atoi(mid[1].c_str());
    s.columns = std::atoi(mid[2].c_str());
    s.text_colour = mid[3];
    s.background = mid[4];
    s.band = mid[5] == "band";
    s.sample = line.substr(q3 + 1, q4 - q3 - 1);
    s.font = font;
    // atoi turns a word that is no number into 0, so this test also catches unreadable
    // proportions.
    if (s.rows <= 0 || s.columns <= 0 || Symbols(s.sample).empty()) {
      *error = path + ": bad picture line: " + line;
      return false;
    }
    out->push_back(s);
  }
  // Unlike ReadLayouts, a file without any entries counts as success and leaves the list empty.
  return true;
}

namespace {

// A text of one layout: symbols read from the plate and the separators the reading inserts.
std::string FromLayout(const std::vector<Token>& layout, Random& random) {
  // Each token must hold a separator, a word or a choice, which ReadLayouts ensures; an empty one
  // would be indexed out of range.
  std::string out;
  for (const Token& t : layout) {
    if (t.inserted) out += t.inserted;
    else if (!t.words.empty()) out += t.words[size_t(random.Int(0, int(t.words.size()) - 1))];
    else out += t.choices[size_t(random.Int(0, int(t.choices.size()) - 1))];
  }
  return out;
}

}  // namespace

std::vector<std::string> SyntaxPatterns(const std::string& syntax) {
  std::vector<std::string> out;
  std::string alt;
  // Turns the collected alternative into a pattern and empties it for the next. "LL DDDD, L-DDDD"
  // becomes "LL DDDD" and "L DDDD"; "l/dddd" becomes "L/DDDD".
  auto finish = [&]() {
    std::string p;
    bool ok = true;
    int symbols = 0;
    for (char c : alt) {
      char m = 0;
      if (c == 'L' || c == 'l') m = 'L';
      else if (c == 'D' || c == 'd') m = 'D';
      else if (c == 'X' || c == 'x') m = '?';
      else if (c == '_' || c == ' ' || c == '-' || c == '.') m = ' ';
      else if (c == '/') m = '/';
      else ok = false;
      // Gaps are dropped at the start, after another gap and after a line break, and the next step
      // removes one before a break, so "LL -/DD" ends as "LL/DD".
      if (m == ' ' && (p.empty() || p.back() == ' ' || p.back() == '/')) continue;
      if (m == '/' && !p.empty() && p.back() == ' ') p.pop_back();
      if (m) p += m;
      symbols += m == 'L' || m == 'D' || m == '?';
    }
    while (!p.empty() && (p.back() == ' ' || p.back() == '/')) p.pop_back();
    // An alternative is dropped whole if it has an unknown sign, no symbols, more than 16 of them,
    // or an empty first line.
    if (ok && symbols > 0 && symbols <= 16 && p.front() != '/') out.push_back(p);
    alt.clear();
  };
  for (char c : syntax) {
    if (c == ',' || c == '|') finish();
    else alt += c;
  }
  // The last alternative has no separator behind it to close it.
  finish();
  for (std::string& p : out)
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
  return out;
}

namespace {

bool PatternSymbol(char c) { return IsLetter(c) || IsDigit(c) || c == '?'; }

// The pattern of a sample text.
std::string SamplePattern(const std::string& sample) {
  // Runs of other signs shrink to one gap: "B-AB/12" becomes "L LL/DD".
  std::string p;
  for (char c : sample) {
    if (IsLetter(c)) p += 'L';
    else if (IsDigit(c)) p += 'D';
    else if (c == '/') p += '/';
    else if (!p.empty() && p.back() != ' ' && p.back() != '/') p += ' ';
  }
  return p;
}

std::string PatternShape(const std::string& pattern) {
  std::string out;
  for (char c : pattern)
    if (c == 'L' || c == 'D' || c == '?') out += c;
  return out;
}

// A '?' on either side matches whatever stands opposite, even a gap when shapes with gaps are
// compared. Lengths must be equal.
bool ShapesMeet(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != '?' && b[i] != '?' && a[i] != b[i]) return false;
  return true;
}

// Breaks a text into lines at the pattern's breaks (after as many symbols). With `gaps`,
// the pattern's blanks part the groups too (a layout without marks of its own does not
// say where they stand).
std::string PatternLines(const std::string& text, const std::string& pattern, bool gaps = false) {
  // Both lists hold the number of symbols that come before the mark: "LL DD/DDD" puts 2 in
  // `blanks` (with `gaps`) and 4 in `breaks`.
  std::vector<size_t> breaks, blanks;
  size_t symbols = 0;
  for (char c : pattern) {
    if (c == '/') breaks.push_back(symbols);
    else if (c == ' ' && gaps) blanks.push_back(symbols);
    else if (PatternSymbol(c)) ++symbols;
  }
  std::string out;
  symbols = 0;
  size_t next = 0, next_blank = 0;
  for (char c : text) {
    const bool symbol = IsLetter(c) || IsDigit(c);
    if (symbol && next < breaks.size() && symbols == breaks[next] && symbols > 0) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      // The break goes in just before the next symbol, after pending blanks are removed, so
      // "AB-1234" on "LL/DDDD" becomes "AB/1234" and not "AB /1234".
      out += '/';
      ++next;
    }
    while (next_blank < blanks.size() && blanks[next_blank] < symbols) ++next_blank;
    // No blank is added where the text already has one or a line has just begun; the loop above
    // then skips that position once the count has passed it.
    if (symbol && next_blank < blanks.size() && symbols == blanks[next_blank] && symbols > 0 && !out.empty() &&
        out.back() != ' ' && out.back() != '/') {
      out += ' ';
      ++next_blank;
    }
    if (symbol) {
      out += c;
      ++symbols;
    } else if (!out.empty() && out.back() != ' ' && out.back() != '/') {
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// Three passes of up to 400 tries each, from the closest fit to the loosest. Rejected tries use
// random values too, so a changed layout or syntax also shifts what the caller draws afterwards
// from the same Random.
std::string DrawText(const Style& style, const Layouts& layouts, Random& random,
                     const std::function<bool(const std::string&)>& syntax_accepts) {
  // The syntax may read letters the country never issues; a plate carries only its own.
  const auto accepts = [&](const std::string& t) { return PlateLettersFit(style, t) && syntax_accepts(t); };
  std::vector<std::string> patterns = style.patterns;
  if (patterns.empty()) patterns.push_back(SamplePattern(style.sample));
  // (layout, pattern) pairs whose shapes meet, for layouts that draw plate symbols only.
  // Layouts whose separators also stand where the pattern has its gaps come first: a text
  // of the right symbols with its gaps elsewhere is another style's.
  std::vector<std::pair<const std::vector<Token>*, const std::string*>> fitting, gapped, gapped_within;
  // Symbols are gathered from all layouts, fitting or not, with repeats, so a letter found in many
  // sets is drawn more often in the second pass.
  std::string letters, digits;
  for (const auto& layout : layouts.layouts) {
    // `s` has symbols only, `with_gaps` also one blank per run of separators: two letters, "[-]"
    // and two digits give "LLDD" and "LL DD".
    std::string s, with_gaps;
    bool drawable = true;
    for (const Token& t : layout) {
      if (t.inserted) {
        if (!with_gaps.empty() && with_gaps.back() != ' ') with_gaps += ' ';
        continue;
      }
      const size_t before = s.size();
      if (!t.words.empty()) {
        // The first word speaks for its group; a drawn word of another shape fails the shape test
        // after drawing.
        s += Shape(t.words[0]);
        for (const std::string& word : t.words)
          for (char c : word) (IsDigit(c) ? digits : letters) += c;
        with_gaps += s.substr(before);
        continue;
      }
      bool letter = false, digit = false;
      for (char c : t.choices) {
        if (IsLetter(c)) letter = true, letters += c;
        else if (IsDigit(c)) digit = true, digits += c;
        // Umlauts of a Latin-1 set: still a letter place; texts that draw one are passed over.
        else if (static_cast<unsigned char>(c) >= 0xC0) letter = true;
        else drawable = false;
      }
      s += letter && !digit ? 'L' : digit && !letter ? 'D' : '?';
      with_gaps += s.substr(before);
    }
    if (!drawable) continue;
    while (!with_gaps.empty() && with_gaps.back() == ' ') with_gaps.pop_back();
    for (const std::string& p : patterns) {
      if (!ShapesMeet(s, PatternShape(p))) continue;
      // These pairs point into `layouts` and `patterns`, so neither may change while they are in
      // use.
      fitting.emplace_back(&layout, &p);
      std::string pattern_gaps = p, within_lines;
      std::replace(pattern_gaps.begin(), pattern_gaps.end(), '/', ' ');
      // A line break may stand in place of a mark or beside none (a layout that reads
      // both lines as one, the syntax check finding the break).
      for (char c : p)
        if (c != '/') within_lines += c;
      // Only layouts with marks of their own say where the gaps stand.
      if (with_gaps.find(' ') == std::string::npos) continue;
      // For the pattern "LL/DD DD", a layout of shape "LL DD DD" is matched here, and "LLDD DD",
      // with no mark at the break, by the next test.
      if (ShapesMeet(with_gaps, pattern_gaps)) gapped.emplace_back(&layout, &p);
      else if (ShapesMeet(with_gaps, within_lines)) gapped_within.emplace_back(&layout, &p);
    }
  }
  if (gapped.empty()) gapped = gapped_within;
  if (!gapped.empty()) fitting = gapped;
  for (int attempt = 0; attempt < 400 && !fitting.empty(); ++attempt) {
    const auto& [layout, pattern] = fitting[size_t(random.Int(0, int(fitting.size()) - 1))];
    bool marks = false;
    for (const Token& t : *layout) marks = marks || t.inserted;
    const std::string text = PatternLines(FromLayout(*layout, random), *pattern, !marks);
    // The shape is tested again because PatternLines turns an umlaut into a blank, which leaves
    // the text a symbol short.
    if (ShapesMeet(Shape(text), PatternShape(*pattern)) && accepts(text)) return text;
  }
  // A pattern filled with symbols the layouts use.
  if (letters.empty()) letters = "ABCDEFGHJKLMNPRSTUVWXYZ";
  if (digits.empty()) digits = "0123456789";
  for (int attempt = 0; attempt < 400; ++attempt) {
    const std::string& pattern = patterns[size_t(random.Int(0, int(patterns.size()) - 1))];
    std::string text;
    for (char c : pattern) {
      // Only a '?' tosses the coin; gaps and line breaks are copied as they stand.
      const bool letter = c == 'L' || (c == '?' && random.Chance(0.5));
      if (c == 'L' || c == 'D' || c == '?')
        text += letter ? letters[size_t(random.Int(0, int(letters.size()) - 1))]
                       : digits[size_t(random.Int(0, int(digits.size()) - 1))];
      else text += c;
    }
    if (accepts(text)) return text;
  }
  // Only without reported patterns is the sample's own shape the one wanted.
  if (style.patterns.empty() && accepts(style.sample)) return style.sample;
  // The syntax knows no text of these shapes: any text it accepts, broken into the
  // pattern's lines at its first separators.
  size_t lines = 1;
  for (char c : patterns[0]) lines += c == '/';
  for (int attempt = 0; attempt < 400; ++attempt) {
    // Needs at least one layout, which a successful ReadLayouts provides.
    const auto& layout = layouts.layouts[size_t(random.Int(0, int(layouts.layouts.size()) - 1))];
    const std::string read = FromLayout(layout, random);
    bool plain = true;
    for (char c : read) plain = plain && (IsLetter(c) || IsDigit(c) || c == ' ' || c == '_' || c == '-' || c == '.');
    if (!plain || !accepts(read)) continue;
    std::string text;
    size_t breaks = 1;
    for (char c : read) {
      const bool separator = !IsLetter(c) && !IsDigit(c);
      // With two lines wanted, "AB-12-34" becomes "AB/12 34": the first separator breaks the line,
      // later ones become gaps.
      if (separator && breaks < lines && !text.empty() && text.back() != '/') {
        text += '/';
        ++breaks;
      } else if (separator) {
        if (!text.empty() && text.back() != ' ' && text.back() != '/') text += ' ';
      } else {
        text += c;
      }
    }
    // Checked a second time because the text now has breaks the syntax has not yet seen; one with
    // too few separators for the lines is dropped.
    if (breaks == lines && accepts(text)) return text;
  }
  return std::string();
}

}  // namespace synth

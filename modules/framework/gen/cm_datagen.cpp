// Turns a country module's data files (network weights, syntax automaton, example
// pictures, template pictures) into C++ at build time:
//   korvane-cm-datagen --code CC --out DIR --neural F --automaton F [--pictures F] [--templates F]
//                      [--neural2 F]   (a second network pair, kNet12SecondWeights ..., which
//                      may also follow the first pair in the --neural file)
// writes DIR/cm_data.h and DIR/cm_data.cpp. Any malformed input stops the build
// with a message naming the file and line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  std::cerr << file << ":" << line << ": " << what << "\n";
  std::exit(1);
}

// Lines of a data file without comments ('#' to the end) and without blank lines.
struct Reader {
  std::string file;
  std::vector<std::pair<int, std::string>> lines;
  size_t at = 0;

  explicit Reader(const std::string& path) : file(path) {
    std::ifstream in(path);
    if (!in) Fail(path, 0, "cannot open");
    std::string s;
    int n = 0;
    while (std::getline(in, s)) {
      ++n;
      if (size_t hash = s.find('#'); hash != std::string::npos && s.rfind("picture", 0) != 0) s.erase(hash);
      while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
      if (!s.empty()) lines.emplace_back(n, s);
    }
  }
  bool Done() const { return at >= lines.size(); }
  int Line() const { return at < lines.size() ? lines[at].first : (lines.empty() ? 0 : lines.back().first); }
  const std::string& Next() {
    if (Done()) Fail(file, Line(), "unexpected end of file");
    return lines[at++].second;
  }
  std::istringstream Words() { return std::istringstream(Next()); }
  [[noreturn]] void Error(const std::string& what) const { Fail(file, at ? lines[at - 1].first : 0, what); }
};

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// ---- Networks ----
// One network pair (sets 12 and 13); its names carry `pair` ("Second" for a second pair).
void Networks(Reader& r, std::ostream& h, std::ostream& c, const std::string& pair = "") {
  for (int n = 0; n < 2; ++n) {
    auto w = r.Words();
    std::string tag, variant;
    int set = 0, inputs = 0, outputs = 0;
    if (!(w >> tag >> set >> variant >> inputs >> outputs) || tag != "net") r.Error("expected: net SET VARIANT INPUTS OUTPUTS");
    if (set != (n % 2 ? 13 : 12) || (variant != "A" && variant != "B") || inputs != (set == 12 ? 48 : 64) ||
        outputs < 2 || outputs > 50)
      r.Error("bad network header");
    const size_t count = 30 + outputs + 30 * inputs + 30 * outputs;
    std::vector<long long> values;
    while (values.size() < count) {
      auto words = r.Words();
      long long v;
      while (words >> v) {
        if (v < INT32_MIN || v > INT32_MAX) r.Error("weight outside 32 bits");
        values.push_back(v);
      }
      if (!words.eof()) r.Error("not an integer");
      if (values.size() > count) r.Error("too many weights");
    }
    const std::string name = "kNet" + std::to_string(set) + pair;
    h << "inline constexpr int32_t " << name << "Inputs = " << inputs << ";\n";
    h << "inline constexpr int32_t " << name << "Outputs = " << outputs << ";\n";
    h << "inline constexpr CmNetVariant " << name << "Variant = CmNetVariant::k" << variant << ";\n";
    h << "extern const int32_t " << name << "Weights[" << count << "];\n";
    c << "const int32_t " << name << "Weights[" << count << "] = {";
    for (size_t i = 0; i < values.size(); ++i) c << (i % 16 ? " " : "\n  ") << values[i] << ",";
    c << "\n};\n\n";
  }
}

// ---- Automaton ----
void Automaton(Reader& r, std::ostream& h, std::ostream& c) {
  std::string tag;
  int classes = 0, states = 0;
  if (!(r.Words() >> tag >> classes) || tag != "classes" || classes < 1 || classes > 256) r.Error("expected: classes N");
  std::vector<int> map(256, -1);
  for (int k = 0; k < classes; ++k) {
    auto w = r.Words();
    int index = -1, code;
    if (!(w >> tag >> index) || tag != "class" || index != k) r.Error("expected: class " + std::to_string(k) + " CODES");
    int n = 0;
    while (w >> code) {
      if (code < 0 || code > 255 || map[code] != -1) r.Error("bad or repeated character code");
      map[code] = k;
      ++n;
    }
    if (!n) r.Error("class without characters");
  }
  if (!(r.Words() >> tag >> states) || tag != "states" || states < 1 || states > 100000) r.Error("expected: states N");
  std::vector<int> accepting;
  {
    auto w = r.Words();
    if (!(w >> tag) || tag != "accepting") r.Error("expected: accepting STATES");
    int s;
    while (w >> s) {
      if (s < 0 || s >= states) r.Error("accepting state out of range");
      accepting.push_back(s);
    }
  }
  struct Cell {
    int next = -1, consumes = -1, kind = -1, weight = 0;
  };
  std::vector<Cell> cells(static_cast<size_t>(states) * classes);
  int largest = accepting.empty() ? -1 : *std::max_element(accepting.begin(), accepting.end());
  while (!r.Done()) {
    auto w = r.Words();
    int s, k;
    Cell cell;
    if (!(w >> tag >> s >> k >> cell.next >> cell.consumes >> cell.kind >> cell.weight) || tag != "cell")
      r.Error("expected: cell STATE CLASS NEXT CONSUMES KIND WEIGHT");
    if (s < 0 || s >= states || k < 0 || k >= classes || cell.next < 0 || cell.next >= states ||
        (cell.consumes != 0 && cell.consumes != 1) || (cell.kind != 2 && cell.kind != 4) || cell.weight < 0)
      r.Error("bad cell");
    Cell& slot = cells[static_cast<size_t>(s) * classes + k];
    if (slot.next != -1) r.Error("cell given twice");
    slot = cell;
    largest = std::max(largest, cell.next);
  }
  // The engine counts the states as the largest number referenced plus one.
  if (largest + 1 != states) r.Error("the largest state referenced is not states - 1");
  // A cycle of inserting transitions would make the engine's walk endless.
  std::vector<int> mark(states, 0);
  std::function<void(int)> visit = [&](int s) {
    mark[s] = 1;
    for (int k = 0; k < classes; ++k) {
      const Cell& cell = cells[static_cast<size_t>(s) * classes + k];
      if (cell.next < 0 || cell.consumes != 0) continue;
      if (mark[cell.next] == 1) r.Error("cycle of inserting transitions");
      if (mark[cell.next] == 0) visit(cell.next);
    }
    mark[s] = 2;
  };
  for (int s = 0; s < states; ++s)
    if (!mark[s]) visit(s);

  h << "inline constexpr int32_t kClassCount = " << classes << ";\n";
  h << "inline constexpr int32_t kStateCount = " << states << ";\n";
  h << "inline constexpr int32_t kAcceptingCount = " << accepting.size() << ";\n";
  h << "extern const int32_t kCharMap[256];\n";
  h << "extern const CmSyntaxTransition kTransitions[" << cells.size() << "];\n";
  h << "extern const int32_t kAccepting[" << accepting.size() + 1 << "];\n";
  c << "const int32_t kCharMap[256] = {";
  for (int i = 0; i < 256; ++i) c << (i % 16 ? " " : "\n  ") << map[i] << ",";
  c << "\n};\n\nconst CmSyntaxTransition kTransitions[" << cells.size() << "] = {\n";
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& x = cells[i];
    c << "  {" << x.next << ", " << x.consumes << ", " << x.kind << ", {-1, 77}, -1, " << x.weight << "},";
    c << (i % static_cast<size_t>(classes) == 0 ? "  // state " + std::to_string(i / classes) : "") << "\n";
  }
  c << "};\n\nconst int32_t kAccepting[" << accepting.size() + 1 << "] = {";
  for (int s : accepting) c << s << ", ";
  c << "-1};\n\n";
}

// ---- Example pictures ----
bool Base64Char(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '/';
}

void Pictures(Reader& r, std::ostream& h, std::ostream& c) {
  std::vector<std::string> items;
  while (!r.Done()) {
    auto w = r.Words();
    std::string tag, quoted;
    int slot, rows, columns, colour;
    // The style in quotes may hold blanks ("Passenger_special_military_1 ").
    char open = 0;
    const bool named = (w >> tag) && (w >> open) && open == '"' && std::getline(w, quoted, '"');
    if (!named || !(w >> slot >> rows >> columns >> colour) || tag != "picture")
      r.Error("expected: picture \"STYLE\" SLOT ROWS COLUMNS COLOUR");
    if (rows < 1 || columns < 1 || rows > 1000 || columns > 1000 || slot < 0 || slot > 2) r.Error("bad picture size");
    std::string text;
    for (;;) {
      const std::string& line = r.Next();
      if (line == "end") break;
      text += line;
    }
    size_t pad = 0;
    while (pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    for (size_t i = 0; i + pad < text.size(); ++i)
      if (!Base64Char(text[i])) r.Error("character outside the base64 alphabet");
    const size_t bytes = static_cast<size_t>(rows) * columns * (colour ? 3 : 1);
    if (text.size() % 4 || pad > 2 || text.size() / 4 * 3 - pad != bytes) r.Error("base64 length does not fit the picture");
    std::ostringstream item;
    item << "  {" << rows << ", " << columns << ", " << (colour ? 1 : 0) << ",\n   ";
    for (size_t i = 0; i < text.size(); i += 100) item << "\"" << text.substr(i, 100) << "\"" << (i + 100 < text.size() ? "\n   " : "");
    item << "},  // " << quoted << " " << slot << "\n";
    items.push_back(item.str());
  }
  h << "inline constexpr int32_t kPictureCount = " << items.size() << ";\n";
  h << "extern const CmPlateImage kPictures[" << items.size() << "];\n";
  c << "const CmPlateImage kPictures[" << items.size() << "] = {\n";
  for (const std::string& s : items) c << s;
  c << "};\n\n";
}

// ---- Template networks ----
// "network SUFFIX [SET]" opens a network, its character set named SET or else "Set_" and
// its templates' character; "set NAME SUFFIX..." joins the templates of several networks.
struct Template {
  std::string character, font, tag, picture;
  int factor = 100, left = 0, right = 0, b = 0, width = 0, height = 0, normaliser = 0;
};

void Templates(Reader& r, const std::string& code, std::ostream& h, std::ostream& c) {
  std::string tag, names;
  int height = 0, level1 = 0, level2 = 0, range[4];
  {
    auto w = r.Words();
    if (!(w >> tag >> height >> level1 >> level2 >> range[0] >> range[1] >> range[2] >> range[3] >> names) ||
        tag != "font-model" || height < 1 || height > 200)
      r.Error("expected: font-model HEIGHT LEVEL1 LEVEL2 ABOVE BELOW LEFT RIGHT NAMES");
  }
  const bool with_height = names.find('H') != std::string::npos;
  const bool with_tag = names.find('T') != std::string::npos;
  std::vector<std::pair<std::string, std::vector<Template>>> networks;
  // Sets over several networks: name and the suffixes of their networks, in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> joined;
  // The set name a network line gives; empty: "Set_" and the templates' character.
  std::vector<std::string> set_of;
  while (!r.Done()) {
    auto w = r.Words();
    if (!(w >> tag)) r.Error("empty line");
    if (tag == "set") {
      std::string name, suffix;
      std::vector<std::string> members;
      if (!(w >> name)) r.Error("expected: set NAME SUFFIX...");
      while (w >> suffix) members.push_back(suffix);
      if (members.empty()) r.Error("set " + name + " names no network");
      joined.push_back({name, members});
      continue;
    }
    if (tag == "network") {
      std::string suffix, set;
      if (!(w >> suffix)) r.Error("expected: network SUFFIX [SET]");
      w >> set;
      networks.push_back({suffix, {}});
      set_of.push_back(set);
      continue;
    }
    if (tag != "template" || networks.empty()) r.Error("expected: template ... after a network line");
    Template t;
    if (!(w >> t.character >> t.font >> t.factor >> t.left >> t.right >> t.b >> t.tag >> t.width >> t.height) ||
        t.character.size() != 1 || t.width < 1 || t.width > 256 || t.height != height || t.left < 0 || t.right < 0 ||
        t.left + t.right >= t.width)
      r.Error("bad template header");
    for (int y = 0; y < t.height; ++y) {
      const std::string& row = r.Next();
      if (static_cast<int>(row.size()) != t.width) r.Error("template row of the wrong width");
      for (char ch : row) {
        if (ch != '*' && ch != '.' && ch != '?') r.Error("template pixel other than '*', '.', '?'");
        if (ch != '?') ++t.normaliser;
      }
      t.picture += row;
    }
    if (t.normaliser == 0) r.Error("template without a defined pixel");
    // A network's set is named after its templates' character, so they must share one.
    if (!networks.back().second.empty() && networks.back().second.front().character != t.character)
      r.Error("templates of two characters in network " + networks.back().first);
    networks.back().second.push_back(t);
  }
  std::string compact;
  for (char ch : code)
    if (ch != '_') compact += ch;

  int total = 0, number = 0;
  std::ostringstream sets, nets;
  std::map<std::string, std::pair<int, int>> numbers;  // suffix: first template, count
  std::map<std::string, int> set_names;
  for (size_t n = 0; n < networks.size(); ++n) {
    const auto& [suffix, list] = networks[n];
    const std::string id = std::to_string(n);
    const int k = static_cast<int>(list.size());
    if (!k) r.Error("network " + suffix + " without templates");
    auto table = [&](const char* type, const char* name, auto field) {
      c << "const " << type << " " << name << id << "[" << k << "] = {";
      for (const Template& t : list) c << field(t) << ", ";
      c << "};\n";
    };
    table("int32_t", "kWidths", [](const Template& t) { return std::to_string(t.width); });
    table("int32_t", "kHeights", [](const Template& t) { return std::to_string(t.height); });
    table("int32_t", "kNormalisers", [](const Template& t) { return std::to_string(t.normaliser); });
    c << "const char* const kNames" << id << "[" << k << "] = {\n";
    for (const Template& t : list) {
      std::string name = t.character + "_" + t.font;
      if (with_height) name += "_H" + std::to_string(t.height);
      if (t.factor != 100) name += "_F" + std::to_string(t.factor);
      if (t.b) name += "_b" + std::to_string(t.b);
      if (t.left) name += "_L" + std::to_string(t.left);
      if (t.right) name += "_R" + std::to_string(t.right);
      if (with_tag) name += "_" + t.tag;
      c << "  " << CString(name) << ",\n";
    }
    c << "};\nconst CmTemplateInfo kInfos" << id << "[" << k << "] = {\n";
    for (const Template& t : list)
      c << "  {" << static_cast<int>(static_cast<unsigned char>(t.character[0])) << ", " << CString(t.font) << ", 0, "
        << t.factor << ", {0, 0}, " << t.b << ", " << t.left << ", " << t.right << "},\n";
    c << "};\nconst char* const kPictures" << id << "[" << k << "] = {\n";
    for (const Template& t : list) {
      c << "  ";
      for (int y = 0; y < t.height; ++y) c << "\"" << t.picture.substr(static_cast<size_t>(y) * t.width, t.width) << "\"" << (y + 1 < t.height ? "\n  " : ",\n");
    }
    c << "};\nconst CmNetworkData kNetwork" << id << " = {" << level1 << ", " << level2 << ", " << k << ", kWidths" << id
      << ", kHeights" << id << ", kNormalisers" << id << ", kNames" << id << ", kInfos" << id << ", kPictures" << id
      << "};\n";
    const std::string entry = "Match" + compact + suffix;
    c << "void " << entry << "(uint32_t operation, CmMatchDescriptor* descriptor) {\n  CmMatchEntry(kNetwork" << id
      << ", operation, descriptor);\n}\n";
    if (numbers.count(suffix)) r.Error("network " + suffix + " given twice");
    numbers[suffix] = {number, k};
    c << "const int32_t kSetTemplates" << id << "[" << k << "] = {";
    for (int i = 0; i < k; ++i) c << number++ << ", ";
    c << "};\n\n";
    nets << "  {" << entry << ", " << CString(entry) << "},\n";
    const std::string set = set_of[n].empty() ? "Set_" + list.front().character : set_of[n];
    if (set_names[set]++) r.Error("two networks make the set " + set);
    sets << "  {" << CString(set) << ", " << k << ", kSetTemplates" << id << "},\n";
    total += k;
  }
  for (size_t j = 0; j < joined.size(); ++j) {
    const auto& [name, members] = joined[j];
    if (set_names[name]++ || name == "ALL_TEMPLATES") r.Error("set name " + name + " given twice or reserved");
    std::vector<int> list;
    for (const std::string& suffix : members) {
      auto it = numbers.find(suffix);
      if (it == numbers.end()) r.Error("set " + name + " names no network " + suffix);
      for (int i = 0; i < it->second.second; ++i) list.push_back(it->second.first + i);
    }
    c << "const int32_t kJoinedTemplates" << j << "[" << list.size() << "] = {";
    for (int i : list) c << i << ", ";
    c << "};\n";
    sets << "  {" << CString(name) << ", " << list.size() << ", kJoinedTemplates" << j << "},\n";
  }
  if (!joined.empty()) c << "\n";
  const size_t set_count = networks.size() + joined.size();
  c << "const int32_t kRanges[4] = {" << range[0] << ", " << range[1] << ", " << range[2] << ", " << range[3] << "};\n\n";
  c << "}  // namespace\n\nconst CmMatchNetwork kNetworks[" << networks.size() << "] = {\n" << nets.str() << "};\n";
  c << "const CmCharacterSet kCharacterSets[" << set_count << "] = {\n" << sets.str() << "};\n";
  c << "const CmTemplateEntry kTemplateEntries[" << total << "] = {\n";
  for (int i = 0; i < total; ++i) c << "  {0, nullptr, kRanges},\n";
  c << "};\n\n";
  h << "inline constexpr int32_t kTemplateHeight = " << height << ";\n";
  h << "inline constexpr int32_t kTemplateCount = " << total << ";\n";
  h << "inline constexpr int32_t kNetworkCount = " << networks.size() << ";\n";
  h << "extern const CmMatchNetwork kNetworks[" << networks.size() << "];\n";
  h << "extern const CmCharacterSet kCharacterSets[" << set_count << "];\n";
  h << "extern const CmTemplateEntry kTemplateEntries[" << total << "];\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  if (!args.count("--code") || !args.count("--out") || !args.count("--neural") || !args.count("--automaton")) {
    std::cerr << "usage: korvane-cm-datagen --code CC --out DIR --neural F --automaton F [--pictures F] [--templates F]\n";
    return 2;
  }
  std::ostringstream h, c;
  h << "// Generated by korvane-cm-datagen from the data files of module " << args["--code"] << ". Do not edit.\n"
    << "#pragma once\n\n#include \"cm_module.h\"\n\nnamespace cm_data {\n\n";
  c << "// Generated by korvane-cm-datagen from the data files of module " << args["--code"] << ". Do not edit.\n"
    << "#include \"cm_data.h\"\n#include \"template_match.h\"\n\nnamespace cm_data {\n\n";
  int pairs = 1;
  {
    Reader r(args["--neural"]);
    Networks(r, h, c);
    // A second pair follows the first in the same file, or comes in a file of its own.
    if (!r.Done()) {
      if (args.count("--neural2")) r.Error("a second network pair here and in --neural2");
      Networks(r, h, c, "Second");
      pairs = 2;
    }
    if (!r.Done()) r.Error("trailing data after the networks");
  }
  {
    Reader r(args["--automaton"]);
    Automaton(r, h, c);
  }
  if (args.count("--neural2")) {
    Reader r(args["--neural2"]);
    Networks(r, h, c, "Second");
    if (!r.Done()) r.Error("trailing data after the second network pair");
    pairs = 2;
  }
  h << "inline constexpr int32_t kNetworkPairs = " << pairs << ";\n";
  if (args.count("--pictures")) {
    Reader r(args["--pictures"]);
    Pictures(r, h, c);
  }
  if (args.count("--templates")) {
    Reader r(args["--templates"]);
    c << "namespace {\n\n";
    Templates(r, args["--code"], h, c);
  }
  h << "\n}  // namespace cm_data\n";
  c << "}  // namespace cm_data\n";
  // Written beside and renamed, so an interrupted run never leaves half a file.
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"cm_data.h", h.str()}, {"cm_data.cpp", c.str()}}) {
    const std::string path = args["--out"] + "/" + name;
    const std::string temp = path + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary);
      out << text;
      if (!out) Fail(temp, 0, "cannot write");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) Fail(path, 0, "cannot rename");
  }
  return 0;
}

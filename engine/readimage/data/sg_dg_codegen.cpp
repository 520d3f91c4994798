// Turns the dangerous-goods table (tab-separated hazard number and UN number under a header
// line) into the C++ list of "HIN/UN" texts: rows with a hazard number first, then the rows
// without, in table order, each text once.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sg_dg_codegen TABLE.tsv OUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string line;
  std::getline(in, line);  // header
  std::vector<std::string> with, without;
  std::set<std::string> seen;
  int row = 1;
  while (std::getline(in, line)) {
    ++row;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      std::cerr << argv[1] << ":" << row << ": no tab\n";
      return 1;
    }
    const std::string hin = line.substr(0, tab), un = line.substr(tab + 1);
    bool ok = un.size() == 4 && hin.size() <= 4;
    for (char c : un) ok = ok && c >= '0' && c <= '9';
    for (char c : hin) ok = ok && ((c >= '0' && c <= '9') || c == 'X');
    if (!ok) {
      std::cerr << argv[1] << ":" << row << ": not a hazard number and a UN number\n";
      return 1;
    }
    const std::string text = hin + "/" + un;
    if (!seen.insert(text).second) continue;
    (hin.empty() ? without : with).push_back(text);
  }
  const std::string temporary = std::string(argv[2]) + ".part";
  std::ofstream out(temporary);
  out << "// Generated from the dangerous-goods table; do not edit.\n#include \"sg_dg_codes.h\"\n\n"
      << "const int32_t kSgDgCodeCount = " << with.size() + without.size() << ";\n"
      << "const int32_t kSgDgCodesWithHazard = " << with.size() << ";\n"
      << "const char* const kSgDgCodes[] = {\n";
  for (const auto* list : {&with, &without})
    for (const std::string& t : *list) out << "    \"" << t << "\",\n";
  out << "};\n";
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

// korvane-env-encode PLAIN_FILE OUTPUT_FILE
// Reads a plain environment file and writes its encoded form. String values may
// not hold blanks or '|' in the encoded form; such a file is refused.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "env/du.h"

namespace {

// Splits a plain file into triples with the store's own reader: load it, then print it.
bool ReadTriples(const char* path, std::vector<std::string>* kinds, std::vector<std::string>* names,
                 std::vector<std::string>* values) {
  if (DuEnvLoad(path, 1) != kDuOk) return false;
  char* listing = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&listing, &size);
  if (!memory) return false;
  DuEnvPrint(memory);
  std::fclose(memory);
  std::string text(listing, size);
  std::free(listing);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    size_t a = line.find(' '), b = line.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    kinds->push_back(line.substr(0, a));
    names->push_back(line.substr(a + 1, b - a - 1));
    values->push_back(line.substr(b + 1));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PLAIN_FILE OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  DuInitialize("5", "0");
  std::vector<std::string> kinds, names, values;
  if (!ReadTriples(argv[1], &kinds, &names, &values) || kinds.empty()) {
    std::fprintf(stderr, "%s: not a readable, non-empty environment file\n", argv[1]);
    return 1;
  }
  std::vector<const char*> k, n, v;
  for (size_t i = 0; i < kinds.size(); ++i) {
    k.push_back(kinds[i].c_str());
    n.push_back(names[i].c_str());
    v.push_back(values[i].c_str());
  }
  char* text = nullptr;
  if (DuEnvEncodeText(k.data(), n.data(), v.data(), static_cast<int>(k.size()), &text) != kDuOk) {
    std::fprintf(stderr, "%s: values with blanks or '|' cannot be encoded\n", argv[1]);
    return 1;
  }
  std::string temporary = std::string(argv[2]) + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  bool ok = out && std::fputs(text, out) >= 0;
  if (out) ok = std::fclose(out) == 0 && ok;
  std::free(text);
  if (!ok || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}

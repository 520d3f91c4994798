/*
 * Converts harvested pieces to and from text lines and loads and stores whole files of them,
 * gzip-compressed when the path ends in .gz. FormatPiece and ParsePiece share one field order, so
 * a change to one needs the same change in the other. ReadPieces stops at the first bad line with
 * an exception, while WritePiecesFile reports failure by its result.
 */
#include "pieces.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tool_files.h"

namespace training {

// Adds no line end, so the caller has to. A blank as the symbol would not survive ParsePiece,
// which splits at white space.
std::string FormatPiece(const HarvestedPiece& p) {
  std::string out;
  out.reserve(600);
  out += p.symbol;
  out += ' ';
  out += p.font;
  out += ' ' + std::to_string(p.width) + ' ' + std::to_string(p.height);
  for (int32_t v : p.f12) out += ' ' + std::to_string(v);
  for (int32_t v : p.f13) out += ' ' + std::to_string(v);
  return out;
}

// On failure *p may already be partly filled, so it is only usable after true.
bool ParsePiece(const std::string& line, HarvestedPiece* p, std::string* error) {
  std::istringstream in(line);
  std::string symbol;
  if (!(in >> symbol >> p->font >> p->width >> p->height) || symbol.size() != 1) {
    *error = "a piece line starts with SYMBOL FONT WIDTH HEIGHT";
    return false;
  }
  p->symbol = symbol[0];
  if (p->width < 1 || p->height < 1 || p->width > 4096 || p->height > 4096) {
    *error = "the piece's size is out of range";
    return false;
  }
  // Feature set 12 runs 0..1020, set 13 holds sums of at most 2 x 39 x 31 cells x 32.
  for (int32_t& v : p->f12)
    if (!(in >> v) || v < 0 || v > 1020) {
      *error = "48 values of feature set 12 (0 to 1020) are needed";
      return false;
    }
  for (int32_t& v : p->f13)
    if (!(in >> v) || v < 0 || v > 2 * 39 * 31 * 32) {
      *error = "64 values of feature set 13 are needed";
      return false;
    }
  std::string rest;
  if (in >> rest) {
    *error = "more values than the two feature sets hold";
    return false;
  }
  return true;
}

namespace {

bool Compressed(const std::string& path) { return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0; }

std::string ReadWhole(const std::string& path) {
  std::string text;
  if (Compressed(path)) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) throw std::runtime_error("cannot read " + path);
    char buffer[1 << 16];
    int n = 0;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    // gzread gives 0 at the end and a negative value on an error, so the last n tells the two
    // apart.
    const bool bad = n < 0;
    gzclose(in);
    if (bad) throw std::runtime_error(path + ": not a whole gzip file");
    return text;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return s.str();
}

}  // namespace

std::vector<HarvestedPiece> ReadPieces(const std::string& path) {
  std::istringstream in(ReadWhole(path));
  std::vector<HarvestedPiece> pieces;
  std::string line, error;
  // Skipped lines are counted too, so the number in an error matches the file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    HarvestedPiece p;
    if (!ParsePiece(line, &p, &error)) throw std::runtime_error(path + ":" + std::to_string(number) + ": " + error);
    pieces.push_back(p);
  }
  return pieces;
}

bool WritePiecesFile(const std::string& path, const std::string& text) {
  if (!Compressed(path)) return tool_files::WriteAtomically(path, text);
  const std::string part = path + ".part";
  gzFile out = gzopen(part.c_str(), "wb9");
  if (!out) return false;
  bool ok = true;
  // Written in pieces of 1 MiB, because gzwrite takes an unsigned length and returns an int.
  for (size_t at = 0; ok && at < text.size(); at += 1 << 20) {
    const unsigned n = static_cast<unsigned>(std::min<size_t>(1 << 20, text.size() - at));
    ok = gzwrite(out, text.data() + at, n) == static_cast<int>(n);
  }
  // gzclose stands first so that it runs even after a failed write. It also flushes the remaining
  // data, so its result counts.
  ok = gzclose(out) == Z_OK && ok;
  // The target is replaced only once the .part file is complete.
  if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace training

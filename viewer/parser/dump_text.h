// The labelled text form shared by every parsed object: header words, value lines and list
// entry lines; Load reads it back word by word and reports malformed text only through the
// stream's failure state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace NmMediaProcessing::DumpText {

inline void Header(std::ostream& os, const char* word) { os << word << '\n'; }

inline void Put(std::ostream& os, uint32_t v) { os << v; }
inline void Put(std::ostream& os, uint64_t v) { os << v; }
inline void Put(std::ostream& os, int32_t v) { os << v; }
inline void Put(std::ostream& os, bool v) { os << (v ? '1' : '0'); }
inline void Put(std::ostream& os, uint8_t v) { os << static_cast<unsigned>(v); }

template <class T>
void Value(std::ostream& os, const char* label, T v) {
  os << label << ' ';
  Put(os, v);
  os << '\n';
}

template <class T>
void Entry(std::ostream& os, const char* label, size_t index, T v) {
  os << label << ' ' << index << ' ';
  Put(os, v);
  os << '\n';
}

void SkipWord(std::istream& is);
// Strict extraction: decimal digits (with '-' for signed) that fit the type, bool 0 or 1;
// a byte takes the low 8 bits of an unsigned value. Failure sets the stream's failbit.
void Get(std::istream& is, uint32_t& v);
void Get(std::istream& is, int32_t& v);
void Get(std::istream& is, bool& v);
void Get(std::istream& is, uint8_t& v);
void Get(std::istream& is, uint64_t& v);

// Label, value.
template <class T>
void ReadValue(std::istream& is, T& v) {
  SkipWord(is);
  Get(is, v);
}
// Label, index (ignored), value.
template <class T>
void ReadEntry(std::istream& is, T& v) {
  SkipWord(is);
  uint64_t scratch = 0;
  Get(is, scratch);
  Get(is, v);
}
// Label, index, value; the index is handed back.
template <class T>
void ReadIndexedEntry(std::istream& is, uint64_t& index, T& v) {
  SkipWord(is);
  Get(is, index);
  Get(is, v);
}
// A count that sizes a list: refused (failbit, value kept) above the limit.
void ReadCount(std::istream& is, uint32_t& count, uint32_t limit);
// Whether the next word starts with the given character (does not consume it).
bool NextWordStartsWith(std::istream& is, char c);

}  // namespace NmMediaProcessing::DumpText

/*
 * Reads dump text back one whitespace-separated word at a time and converts numbers strictly with
 * std::from_chars. The Get overloads and ReadCount all go through GetNumber, which takes its word
 * from NextWord. Labels are skipped without being compared, so callers must read values in the
 * order they were written. Bad text raises no exception here; it sets failbit.
 */
#include "dump_text.h"

#include <charconv>
#include <limits>

namespace NmMediaProcessing::DumpText {

namespace {

bool NextWord(std::istream& is, std::string& word) {
  if (!is) return false;
  is >> word;
  return static_cast<bool>(is);
}

template <class T>
void GetNumber(std::istream& is, T& v) {
  std::string word;
  if (!NextWord(is, word)) return;
  T parsed{};
  const char* first = word.data();
  const char* last = word.data() + word.size();
  if constexpr (std::is_unsigned_v<T>) {
    if (first != last && *first == '-') {  // from_chars refuses it too; be explicit
      is.setstate(std::ios::failbit);
      return;
    }
  }
  const auto result = std::from_chars(first, last, parsed);
  // The whole word must be used up: "12x" parses as 12 but stops before the end, so it fails and v
  // keeps its value.
  if (result.ec != std::errc() || result.ptr != last) {
    is.setstate(std::ios::failbit);
    return;
  }
  v = parsed;
}

}  // namespace

void SkipWord(std::istream& is) {
  std::string word;
  NextWord(is, word);
}

void Get(std::istream& is, uint32_t& v) { GetNumber(is, v); }
void Get(std::istream& is, int32_t& v) { GetNumber(is, v); }
void Get(std::istream& is, uint64_t& v) { GetNumber(is, v); }

void Get(std::istream& is, bool& v) {
  uint32_t n = 0;
  std::istream::iostate before = is.rdstate();
  GetNumber(is, n);
  if (is.rdstate() != before) return;
  if (n > 1) {
    is.setstate(std::ios::failbit);
    return;
  }
  v = n != 0;
}

void Get(std::istream& is, uint8_t& v) {
  uint32_t n = 0;
  std::istream::iostate before = is.rdstate();
  GetNumber(is, n);
  if (is.rdstate() != before) return;
  // A word of 300 is accepted and stored as 44.
  v = static_cast<uint8_t>(n & 0xFF);
}

void ReadCount(std::istream& is, uint32_t& count, uint32_t limit) {
  SkipWord(is);
  // Starting from the current count keeps it unchanged when the stream had already failed.
  uint32_t n = count;
  std::istream::iostate before = is.rdstate();
  GetNumber(is, n);
  if (is.rdstate() != before) return;
  if (n > limit) {
    is.setstate(std::ios::failbit);
    return;
  }
  count = n;
}

bool NextWordStartsWith(std::istream& is, char c) {
  if (!is) return false;
  is >> std::ws;
  if (!is) return false;
  return is.peek() == std::char_traits<char>::to_int_type(c);
}

}  // namespace NmMediaProcessing::DumpText

/*
 * Weighs a reading by its character count and text, so that short readings lose score and rows of
 * strokes or of one repeated symbol can be told from registrations.
 */
#include "reading_weight.h"

#include <algorithm>
#include <cctype>

#include "../syntax/syntax.h"

int32_t RiLengthWeighed(int32_t score, int32_t characters) {
  // The product is taken in 64 bits so it cannot overflow, and the division truncates: 705 becomes
  // 599.
  if (characters < 5) return static_cast<int32_t>(int64_t{score} * 85 / 100);
  if (characters == 5) return static_cast<int32_t>(int64_t{score} * 95 / 100);
  return score;
}

bool RiStrokeSymbol(char c) { return c == '1' || c == 'I' || c == 'J' || c == 'L' || c == '|'; }

bool RiBarsOnly(const char* text) {
  int32_t strokes = 0, others = 0;
  for (const char* p = text; p && *p; ++p) {
    if (RiStrokeSymbol(*p)) ++strokes;
    else if (std::isalnum(static_cast<unsigned char>(*p))) ++others;
  }
  // One other character is tolerated: "I1L8" counts as bars, "I1AB" does not.
  return strokes >= 2 && others <= 1;
}

bool RiOneSymbolRow(const char* text) {
  int32_t counts[256] = {}, total = 0, most = 0;
  for (const char* p = text; p && *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c)) continue;
    ++total;
    most = std::max(most, ++counts[c]);
  }
  // One odd symbol is allowed: "8888B" passes with 4 of 5, "88BB" fails.
  return total >= 4 && most >= total - 1;
}

int32_t RiEntryCharacterCount(const SyntaxResultEntry& e) {
  int32_t n = 0;
  for (int32_t i = 0; i < e.ordered_count && i < CM_SYNTAX_MAX_LIST; ++i)
    if (e.ordered[i].record >= 0) ++n;
  return n;
}

bool RiCountsTowardPlates(const SyntaxResultEntry& e, int32_t min_confidence) {
  if (RiBarsOnly(e.text)) return false;
  const int32_t n = RiEntryCharacterCount(e);
  if (n < kRiFewestCharactersOfAPlate) return false;
  // The minimum applies after the length penalty.
  return RiLengthWeighed(e.score1, n) >= min_confidence;
}

// What a reading's own text says of it beside its score: short readings lose a little of
// their score, and a row of bars (a grille, a barcode, frame edges read as '1' and 'I') is
// no registration however surely it reads.
#pragma once

#include <cstdint>

struct SyntaxResultEntry;

// The score a reading of this many found characters keeps in the ranking: 85 % under five
// characters, 95 % at five, all of it from six on.
int32_t RiLengthWeighed(int32_t score, int32_t characters);
// A symbol as thin as a bar: frame edges, screws and grille bars read as these.
bool RiStrokeSymbol(char symbol);
// At least two of the text's letters and digits are strokes and at most one is not.
bool RiBarsOnly(const char* text);
// At least four letters and digits, all but at most one of them the same symbol: the bars of
// a grille or a row of studs read as one letter again and again.
bool RiOneSymbolRow(const char* text);
// The characters of a syntax entry the reader found (the syntax inserted none of them).
int32_t RiEntryCharacterCount(const SyntaxResultEntry& entry);
// Found characters a reading needs to end a pass: a shorter one is as often one line or the
// middle of a plate, or a word of a sign, as a whole short plate.
constexpr int32_t kRiFewestCharactersOfAPlate = 5;
// 1 when a pass's best reading of a region has found a plate for the plates a call asks
// for: it has kRiFewestCharactersOfAPlate characters or more, its score, weighed for its
// length as the ranking weighs it, reaches the minimum confidence, and it is no row of bars.
// A surely read bar row, a part of the plate or a short word read from a sign would
// otherwise end the pass before the plate's own region is read.
bool RiCountsTowardPlates(const SyntaxResultEntry& entry, int32_t min_confidence);

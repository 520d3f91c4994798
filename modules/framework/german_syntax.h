// The German layout checks: the layout of a reading from its symbols (a first letter
// group, a separator, a second letter group and digits, or digits alone), its boxes
// measured against the nominal widths of the four German plate typefaces.
#pragma once

#include <cstdint>

#include "cm_module.h"

// Typeface classes of the width tables.
enum : int32_t { kDeFeM = 1, kDeFeE = 2, kDeDinM = 3, kDeDinE = 4 };

// Nominal width in 1/10 mm; -1 outside the classes.
int32_t CmGermanTypefaceWidth(char c, int32_t typeface);
// Width in per cent of an FE_M letter; classes other than 2..4 use the FE_M column.
int32_t CmGermanTypefaceWidthRatio(char c, int32_t typeface);
// Sorts in place and returns the middle value (the mean of the two middle ones, truncated).
int32_t CmMedianOfInts(int32_t* values, int32_t count);

// One-line checks: 1 fits, 0 not.
int CmCheckFeLettersLine(const CmSyntaxCandidate& c);
int CmCheckDinLettersLine(const CmSyntaxCandidate& c);
int CmCheckFeDigitsLine(const CmSyntaxCandidate& c);
int CmCheckDinDigitsLine(const CmSyntaxCandidate& c);
// The FE plates with the E or H mark after the digits ('.' after the district).
int CmCheckFeMarkLine(const CmSyntaxCandidate& c);
// The authorities', federal, federal heads' and diplomatic plates on one line ("NRW4:12",
// "BG.1-23", "0-1", "0:12-34"), in FE or DIN widths.
int CmCheckOfficialLine(const CmSyntaxCandidate& c);
// The official plates on two lines ("BG/12-345", "0/123-45", "B1/23"): the prefix alone over
// the number, both lines as tall and centred, each judged as the one-line plates are.
int CmCheckOfficialTwoLines(const CmSyntaxCandidate& c);
// Two-line checks: 1 fits, 0 not, -1 when the reading is not of their family.
int CmCheckFeTwoLines(const CmSyntaxCandidate& c);
int CmCheckDinTwoLines(const CmSyntaxCandidate& c);

// The callback: two-line areas by the two-line checks (nothing written), one-line areas by
// the four line checks, the plate box written on acceptance.
int CmCheckSyntaxGerman(const CmModuleDesc& desc, CmSyntaxCandidate* c);

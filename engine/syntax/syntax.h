// The syntax module: plate-style catalogue, options, and the syntax check with
// approximate matching over the country modules' syntax automata.
// Every operation answers 0 or one of the negative codes below.
#pragma once

#include <cstdint>

#include "../modload/cm_abi.h"

enum SyntaxCode {
  kSyntaxOk = 0,
  kSyntaxQuestion2 = -1,
  kSyntaxNoResultHolder = -2,
  kSyntaxBadInput = -3,
  kSyntaxNoQuestion = -4,
  kSyntaxTooManyRecords = -5,
  kSyntaxNoRecords = -6,
  kSyntaxNoMemory = -7,  // also a valid style text that selects no plate style
  kSyntaxNotInitialized = -8,
  kSyntaxBadHandle = -10,
  kSyntaxBadQuestion = -11,
  kSyntaxBadStyleText = -12,
  kSyntaxBadTextKind = -13,
  kSyntaxBadFontIndex = -15,
  kSyntaxBadVersion = -16,
  kSyntaxBadResultMode = -17,
  kSyntaxBadSide = -18,
};

// Question modes (exactly one) and option bits of the options' flag word.
enum SyntaxFlags {
  kSyntaxExact = 1,
  kSyntaxQuestionTwo = 2,
  kSyntaxApproximate = 4,
  kSyntaxApproximateChecked = 8,
  kSyntaxBestPerModel = 32,
  kSyntaxResolveSides = 64,
  kSyntaxMaxOneInternalDeletion = 256,
  kSyntaxEnableMarkDeletion = 512,
  kSyntaxEnableMarkSubstitution = 1024,
};

constexpr int kSyntaxMaxRecords = 50;
constexpr int kSyntaxMaxText = 15;
constexpr int kSyntaxNameSize = 256;

// The input of a check: the reading's characters and its context words.
typedef CmPlateArea SyntaxInput;
typedef CmCharBox SyntaxInputRecord;

struct SyntaxOrderedSymbol {
  int32_t text_index;  // -1 when not part of the text
  int32_t record;      // input record index, -1 inserted, -3 substituted by a mark
  int32_t character;   // low byte, as matched
  int32_t value;       // the transition's value word
  int32_t unused[4];   // -1
};

struct SyntaxResultEntry {
  char text[kSyntaxMaxText + 1];
  int32_t score1;  // lowest matched confidence, -1 when the input confidences were not valid
  int32_t score2;  // mean matched confidence x 100, same rule
  int32_t country; // registry index
  int32_t row;     // syntax model row
  int32_t left, right, top, bottom;
  int32_t reserved[3];  // 10, 10, 1
  int32_t ordered_count;
  SyntaxOrderedSymbol ordered[CM_SYNTAX_MAX_LIST];
};

struct SyntaxResult {
  int32_t count;
  SyntaxResultEntry* entries;
};

struct SyntaxPlateNode;

struct SyntaxStyleEntry {
  char name[kSyntaxNameSize];
  const SyntaxPlateNode* plate;
  int32_t row;  // model row to check against; -1 for every later style of the same country
};

struct SyntaxOptions {
  SyntaxOptions* self;
  int32_t flags;
  int32_t min_confidence;
  int32_t keep_confidence;
  int32_t max_options;
  char* style_text;
  int32_t presorted;
  int32_t max_deletions;
  int32_t result_mode;
  int32_t visible_side;
  SyntaxStyleEntry* styles;
  int32_t style_count;
  int32_t* fonts;
  int32_t font_count;
  char* countries_text;
  char* series_text;
  char* plates_text;
  int32_t rows_summary;
  int32_t polarity_summary;
};

const char* SyntaxGetVersion(const char** major, const char** minor, const char** build, const char** name);
int SyntaxInitialize(const char* version, const char* usable_countries);
void SyntaxFinalize();
int SyntaxIsInitialized();

int SyntaxCreateOptions(SyntaxOptions** out);
int SyntaxDestroyOptions(SyntaxOptions* options);
int SyntaxSetStyles(SyntaxOptions* options, const char* style_text);
int SyntaxSetOptionFlags(SyntaxOptions* options, int32_t value);
int SyntaxSetMaxDeletions(SyntaxOptions* options, int32_t count);
int SyntaxSetMinConfidence(SyntaxOptions* options, int32_t value);
int SyntaxSetKeepConfidence(SyntaxOptions* options, int32_t value);
int SyntaxSetMaxOptions(SyntaxOptions* options, int32_t count);
int SyntaxSetResultMode(SyntaxOptions* options, int32_t mode);
int SyntaxSetVisibleSide(SyntaxOptions* options, int32_t side);
int SyntaxSetPresorted(SyntaxOptions* options, int32_t flag);
// kind 0 countries, 1 series, 2 plates, 3 the style text as set.
int SyntaxGetStyleText(const SyntaxOptions* options, int32_t kind, const char** text);
int SyntaxGetStyleFonts(const SyntaxOptions* options, const int32_t** fonts, int32_t* count);
int SyntaxGetFontName(int32_t font_index, const char** name);
int SyntaxGetRowsSummary(const SyntaxOptions* options, int32_t* value);
int SyntaxGetPolaritySummary(const SyntaxOptions* options, int32_t* value);

// The selected plate styles one by one (for the recognition context's model table):
// the style's catalogue index and the catalogue index of its font (-1 without font).
int SyntaxGetStyleCount(const SyntaxOptions* options, int32_t* count);
int SyntaxGetStyle(const SyntaxOptions* options, int32_t index, int32_t* plate_index, int32_t* font_index);

int SyntaxCheck(const SyntaxOptions* options, const SyntaxInput* input, SyntaxResult* result);
void SyntaxClearResult(SyntaxResult* result);

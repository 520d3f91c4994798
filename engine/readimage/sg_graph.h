// The segmentation graph of one candidate region: per text line a graph whose nodes are
// columns of the rectified region and whose edges are character hypotheses or gaps, with
// the experts' readings of every hypothesis and the paths and syntax hits built from them.
#pragma once

#include <cstdint>

#include "../env/du.h"
#include "../image/image_array.h"

struct FcState;
struct FcLattice;
struct RcCharacter;
struct RcReadResult;
struct SgPathSet;

// A cut candidate of the plate's left or right end, as character finding hands it on.
struct SgCutCandidate {
  int32_t marker;
  int32_t column;
  int32_t marker_again;
};

struct SgExpertRun {
  DuArray* lines;  // SgLine*, top line first
  ImageArray grey;            // rectified normalised grey
  ImageArray segmentation;
  ImageArray dark_votes;      // cleaned
  ImageArray combined_votes;
  ImageArray verified_ink;
  ImageArray run_classes;     // horizontal
  int32_t image_width;
  int32_t first_line_top, last_line_bottom;
  int32_t left_cut_found, left_cut_column;
  int32_t right_cut_found, right_cut_column;
  int32_t left_cut_count;
  SgCutCandidate* left_cuts;
  int32_t right_cut_count;
  SgCutCandidate* right_cuts;
  int32_t country_count;
  int32_t polarity, rows;
  DuArray* syntax_results;  // SgSyntaxHit*, made by the syntax stage
  DuArray* further_list;    // none
  int32_t band_above, text_touches_top, band_below, text_touches_bottom, bright_bar;
  // The plate's frame as character finding saw it: its top (bottom) border is the grey image's
  // first (last) row when found; its left and right ends are grey-image columns, -1 unknown.
  int32_t plate_top_found, plate_bottom_found, plate_left, plate_right;
  int32_t line_height;  // x 100, region pixels
  int32_t expert_count;
  int32_t* model_ids;        // readchar model id per expert
  SgPathSet** path_sets;     // combined set per expert; null until the paths are enumerated
};

struct SgLine {
  SgExpertRun* run;
  Graph* graph;
  DuArray* nodes;  // GraphNode* per image column, 0 where none
  int32_t first_node, last_node;  // columns; -1 before the first node
  int32_t top, bottom;
  int32_t* covered;    // per image column
  int32_t* well_read;  // per image column
  SgPathSet** path_sets;  // per expert; null until the paths are enumerated
};

struct SgHypothesis {
  SgLine* line;
  int32_t empty;
  int32_t start, end;
  int32_t top, bottom;  // -1 for gaps
  DuArray* pieces;      // SgPiece*; null for gaps
  DuArray* results;     // SgModelResult* per expert; null until the first combination
  int32_t best_mark;    // -1, or 1000 once an option above 800 was made
  int32_t source;       // adder's expert index, -1 for character finding's hypotheses
  // Non-character detection.
  int32_t nonchar, reason_bits, deviation_sum;
};

struct SgPiece {
  SgHypothesis* hypothesis;
  ImageArray image;  // owned; ink 0, background 255
  DuArray* results;  // RcReadResult* per expert
  RcCharacter* character;
  int32_t top, bottom, left, right;
  int32_t column_offset, row_offset;
  int32_t fill;
  int32_t contrast;  // from character finding, later the cluster contrast x 4
  // Measures of the non-character tests; valid once grey_done is set.
  int32_t grey_done;
  int32_t contrast_pm, dark_fraction, bright_centre_pm, dark_rest, contour, piece_count;
  int32_t darkest_centre, brightest_centre;
  int32_t side_done, lr_contrast;
  int32_t i_measure;  // -1 when not computed
};

struct SgModelResult;

struct SgCandidate {
  SgModelResult* model_result;
  char symbol;
  int32_t score;
  int32_t left, right, top, bottom;  // 1/100 pixel, line frame
  int32_t font_index;
  int32_t piece_index;
  int32_t column_coverage;  // per mille, -1
  int32_t inside_difference, outside_difference;
  int32_t difference_piece;
  // Non-character detection.
  int32_t quality_flag;
  const char* reason_name;
  int32_t reason_bits;
  int32_t tested_value;
};

struct SgModelResult {
  SgHypothesis* hypothesis;
  int32_t expert;
  DuArray* candidates;  // SgCandidate*, best first
};

// ---- Building ----
// 0, or 3 when memory runs out (nothing kept).
int SgBuildGraph(const FcState* state, int32_t country_count, const int32_t* model_ids, int32_t expert_count,
                 int32_t polarity, int32_t rows, SgExpertRun** out);
int SgBuildLine(SgExpertRun* run, const FcLattice* lattice, int32_t row, int32_t top, int32_t bottom,
                SgLine** out);
// An empty run without images or lines, for runs built line by line.
int SgCreateRun(int32_t image_width, const int32_t* model_ids, int32_t expert_count, SgExpertRun** out);
// A new empty line appended to the run.
int SgAppendLine(SgExpertRun* run, int32_t top, int32_t bottom, SgLine** out);
// Adds the edge start..end or finds it; a found non-empty hypothesis of another adder gets source -1.
int SgAddHypothesis(SgLine* line, int32_t start, int32_t end, int32_t top, int32_t bottom, int32_t empty,
                    int32_t source, SgHypothesis** out);
// The piece takes over the image (also when the add fails).
int SgAddPiece(SgHypothesis* hypothesis, ImageArray image, int32_t top, int32_t left, int32_t fill,
               int32_t contrast);
// Frees the run with everything it holds; null is accepted.
void SgDestroyExpertRun(SgExpertRun* run);
// Turns a hypothesis into a gap (its piece list freed).
void SgMakeGap(SgHypothesis* hypothesis);

// ---- Access ----
inline int32_t SgLineCount(const SgExpertRun* run) { return run->lines ? run->lines->count : 0; }
inline SgLine* SgGetLine(const SgExpertRun* run, int32_t i) {
  return reinterpret_cast<SgLine*>(DuArrayItems(run->lines)[i]);
}
inline int32_t SgPieceCount(const SgHypothesis* h) { return h->pieces ? h->pieces->count : 0; }
inline SgPiece* SgGetPiece(const SgHypothesis* h, int32_t i) {
  return reinterpret_cast<SgPiece*>(DuArrayItems(h->pieces)[i]);
}
inline SgHypothesis* SgEdgeHypothesis(const GraphEdge* e) { return static_cast<SgHypothesis*>(e->user); }
inline int32_t SgNodeColumn(const GraphNode* n) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(n->user));
}
GraphNode* SgNodeAt(const SgLine* line, int32_t column);  // null when none
// The line's hypotheses (edge payloads) in edge order; the count of edges.
int32_t SgEdgeCount(const SgLine* line);
SgHypothesis* SgEdgeAt(const SgLine* line, int32_t i);
// The result of expert k, or null.
SgModelResult* SgResultOf(const SgHypothesis* h, int32_t k);
// The reading (first candidate) of expert k, or null.
SgCandidate* SgReadingOf(const SgHypothesis* h, int32_t k);
// A symbol the experts give what is no character: a mark, a gap, a doubt or a rejection.
inline bool SgMarkSymbol(char s) { return s == '#' || s == '-' || s == '?' || s == '*'; }
// A bare stroke: what a frame edge, a screw or half a character most often reads as.
inline bool SgBarSymbol(char s) { return s == '1' || s == 'I'; }
inline int32_t SgCandidateCount(const SgModelResult* r) { return r && r->candidates ? r->candidates->count : 0; }
inline SgCandidate* SgGetCandidate(const SgModelResult* r, int32_t i) {
  return reinterpret_cast<SgCandidate*>(DuArrayItems(r->candidates)[i]);
}
// Keeps the first candidate only and gives it the symbol.
void SgCutToFirst(SgHypothesis* h, int32_t k, char symbol);
// Keeps the first candidate and makes it '*' (when the hypothesis has a result for k).
void SgRejectCandidate(SgHypothesis* h, int32_t k);
// The expert whose readchar model holds the font, -1 when none.
int32_t SgExpertOfFont(const SgExpertRun* run, const char* font_name);

// Path counting between two nodes over hypotheses of source -1 or k, stopped at `limit`.
int32_t SgCountPaths(const SgLine* line, int32_t from_column, int32_t to_column, int32_t k, int32_t limit);

// Appends a copy of the candidate to the result of expert k (made when missing); 0 or 3.
int SgAppendCandidate(SgHypothesis* h, int32_t k, const SgCandidate& values, SgCandidate** out);

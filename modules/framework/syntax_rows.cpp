// Syntax rows, their pattern language and the reference-generation callback.
#include <cstring>

#include "syntax_check.h"

// Decides whether a plate reading fits one of the module's syntax rows and, if so, writes the
// fitted symbols, confidences and plate box back into it. CmCheckSyntaxRows drives the work: on a
// two-line area it first marks with '/' where the lines part, then CmFindSyntaxRows turns the
// candidate into text with box flags and matches it against the rows' patterns, and
// CmCheckPlateGeometry judges the hits in order. The break has to be in place before that search,
// since the patterns are compared with it as a symbol.
const CmPlateArea* CmCandidateArea(const CmSyntaxCandidate& c) { return c.reading ? *c.reading : nullptr; }

namespace {

// The list holds indexes into the positions, so both the slot and the index found in it are range
// checked; null covers either failure.
const CmSyntaxPosition* ItemPosition(const CmSyntaxCandidate& c, int32_t i) {
  if (i < 0 || i >= c.list_count || i >= CM_SYNTAX_MAX_LIST) return nullptr;
  const int32_t p = c.list[i];
  return p >= 0 && p < CM_SYNTAX_MAX_POSITIONS ? &c.positions[p] : nullptr;
}

bool IsDigit(char s) { return s >= '0' && s <= '9'; }

// Fills the candidate's symbol text and has-box flags; returns its length.
int32_t SymbolText(const CmSyntaxCandidate& c, char* text, int32_t* has_box) {
  int32_t n = c.list_count < 0 ? 0 : c.list_count > CM_SYNTAX_MAX_LIST ? CM_SYNTAX_MAX_LIST : c.list_count;
  for (int32_t i = 0; i < n; ++i) {
    // An item without a valid position yields '\0', which ends the text early for the matcher.
    text[i] = CmItemSymbol(c, i);
    has_box[i] = CmItemBox(c, i) != nullptr;
  }
  text[n] = '\0';
  return n;
}

}  // namespace

const CmCharBox* CmItemBox(const CmSyntaxCandidate& c, int32_t i) {
  const CmSyntaxPosition* p = ItemPosition(c, i);
  const CmPlateArea* area = CmCandidateArea(c);
  // Box indexes come from the engine; one outside the area's table counts as no box.
  if (!p || !area || !area->boxes || p->box_index < 0 || p->box_index >= area->box_count) return nullptr;
  return &area->boxes[p->box_index];
}

char CmItemSymbol(const CmSyntaxCandidate& c, int32_t i) {
  const CmSyntaxPosition* p = ItemPosition(c, i);
  return p ? static_cast<char>(p->symbol & 0xFF) : '\0';
}

// Walks text and pattern together, with p on the last pattern character used. '$' makes the next
// character literal, so "$d" fits only the symbol 'd'. For "AB/12" against "ll/dd", p ends at 4,
// which is length - 1, and the result is 1.
int CmMatchSyntaxPattern(const char* text, const int32_t* has_box, const char* pattern, int32_t length) {
  int32_t p = -1;
  for (int32_t i = 0; text[i]; ++i) {
    if (++p >= length) return 0;
    char pc = pattern[p];
    bool literal = false;
    if (pc == '$') {
      if (++p >= length) return 0;
      pc = pattern[p];
      literal = true;
    }
    const bool is_class = !literal && (pc == 'l' || pc == 'd' || pc == 'x');
    const char s = text[i];
    if (!has_box[i]) {
      // An item without a box never satisfies a class; it has to be spelled out in the pattern.
      if (is_class || pc != s) return 0;
      continue;
    }
    if (!is_class) {
      if (pc != s) return 0;
    } else if (pc == 'l') {
      // 'l' refuses digits only, so a boxed symbol such as '-' passes too; 'x' takes whatever has
      // a box.
      if (IsDigit(s)) return 0;
    } else if (pc == 'd') {
      if (!IsDigit(s)) return 0;
    }
  }
  // Pattern characters left over mean no match: "AB" against "lld" stops at p = 1, not 2.
  return p == length - 1;
}

int CmFindSyntaxRows(const CmModuleDesc& desc, const CmSyntaxCandidate& c, int32_t* rows) {
  char text[CM_SYNTAX_MAX_LIST + 1];
  int32_t has_box[CM_SYNTAX_MAX_LIST];
  SymbolText(c, text, has_box);
  int n = 0;
  for (int32_t r = 0; desc.syntax.rows && desc.syntax.rows[r].model_name; ++r)
    CmForEachAlternative(desc.syntax.rows[r].patterns, [&](const char* alternative, int32_t length) {
      // A row with two matching alternatives is entered twice; hits beyond the array's room are
      // dropped.
      if (n < kCmMaxRowHits && CmMatchSyntaxPattern(text, has_box, alternative, length)) rows[n++] = r;
      return false;  // every matching alternative counts
    });
  return n;
}

int CmInsertRowBreak(CmSyntaxCandidate* c, int32_t j) {
  if (c->list_count >= CM_SYNTAX_MAX_LIST || c->position_count >= CM_SYNTAX_MAX_POSITIONS) return 0;
  if (j < 0 || j > c->list_count || c->position_count < 0) return 0;
  // Shifts from the back so that no entry is overwritten before it has moved.
  for (int32_t i = c->list_count; i > j; --i) c->list[i] = c->list[i - 1];
  c->list_count += 1;
  // The new position is appended behind the others, so the indexes already in the list stay valid.
  c->list[j] = c->position_count;
  CmSyntaxPosition& p = c->positions[c->position_count];
  c->position_count += 1;
  p.symbol = '/';
  p.confidence = -1;
  p.input_index = -1;
  p.alternative_index = -1;
  // Without a box, the break is matched literally.
  p.box_index = -1;
  p.engine[0] = 0;
  for (int w = 1; w <= 6; ++w) p.engine[w] = -1;
  p.engine[7] = 0;   // matcher state
  p.engine[8] = -1;  // symbol class
  p.engine[9] = 0;   // transition kind
  // engine[10], the model value, stays as it was.
  p.engine[11] = p.engine[12] = p.engine[13] = 0;
  return 1;
}

int CmCheckSyntaxRows(const CmModuleDesc& desc, CmSyntaxCandidate* c) {
  const CmPlateArea* area = CmCandidateArea(*c);
  if (!area) return 0;
  const bool one_line = desc.syntax.geometry_variant && desc.syntax.geometry_variant->one_line;
  bool broken = false;
  if (area->two_lines == 1 && desc.syntax.geometry_variant && desc.syntax.geometry_variant->blank_breaks) {
    for (int32_t i = 0; i < c->list_count && i < CM_SYNTAX_MAX_LIST; ++i) {
      const int32_t at = c->list[i];
      if (at < 0 || at >= CM_SYNTAX_MAX_POSITIONS || (c->positions[at].symbol & 0xFF) != '_') continue;
      c->positions[at].symbol = '/';
      broken = true;
    }
  }
  if (area->two_lines == 1 && !one_line && !broken) {
    if (c->list_count < 2) return 0;
    int32_t at = -1;
    for (int32_t i = 0; i + 1 < c->list_count && at < 0; ++i) {
      const CmCharBox* a = CmItemBox(*c, i);
      if (!a) continue;
      for (int32_t j = i + 1; j < c->list_count; ++j) {
        const CmCharBox* b = CmItemBox(*c, j);
        if (!b) continue;
        // Only the next boxed item is compared, and strictly: a bottom of 40 breaks before a top
        // of 41, not of 40. The '/' goes directly before that lower item.
        if (a->bottom < b->top) at = j;
        break;
      }
    }
    if (at < 0 || !CmInsertRowBreak(c, at)) return 0;
  }
  int32_t rows[kCmMaxRowHits];
  const int n = CmFindSyntaxRows(desc, *c, rows);
  for (int h = 0; h < n; ++h) {
    CmPlateLine lines[kCmMaxLines];
    int32_t line_count = 0;
    // The first row that fits wins; lines are built afresh for each one.
    if (!CmCheckPlateGeometry(desc, *c, rows[h], lines, &line_count)) continue;
    for (int32_t l = 0; l < line_count; ++l)
      for (int32_t k = 0; k < lines[l].count; ++k) {
        const int32_t at = c->list[lines[l].first + k];
        if (at < 0 || at >= CM_SYNTAX_MAX_POSITIONS) continue;  // an engine index outside the positions
        CmSyntaxPosition& p = c->positions[at];
        p.confidence = lines[l].confidence[k];
        p.symbol = static_cast<unsigned char>(lines[l].symbol[k]);
      }
    int32_t left = lines[0].left, right = lines[0].right;
    for (int32_t l = 1; l < line_count; ++l) {
      if (lines[l].left < left) left = lines[l].left;
      if (lines[l].right > right) right = lines[l].right;
    }
    c->plate_box[0] = left;
    c->plate_box[1] = right;
    c->plate_box[2] = lines[0].top;
    // Relies on a fitting row having at least one line, ordered from top to bottom.
    c->plate_box[3] = lines[line_count - 1].bottom;
    return 1;
  }
  return 0;
}

// Start-up tables: the syntax model rows and the plate-style catalogue, both
// read from the country modules' records through the registry.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../modload/cs.h"
#include "syntax_internal.h"

namespace {

// Guards against an accepting-state list that lost its closing -1.
constexpr int kMaxAcceptingStates = 1 << 20;

// Empty pieces are dropped, so "D,,A," gives D and A, and an empty list gives no codes. Blanks
// stay part of a code. The list must not be null.
std::vector<std::string> SplitCodes(const char* list) {
  std::vector<std::string> codes;
  std::string code;
  for (const char* p = list;; ++p) {
    // The closing zero is treated like a comma, so the last code is stored before the loop ends.
    if (*p == ',' || *p == '\0') {
      if (!code.empty()) codes.push_back(code);
      code.clear();
      if (*p == '\0') break;
    } else {
      code += *p;
    }
  }
  return codes;
}

// Maps null to an empty string, so a missing id and an empty id compare as equal in the catalogue.
std::string Text(const char* text) { return text ? text : ""; }

// A null text matches nothing; the comparison is case-sensitive.
bool Is(const char* text, const char* value) { return text && std::strcmp(text, value) == 0; }

// Anything other than the two exact words, null included, gives 3.
int32_t MountingSide(const char* mounting) {
  if (Is(mounting, "FRONT")) return 1;
  if (Is(mounting, "REAR")) return 2;
  return 3;
}

// The class is not the row count: two rows give 1, one row gives 2, anything else 3.
int32_t RowsClass(int32_t rows) { return rows == 2 ? 1 : rows == 1 ? 2 : 3; }

}  // namespace

// Answers 2 for dark text on a light ground, 1 for light on dark and 3 for a missing colour or a
// pair in neither table. BLACK on YELLOW gives 2 and WHITE on RED gives 1, but YELLOW on BLACK is
// not listed and gives 3.
int32_t SyntaxPolarity(const char* text, const char* ground) {
  static const char* const kDarkOnLight[][2] = {{"BLACK", "YELLOW"}, {"BLACK", "SILVER"}, {"BLACK", "BLUE"},
                                                {"RED", "WHITE"},    {"BLACK", "WHITE"},  {"BLACK", "RED"},
                                                {"BLUE", "WHITE"},   {"BLACK", "ORANGE"}, {"DARK", "LIGHT"}};
  static const char* const kLightOnDark[][2] = {
      {"WHITE", "BLACK"}, {"SILVER", "BLACK"}, {"WHITE", "RED"}, {"LIGHT", "DARK"}};
  for (const auto& pair : kDarkOnLight)
    if (Is(text, pair[0]) && Is(ground, pair[1])) return 2;
  for (const auto& pair : kLightOnDark)
    if (Is(text, pair[0]) && Is(ground, pair[1])) return 1;
  return 3;
}

// Appends one row per usable model in list order. Countries without one are skipped, so a row
// number is neither the list position nor the registry index.
void SyntaxBuildModelTable(const char* country_list, std::vector<SyntaxModelRow>* rows) {
  for (const std::string& code : SplitCodes(country_list)) {
    const CmSyntaxModel* model = nullptr;
    if (CsGetSyntaxModel(code.c_str(), &model) != 0 || !model) continue;
    // A model without its tables cannot be walked; it is treated as absent.
    if (!model->char_map || !model->transitions || model->class_count <= 0 || !model->accepting) continue;
    SyntaxModelRow row;
    row.code = code;
    row.registry_index = -1;
    CsCountryIndex(code.c_str(), &row.registry_index);
    // The row points into the module's tables instead of copying them, so they must stay in place
    // as long as the row is used.
    row.char_map = model->char_map;
    row.transitions = model->transitions;
    row.class_count = model->class_count;
    for (int i = 0; i < kMaxAcceptingStates && model->accepting[i] != -1; ++i) row.accepting.push_back(model->accepting[i]);
    row.first_accepting = row.accepting.empty() ? -1 : row.accepting[0];
    row.check = model->check;
    // The reverse of the character map: each class gets the lowest character code that maps to it.
    // If 65 and 97 share a class, 65 is kept. A class that no code reaches keeps 0.
    row.class_char.assign(static_cast<size_t>(row.class_count), 0);
    // Separate flags are needed because code 0 may itself be a class's character, so a stored 0
    // does not show that the class is still free.
    std::vector<bool> seen(static_cast<size_t>(row.class_count), false);
    for (int ch = 0; ch < 255; ++ch) {
      int32_t c = model->char_map[ch];
      if (c >= 0 && c < row.class_count && !seen[c]) {
        seen[c] = true;
        row.class_char[c] = static_cast<uint8_t>(ch);
      }
    }
    // Needs the transitions, the class count and the accepting list, so it comes after all of them
    // are set.
    SyntaxIndexTransitions(&row);
    rows->push_back(std::move(row));
  }
}

namespace {

// Lists, for each state, the classes that have a transition, so that a search need not test every
// class. The classes of state s are moves[move_start[s]] up to, but not including,
// moves[move_start[s + 1]]; inserts holds those whose transition consumes nothing. If state 0 of a
// three-class model can move on classes 0 and 2, moves begins 0, 2 and move_start begins 0, 2.
void IndexTransitions(SyntaxModelRow* row) {
  constexpr int32_t kMaxIndexedStates = 1 << 16;
  const int32_t classes = row->class_count;
  // The table is stored state by state: with 10 classes, state 3 and class 4 is cell 34.
  auto cell = [&](int32_t state, int32_t c) -> const CmSyntaxTransition& {
    return row->transitions[static_cast<size_t>(state) * static_cast<size_t>(classes) + c];
  };
  // The states the search can reach, found breadth first from state 0.
  std::vector<uint8_t> reach(1, 1);
  std::vector<int32_t> queue(1, 0);
  // Walks by index because the queue grows, and may move in memory, inside the loop.
  for (size_t q = 0; q < queue.size(); ++q)
    for (int32_t c = 0; c < classes; ++c) {
      const int32_t next = cell(queue[q], c).next_state;
      if (next < 0) continue;
      // Giving up here leaves row->reach empty, which marks the row as having no lists.
      if (next >= kMaxIndexedStates) return;
      // The table carries no state count here, so the highest state reached sets the size. Numbers
      // skipped on the way stay 0.
      if (static_cast<size_t>(next) >= reach.size()) reach.resize(static_cast<size_t>(next) + 1, 0);
      if (reach[next]) continue;
      reach[next] = 1;
      queue.push_back(next);
    }
  const int32_t states = static_cast<int32_t>(reach.size());
  row->move_start.assign(static_cast<size_t>(states) + 1, 0);
  row->insert_start.assign(static_cast<size_t>(states) + 1, 0);
  row->moves.clear();
  row->inserts.clear();
  for (int32_t s = 0; s < states; ++s) {
    row->move_start[s] = static_cast<int32_t>(row->moves.size());
    row->insert_start[s] = static_cast<int32_t>(row->inserts.size());
    // The starts are stored before this skip, so an unreachable state gets an empty range and its
    // cells are not read.
    if (!reach[s]) continue;
    for (int32_t c = 0; c < classes; ++c) {
      const CmSyntaxTransition& t = cell(s, c);
      if (t.next_state < 0) continue;
      row->moves.push_back(c);
      if (!t.consumes) row->inserts.push_back(c);
    }
  }
  // The extra closing start gives the last state an end, like the others.
  row->move_start[states] = static_cast<int32_t>(row->moves.size());
  row->insert_start[states] = static_cast<int32_t>(row->inserts.size());
  // From here on 0 means unreachable, 1 reachable and 2 reachable and accepting.
  for (int32_t a : row->accepting)
    if (a >= 0 && a < states && reach[a]) reach[a] = 2;
  row->reach = std::move(reach);
}

}  // namespace

void SyntaxIndexTransitions(SyntaxModelRow* row) {
  row->reach.clear();
  try {
    IndexTransitions(row);
  } catch (const std::bad_alloc&) {
    // Without the lists the search tests every class, as it would anyway.
    row->reach.clear();
  }
}

// Fonts are built before series because plates link to them. Each node takes its catalogue index
// from the length of its list before it is added, so skipped countries leave no gaps.
void SyntaxBuildCatalogue(const char* country_list, SyntaxCatalogue* cat) {
  for (const std::string& code : SplitCodes(country_list)) {
    const CmCountryInfo* info = nullptr;
    if (CsGetCountryInfo(code.c_str(), &info) != 0 || !info) continue;
    auto* country = new SyntaxCountryNode{static_cast<int32_t>(cat->countries.size()), Text(info->module_code),
                                          Text(info->name), {}, {}};
    cat->countries.push_back(country);
    for (int32_t f = 0; info->fonts && f < info->font_count; ++f) {
      const CmFontEntry& entry = info->fonts[f];
      auto* font = new SyntaxFontNode{static_cast<int32_t>(cat->fonts.size()), f, Text(entry.id),
                                      country->code + ":" + Text(entry.id), Text(entry.description)};
      cat->fonts.push_back(font);
      country->fonts.push_back(font);
    }
    for (int32_t s = 0; info->series && s < info->series_count; ++s) {
      const CmSeriesEntry& entry = info->series[s];
      auto* series = new SyntaxSeriesNode{static_cast<int32_t>(cat->series.size()),
                                          s,
                                          Text(entry.id),
                                          country->code + ":" + Text(entry.id),
                                          Text(entry.description),
                                          country,
                                          {}};
      cat->series.push_back(series);
      country->series.push_back(series);
      // The styles are scanned once per series, so plates are numbered by series first and module
      // order second. A style whose series id matches no series gets no node.
      for (int32_t p = 0; info->styles && p < info->style_count; ++p) {
        const CmPlateStyle& style = info->styles[p];
        if (Text(style.series_id) != series->id) continue;
        // Stays null when no font of this country has the id; the first match wins.
        const SyntaxFontNode* font = nullptr;
        for (const SyntaxFontNode* candidate : country->fonts)
          if (candidate->id == Text(style.font_id)) {
            font = candidate;
            break;
          }
        auto* plate = new SyntaxPlateNode{static_cast<int32_t>(cat->plates.size()),
                                          static_cast<int32_t>(series->plates.size()),
                                          Text(style.id),
                                          series->name + ":" + Text(style.id),
                                          Text(style.description),
                                          series,
                                          country,
                                          font,
                                          MountingSide(style.mounting),
                                          RowsClass(style.rows),
                                          SyntaxPolarity(style.text_colour, style.background_colour)};
        cat->plates.push_back(plate);
        series->plates.push_back(plate);
      }
    }
  }
}

// The four flat lists hold every node once, so deleting through them is enough; the links between
// nodes are not followed.
void SyntaxFreeCatalogue(SyntaxCatalogue* cat) {
  for (auto* n : cat->countries) delete n;
  for (auto* n : cat->series) delete n;
  for (auto* n : cat->plates) delete n;
  for (auto* n : cat->fonts) delete n;
  *cat = SyntaxCatalogue();
}

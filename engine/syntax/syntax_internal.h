// The syntax module's own state: the model table and the plate-style catalogue.
#pragma once

#include <string>
#include <vector>

#include "syntax.h"

struct SyntaxModelRow {
  std::string code;
  int32_t registry_index;
  const int32_t* char_map;
  const CmSyntaxTransition* transitions;
  int32_t class_count;
  int32_t first_accepting;
  std::vector<int32_t> accepting;  // without the closing -1
  CmCheckSyntax check;
  // The first character code 0..254 of each class (0 when none).
  std::vector<uint8_t> class_char;
  // Per state reachable from state 0, in class order: the classes with a transition
  // (`moves`) and those that insert their symbol (`inserts`); the search walks these lists
  // instead of every class. `reach` is empty when the table was too large to index, and the
  // search then tests every class.
  std::vector<int32_t> move_start, moves;      // state s: moves[move_start[s] .. move_start[s + 1])
  std::vector<int32_t> insert_start, inserts;  // likewise
  std::vector<uint8_t> reach;                  // per state: 1 reachable, 2 also accepting
};

// Fills the per-state lists of a row from its transitions (leaves them empty when the
// reachable states are too many).
void SyntaxIndexTransitions(SyntaxModelRow* row);

struct SyntaxCountryNode;
struct SyntaxSeriesNode;

struct SyntaxFontNode {
  int32_t index;
  int32_t index_in_parent;
  std::string id;
  std::string name;  // country code ':' font id
  std::string description;
};

struct SyntaxPlateNode {
  int32_t index;
  int32_t index_in_parent;
  std::string id;
  std::string name;  // country code ':' series id ':' plate id
  std::string description;
  const SyntaxSeriesNode* series;
  const SyntaxCountryNode* country;
  const SyntaxFontNode* font;  // null when the country lists no such font
  int32_t side;      // 1 front, 2 rear, 3 any
  int32_t rows;      // 1 two rows, 2 one row, 3 other
  int32_t polarity;  // 1 light on dark, 2 dark on light, 3 other
};

struct SyntaxSeriesNode {
  int32_t index;
  int32_t index_in_parent;
  std::string id;
  std::string name;  // country code ':' series id
  std::string description;
  const SyntaxCountryNode* country;
  std::vector<const SyntaxPlateNode*> plates;
};

struct SyntaxCountryNode {
  int32_t index;
  std::string code;
  std::string description;
  std::vector<const SyntaxSeriesNode*> series;
  std::vector<const SyntaxFontNode*> fonts;
};

struct SyntaxCatalogue {
  std::vector<SyntaxCountryNode*> countries;
  std::vector<SyntaxSeriesNode*> series;
  std::vector<SyntaxPlateNode*> plates;
  std::vector<SyntaxFontNode*> fonts;
};

// Module state, valid while the module is initialised.
const std::vector<SyntaxModelRow>& SyntaxRows();
const SyntaxCatalogue& SyntaxGetCatalogue();
const char* SyntaxUsableCountries();
int SyntaxRowForCode(const std::string& code);  // -1 when the country has no syntax model

// Built at start-up from the country registry; failures leave what was built.
void SyntaxBuildModelTable(const char* country_list, std::vector<SyntaxModelRow>* rows);
void SyntaxBuildCatalogue(const char* country_list, SyntaxCatalogue* catalogue);
void SyntaxFreeCatalogue(SyntaxCatalogue* catalogue);
int32_t SyntaxPolarity(const char* text_colour, const char* background_colour);

// Selects the styles of a validated style text into `options` (keeps the old selection on failure).
int SyntaxApplyStyles(SyntaxOptions* options, const char* style_text);
void SyntaxComputeSummaries(SyntaxOptions* options);
void SyntaxFreeSelection(SyntaxOptions* options);

bool SyntaxOptionsValid(const SyntaxOptions* options);

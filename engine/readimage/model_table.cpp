// The country model table of a recognition: one set of syntax options per
// country with the country's tuning, and the readchar models its plate styles use.
#include "model_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../api/log.h"
#include "../env/du.h"
#include "../font/rc.h"
#include "../modload/cs.h"
#include "../syntax/syntax.h"

namespace {

// One row of starting values for Configure, which applies them before it looks at the environment.
struct CountryDefaults {
  const char* code;
  int32_t flags;  // question mode and option bits
  int32_t max_deletions;
  int32_t keep_confidence;  // -1: keep the options' default
};

// The modes and option bits of a row are joined with +, so a bit may appear only once in a sum;
// added twice it would carry into another bit.
constexpr int32_t kQ8 = kSyntaxApproximateChecked;
constexpr int32_t kSides = kSyntaxResolveSides;
constexpr int32_t kMarks = kSyntaxEnableMarkSubstitution;

// The RO row, for example, resolves sides, allows 2 deletions and keeps at confidence 700; the NZ
// row allows none and leaves the keep confidence alone.
constexpr CountryDefaults kDefaults[] = {
    {"NZ", kQ8, 0, -1},          {"X_XX", kQ8, 0, -1},          {"X_AP_USA", kQ8, 5, -1},
    {"DZ", kQ8, 1, -1},          {"A", kQ8 + kMarks, 0, -1},    {"HR", kQ8 + kMarks, 0, -1},
    {"CZ", kQ8 + kMarks, 0, -1}, {"D", kQ8 + kMarks, 0, -1},    {"MA", kQ8, 1, 500},
    {"S", kQ8 + kMarks + kSides, 0, -1},                        {"USA_TX", kQ8, 2, 800},
    {"USA_FL", kQ8, 3, 800},     {"UAE", kSyntaxApproximate, 8, -1},
    {"RC", kQ8 + kSides, 2, 800}, {"RO", kQ8 + kSides, 2, 700}, {"CH", kQ8 + kSides, 3, 500},
    {"EST", kQ8 + kSides, 2, 900}, {"MAL", kQ8 + kSides, 5, 700}, {"RA", kQ8 + kSides, 5, 999},
    {"AUS_NSW", kQ8 + kSides, 5, 999}, {"E", kQ8 + kSides, 5, 990}, {"P", kQ8 + kSides, 3, 500},
    {"ZA", kQ8 + kMarks, 2, -1},
};
// Stands in for every code without a row of its own: sides resolved, 1 deletion, keep confidence
// 500.
constexpr CountryDefaults kOtherCountries = {"", kQ8 + kSides, 1, 500};

// The whole code must match, case included. The reference points at constant data, so it stays
// valid.
const CountryDefaults& DefaultsFor(const std::string& code) {
  for (const CountryDefaults& d : kDefaults)
    if (code == d.code) return d;
  return kOtherCountries;
}

// Callers read the value only after a true result, so an unset variable leaves the setting made
// before it in force.
bool EnvInt(const std::string& name, int32_t* value) { return DuEnvGetInt(name.c_str(), value) == kDuOk; }

// Splits at the commas outside brackets: one item per country of a derived plates text.
std::vector<std::string> TopLevelItems(const char* text) {
  // "D[a,b],A" gives "D[a,b]" and "A": the comma met at depth 1 stays in its item.
  std::vector<std::string> items;
  std::string item;
  int depth = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ',' && depth == 0) {
      items.push_back(item);
      item.clear();
      continue;
    }
    // The brackets are kept in the item, because Build parses each item again as a style text and
    // finds the code by the first '['.
    if (*p == '[') ++depth;
    if (*p == ']') --depth;
    item += *p;
  }
  // The last item has no comma behind it and is added here; a trailing comma adds no empty item.
  if (!item.empty()) items.push_back(item);
  return items;
}

// Gathered while Build measures the table and used again when it fills it, so the indexes written
// fit the arrays sized from them.
struct StyleModel {
  int32_t style;  // catalogue plate index
  int32_t model;  // readchar model id
  int32_t font;   // global font index of the readchar models
};

struct Country {
  std::string item;  // the style text of this country alone
  std::string code;
  std::vector<StyleModel> styles;
};

// Lets every early return free its options; Build calls release() once the table is to own them.
struct OptionsCloser {
  void operator()(SyntaxOptions* o) const { SyntaxDestroyOptions(o); }
};
using Options = std::unique_ptr<SyntaxOptions, OptionsCloser>;

// Any syntax code other than these two is reported as a bad text.
int MapSyntaxCode(int rc) {
  if (rc == kSyntaxNoMemory) return kRiTableNoMemory;
  if (rc == kSyntaxNotInitialized) return kRiTableCountryNotLoaded;
  return kRiTableBadText;
}

int MakeOptions(const char* style_text, Options* out) {
  SyntaxOptions* o = nullptr;
  int rc = SyntaxCreateOptions(&o);
  if (rc != kSyntaxOk) return MapSyntaxCode(rc);
  // Owned before the styles are set, so a text that fails to parse does not leak the options.
  out->reset(o);
  rc = SyntaxSetStyles(o, style_text);
  return rc == kSyntaxOk ? kRiTableOk : MapSyntaxCode(rc);
}

// The readchar model of each plate style, named by the style's typeface ("CC:FONT").
int StyleModels(const SyntaxOptions* o, std::vector<StyleModel>* out) {
  int32_t count = 0;
  SyntaxGetStyleCount(o, &count);
  for (int32_t i = 0; i < count; ++i) {
    int32_t plate = -1, font = -1;
    SyntaxGetStyle(o, i, &plate, &font);
    const char* name = "";
    if (font >= 0) SyntaxGetFontName(font, &name);
    // A style without a font counts as unsupported too, and is logged with an empty name.
    const int32_t model = font >= 0 ? RcFindModelByFont(name) : -1;
    if (model < 0) {
      // A configuration fault of the installed modules; the caller refuses the country list.
      KorvaneLogMessage(0, "  Readchar Model ID for %s not supported\n", name);
      return kRiTableUnknownReadcharModel;
    }
    out->push_back({plate, model, RcGetFontIndex(name)});
  }
  return kRiTableOk;
}

// Memory comes from malloc because RiDestroyModelTable releases it with free. At least one element
// is requested, so null means out of memory even for a count of 0.
template <class T>
T* Array(size_t count, T fill) {
  T* a = static_cast<T*>(std::malloc(std::max<size_t>(count, 1) * sizeof(T)));
  if (a) std::fill(a, a + count, fill);
  return a;
}

// Later calls replace earlier ones: the country's row, then the variables for all countries, then
// the country's own. EST starts with 2 deletions; a general value of 4 makes it 4, and
// ENV_RI_EST_SYNTAX_MAX_NOF_DELETIONS=1 brings it to 1.
void Configure(SyntaxOptions* o, const std::string& code) {
  const CountryDefaults& d = DefaultsFor(code);
  SyntaxSetOptionFlags(o, d.flags);
  SyntaxSetMaxDeletions(o, d.max_deletions);
  if (d.keep_confidence >= 0) SyntaxSetKeepConfidence(o, d.keep_confidence);
  int32_t v;
  if (EnvInt("ENV_RI_SYNTAX_POSITION_KEEP_CONFIDENCE", &v)) SyntaxSetKeepConfidence(o, v);
  if (EnvInt("ENV_RI_SYNTAX_MAX_NOF_DELETIONS", &v)) SyntaxSetMaxDeletions(o, v);
  const std::string prefix = "ENV_RI_" + code + "_SYNTAX_";
  if (EnvInt(prefix + "POSITION_KEEP_CONFIDENCE", &v)) SyntaxSetKeepConfidence(o, v);
  if (EnvInt(prefix + "MAX_NOF_DELETIONS", &v)) SyntaxSetMaxDeletions(o, v);
  // A valid QUESTION replaces all the row's flags, not just the mode. With 3, RO gets
  // kSyntaxApproximate alone and resolves sides only if its OPTION_RESOLVE_SIDES is 1 as well.
  // Values outside 1 to 4 leave the row's flags.
  if (EnvInt(prefix + "QUESTION", &v) && v >= 1 && v <= 4) {
    static const int32_t kModes[] = {kSyntaxExact, kSyntaxQuestionTwo, kSyntaxApproximate, kSyntaxApproximateChecked};
    static const struct {
      const char* name;
      int32_t bit;
    } kBits[] = {{"OPTION_RESOLVE_SIDES", kSyntaxResolveSides},
                 {"OPTION_ENABLE_MARK_SUBSTITUTION", kSyntaxEnableMarkSubstitution},
                 {"OPTION_MAX_ONE_INTERNAL_DELETION", kSyntaxMaxOneInternalDeletion},
                 {"OPTION_ENABLE_MARK_DELETION", kSyntaxEnableMarkDeletion},
                 {"OPTION_BEST_PER_MODEL", kSyntaxBestPerModel}};
    int32_t flags = kModes[v - 1];
    for (const auto& b : kBits) {
      int32_t on;
      if (EnvInt(prefix + b.name, &on) && on == 1) flags += b.bit;
    }
    SyntaxSetOptionFlags(o, flags);
  }
  SyntaxSetMinConfidence(o, 200);
  SyntaxSetMaxOptions(o, 15);
}

// Works in two passes: the first parses everything and finds the largest indexes, so most bad
// input is refused before the table is allocated; the second fills the arrays.
int Build(const char* text, int32_t visible_side, RiCountryPredicate predicate, RiModelTable** out) {
  if (!text || !*text) return kRiTableBadText;
  std::vector<Country> countries;
  int32_t largest_style = -1;
  {
    Options all;
    // The whole list is parsed once to get its derived plates text, which is then cut into one
    // item per country.
    if (int rc = MakeOptions(text, &all)) return rc;
    const char* codes = "";
    const char* plates = "";
    SyntaxGetStyleText(all.get(), 0, &codes);
    SyntaxGetStyleText(all.get(), 2, &plates);
    int failure = kRiTableOk;
    for (const std::string& item : TopLevelItems(plates)) {
      Country c;
      c.item = item;
      c.code = item.substr(0, item.find('['));
      int32_t index = -1;
      CsCountryIndex(c.code.c_str(), &index);
      // One refused country fails the whole list. The loop still runs on, so the predicate is
      // asked about each country; without a predicate none is refused.
      if (predicate && !predicate(index)) failure = kRiTableCountryNotLoaded;
      countries.push_back(std::move(c));
    }
    if (failure) return failure;
    int32_t count = 0;
    SyntaxGetStyleCount(all.get(), &count);
    for (int32_t i = 0; i < count; ++i) {
      int32_t plate, font;
      SyntaxGetStyle(all.get(), i, &plate, &font);
      largest_style = std::max(largest_style, plate);
    }
  }
  // Keeps the order of first appearance over all countries; a model's place here becomes its
  // compact index.
  std::vector<int32_t> distinct;
  int32_t largest_model = -1, largest_font = -1;
  for (Country& c : countries) {
    Options o;
    if (int rc = MakeOptions(c.item.c_str(), &o)) return rc;
    if (int rc = StyleModels(o.get(), &c.styles)) return rc;
    for (const StyleModel& m : c.styles) {
      if (std::find(distinct.begin(), distinct.end(), m.model) == distinct.end()) distinct.push_back(m.model);
      largest_model = std::max(largest_model, m.model);
      largest_font = std::max(largest_font, m.font);
    }
  }

  const size_t n = countries.size();
  // Zeroed, so that RiDestroyModelTable can take the table however far the filling got.
  auto* t = static_cast<RiModelTable*>(std::calloc(1, sizeof(RiModelTable)));
  if (!t) return kRiTableNoMemory;
  t->countries = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  if (t->countries) std::strcpy(t->countries, text);
  t->country_count = static_cast<int32_t>(n);
  t->syntax = static_cast<SyntaxOptions**>(std::calloc(std::max<size_t>(n, 1), sizeof(SyntaxOptions*)));
  t->model_counts = Array<int32_t>(n, 0);
  t->model_ids = static_cast<int32_t**>(std::calloc(std::max<size_t>(n, 1), sizeof(int32_t*)));
  t->distinct_count = static_cast<int32_t>(distinct.size());
  t->distinct_ids = Array<int32_t>(distinct.size(), 0);
  t->largest_model_id = largest_model;
  // Indexed directly by model id, hence the + 1. Models 4, 9, 4 give distinct_ids {4, 9} and ten
  // entries here: [4] is 0, [9] is 1, the rest stay -1.
  t->model_compact = Array<int32_t>(static_cast<size_t>(largest_model + 1), -1);
  t->largest_font_index = largest_font;
  t->font_style = Array<int32_t>(static_cast<size_t>(largest_font + 1), -1);
  t->largest_style_id = largest_style;
  t->style_compact = Array<int32_t>(static_cast<size_t>(largest_style + 1), -1);
  t->polarities = Array<int32_t>(n, 3);
  t->row_classes = Array<int32_t>(n, 3);
  t->registry_indexes = Array<int32_t>(n, -1);
  t->special_symbol_tests = Array<int32_t>(n, 0);
  *out = t;  // from here on a failure is cleaned up through the table
  if (!t->countries || !t->syntax || !t->model_counts || !t->model_ids || !t->distinct_ids || !t->model_compact ||
      !t->font_style || !t->style_compact || !t->polarities || !t->row_classes || !t->registry_indexes ||
      !t->special_symbol_tests)
    return kRiTableNoMemory;
  for (size_t k = 0; k < distinct.size(); ++k) {
    t->distinct_ids[k] = distinct[k];
    t->model_compact[distinct[k]] = static_cast<int32_t>(k);
  }

  for (size_t i = 0; i < n; ++i) {
    const Country& c = countries[i];
    CsCountryIndex(c.code.c_str(), &t->registry_indexes[i]);
    Options o;
    // The options of the first pass are gone by now, so the item is parsed again for the set that
    // the table keeps.
    if (int rc = MakeOptions(c.item.c_str(), &o)) return rc;
    SyntaxSetResultMode(o.get(), 2);
    SyntaxSetPresorted(o.get(), 1);
    Configure(o.get(), c.code);
    SyntaxGetPolaritySummary(o.get(), &t->polarities[i]);
    SyntaxGetRowsSummary(o.get(), &t->row_classes[i]);
    // Any side other than 1 or 2 is passed on as 3.
    SyntaxSetVisibleSide(o.get(), visible_side == 1 || visible_side == 2 ? visible_side : 3);
    // From here the table owns the options and RiDestroyModelTable destroys them.
    t->syntax[i] = o.release();
    std::vector<int32_t> models;
    for (const StyleModel& m : c.styles) {
      if (std::find(models.begin(), models.end(), m.model) == models.end()) models.push_back(m.model);
      // When several styles share a font, the last one written stands, also across countries.
      if (m.font >= 0) t->font_style[m.font] = m.style;
      // Stores the place in distinct_ids, not the model id itself.
      t->style_compact[m.style] = t->model_compact[m.model];
    }
    t->model_ids[i] = Array<int32_t>(models.size(), 0);
    if (!t->model_ids[i]) return kRiTableNoMemory;
    std::copy(models.begin(), models.end(), t->model_ids[i]);
    t->model_counts[i] = static_cast<int32_t>(models.size());
    int32_t v;
    if (EnvInt("ENV_RI_ENABLE_SPECIAL_SYMBOL_TEST", &v)) t->special_symbol_tests[i] = v;
    // Read after the general variable, so the country's own value wins.
    if (EnvInt("ENV_RI_" + c.code + "_ENABLE_SPECIAL_SYMBOL_TEST", &v)) t->special_symbol_tests[i] = v;
  }

  bool has1 = false, has2 = false, has3 = false, rows1 = true, rows2 = true;
  for (size_t i = 0; i < n; ++i) {
    has1 = has1 || t->polarities[i] == 1;
    has2 = has2 || t->polarities[i] == 2;
    has3 = has3 || t->polarities[i] == 3;
    rows1 = rows1 && t->row_classes[i] == 1;
    rows2 = rows2 && t->row_classes[i] == 2;
  }
  // A value is kept only when the countries agree: 1 and 1 give 1, 2 and 2 give 2, while 1 with 2,
  // or any 3, gives 3.
  t->polarity_summary = !has1 && !has3 ? 2 : (has1 && !has2 && !has3) ? 1 : 3;
  t->rows_summary = rows1 ? 1 : rows2 ? 2 : 3;
  return kRiTableOk;
}

}  // namespace

int RiCreateModelTable(const char* countries, int32_t visible_side, RiCountryPredicate predicate,
                       RiModelTable** out) {
  if (!out) return kRiTableBadText;
  *out = nullptr;
  // Declared outside the try block, so a table half built when an exception strikes can still be
  // destroyed below.
  RiModelTable* table = nullptr;
  int rc;
  try {
    rc = Build(countries, visible_side, predicate, &table);
  } catch (const std::bad_alloc&) {
    rc = kRiTableNoMemory;
  }
  if (rc != kRiTableOk) {
    // The table is still null if Build failed before allocating it, which the destroy function
    // accepts.
    RiDestroyModelTable(table);
    return rc;
  }
  *out = table;
  return kRiTableOk;
}

void RiDestroyModelTable(RiModelTable* t) {
  if (!t) return;
  // The entries go before the arrays holding them. Either array may be null in a half-built table,
  // so each loop tests its own first.
  for (int32_t i = 0; t->syntax && i < t->country_count; ++i) SyntaxDestroyOptions(t->syntax[i]);
  for (int32_t i = 0; t->model_ids && i < t->country_count; ++i) std::free(t->model_ids[i]);
  std::free(t->countries);
  std::free(t->syntax);
  std::free(t->model_counts);
  std::free(t->model_ids);
  std::free(t->distinct_ids);
  std::free(t->model_compact);
  std::free(t->font_style);
  std::free(t->style_compact);
  std::free(t->polarities);
  std::free(t->row_classes);
  std::free(t->registry_indexes);
  std::free(t->special_symbol_tests);
  std::free(t);
}

// Swaps the summary's 1 and 2 for the segment mode; anything else becomes 3.
int32_t RiPlatePolarity(const RiModelTable* t) {
  return t->polarity_summary == 2 ? 1 : t->polarity_summary == 1 ? 2 : 3;
}

// The same swap for rows: countries all of row class 1 give mode 2, all of class 2 give mode 1, a
// mixture gives 3.
int32_t RiPlateRowsMode(const RiModelTable* t) { return t->rows_summary == 2 ? 1 : t->rows_summary == 1 ? 2 : 3; }

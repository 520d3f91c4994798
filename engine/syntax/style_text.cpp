// Style texts: "D", "D[NORMAL[P100,P101],HISTORICAL]", "ALL_COUNTRIES[ALL_SERIES]".
// A text is parsed and validated whole before anything is selected.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "syntax_internal.h"

namespace {

constexpr size_t kMaxToken = 255;
const std::string kAllCountries = "ALL_COUNTRIES", kAllSeries = "ALL_SERIES", kAllPlates = "ALL_PLATES";

// bracketed separates "NORMAL", which takes every plate of the series, from "NORMAL[]", which
// takes none. An empty plates list alone could not tell them apart.
struct SeriesItem {
  std::string series;
  bool bracketed = false;
  std::vector<std::string> plates;
};

// The same distinction one level up: "D" stands for all plates of its NORMAL series, "D[]" for
// nothing.
struct Item {
  std::string country;
  bool bracketed = false;
  std::vector<SeriesItem> series;
};

// Reads the text in one forward pass, with one method per bracket level, all moving the same p_.
// The text is borrowed and must be non-null and terminated. Blanks are not skipped and become part
// of a name. After a failure the output may be partly filled, so callers discard it.
class Parser {
 public:
  explicit Parser(const char* text) : p_(text) {}

  // item { ',' item } at the end of the text.
  bool Parse(std::vector<Item>* items) {
    for (;;) {
      Item item;
      if (!Token(&item.country)) return false;
      if (*p_ == '[') {
        ++p_;
        item.bracketed = true;
        if (!SeriesList(&item.series)) return false;
      }
      items->push_back(std::move(item));
      if (*p_ == '\0') return true;
      // Here only a ',' may follow, so a surplus ']' as in "D]" is refused.
      if (*p_ != ',') return false;
      ++p_;  // a ',' is always followed by an item, so it cannot end the text
    }
  }

 private:
  // The bracketed series list after '[' up to and including ']'; "[]" is an empty list.
  bool SeriesList(std::vector<SeriesItem>* list) {
    if (*p_ == ']') return ++p_, true;
    for (;;) {
      SeriesItem item;
      if (!Token(&item.series)) return false;
      if (*p_ == '[') {
        ++p_;
        item.bracketed = true;
        if (!PlateList(&item.plates)) return false;
      }
      list->push_back(std::move(item));
      if (*p_ == ']') return ++p_, true;
      if (*p_ != ',') return false;
      // After a ',' the loop goes back to Token, which needs at least one character, so "[A,]"
      // fails although "[]" is accepted.
      ++p_;
    }
  }

  bool PlateList(std::vector<std::string>* list) {
    if (*p_ == ']') return ++p_, true;
    for (;;) {
      std::string plate;
      if (!Token(&plate)) return false;
      list->push_back(plate);
      if (*p_ == ']') return ++p_, true;
      if (*p_ != ',') return false;
      ++p_;
    }
  }

  // Reads up to the next ',' or bracket or the end, and leaves p_ on that character for the caller
  // to judge. A name of 255 bytes passes; an empty one or one of 256 fails.
  bool Token(std::string* token) {
    const char* start = p_;
    while (*p_ && *p_ != ',' && *p_ != '[' && *p_ != ']') ++p_;
    size_t n = static_cast<size_t>(p_ - start);
    if (n == 0 || n > kMaxToken) return false;
    token->assign(start, n);
    return true;
  }

  const char* p_;
};

// Names are compared exactly, including case. The result points into the catalogue and is null for
// an unknown code.
const SyntaxCountryNode* FindCountry(const std::string& code) {
  for (const SyntaxCountryNode* c : SyntaxGetCatalogue().countries)
    if (c->code == code) return c;
  return nullptr;
}

const SyntaxSeriesNode* FindSeries(const SyntaxCountryNode* country, const std::string& id) {
  for (const SyntaxSeriesNode* s : country->series)
    if (s->id == id) return s;
  return nullptr;
}

const SyntaxPlateNode* FindPlate(const SyntaxSeriesNode* series, const std::string& id) {
  for (const SyntaxPlateNode* p : series->plates)
    if (p->id == id) return p;
  return nullptr;
}

// The countries, and of each the series, a (possibly ALL_*) name stands for.
std::vector<const SyntaxCountryNode*> Countries(const std::string& code) {
  if (code == kAllCountries) return {SyntaxGetCatalogue().countries.begin(), SyntaxGetCatalogue().countries.end()};
  const SyntaxCountryNode* c = FindCountry(code);
  return c ? std::vector<const SyntaxCountryNode*>{c} : std::vector<const SyntaxCountryNode*>{};
}

// An unknown series gives an empty list and not an error, so loops over the result simply add
// nothing.
std::vector<const SyntaxSeriesNode*> Series(const SyntaxCountryNode* country, const std::string& id) {
  if (id == kAllSeries) return country->series;
  const SyntaxSeriesNode* s = FindSeries(country, id);
  return s ? std::vector<const SyntaxSeriesNode*>{s} : std::vector<const SyntaxSeriesNode*>{};
}

// One match among all the combinations is enough: "ALL_COUNTRIES[NORMAL[P100]]" is valid as soon
// as a single country has P100 in that series. Select later takes just the places where it exists.
bool ValidPlate(const Item& item, const SeriesItem& series, const std::string& plate) {
  if (plate == kAllPlates) return true;
  for (const SyntaxCountryNode* c : Countries(item.country))
    for (const SyntaxSeriesNode* s : Series(c, series.series))
      if (FindPlate(s, plate)) return true;
  return false;
}

// Checks that each written name exists. It does not check that the text selects anything: "D[]"
// passes.
bool Validate(const std::vector<Item>& items) {
  for (const Item& item : items) {
    if (item.country != kAllCountries && !FindCountry(item.country)) return false;
    for (const SeriesItem& series : item.series) {
      if (series.series != kAllSeries) {
        bool found = false;
        for (const SyntaxCountryNode* c : Countries(item.country)) found = found || FindSeries(c, series.series);
        if (!found) return false;
      }
      for (const std::string& plate : series.plates)
        if (!ValidPlate(item, series, plate)) return false;
    }
  }
  return true;
}

// Every plate node of the (country, series, plate) triples, each once, in order.
std::vector<const SyntaxPlateNode*> Select(const std::vector<Item>& items) {
  std::vector<const SyntaxPlateNode*> selected;
  // Indexed by the plate's own catalogue index, so every index must be below the number of
  // catalogue plates. A plate named twice keeps its first place, so "D,D[NORMAL]" selects the same
  // as "D".
  std::vector<bool> taken(SyntaxGetCatalogue().plates.size(), false);
  auto add = [&](const std::string& country, const std::string& series, const std::string& plate) {
    for (const SyntaxCountryNode* c : Countries(country))
      for (const SyntaxSeriesNode* s : Series(c, series))
        for (const SyntaxPlateNode* p : s->plates)
          if ((plate == kAllPlates || p->id == plate) && !taken[p->index]) {
            taken[p->index] = true;
            selected.push_back(p);
          }
  };
  for (const Item& item : items) {
    if (!item.bracketed) {
      add(item.country, "NORMAL", kAllPlates);
      continue;
    }
    for (const SeriesItem& series : item.series) {
      if (!series.bracketed) {
        add(item.country, series.series, kAllPlates);
        continue;
      }
      for (const std::string& plate : series.plates) add(item.country, series.series, plate);
    }
  }
  return selected;
}

// Uses malloc because the copies end up in options, whose texts are released with free. Returns
// null when memory runs out.
char* CopyText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The three derived texts: countries, countries with series, and with plates too.
void DerivedTexts(const std::vector<const SyntaxPlateNode*>& plates, std::string texts[3]) {
  // Each plate is compared only with the one before it. D/NORMAL/P100, D/NORMAL/P101,
  // D/HISTORICAL/P1, F/NORMAL/P2 give "D,F", "D[NORMAL,HISTORICAL],F[NORMAL]" and
  // "D[NORMAL[P100,P101],HISTORICAL[P1]],F[NORMAL[P2]]". A country that returns after another one
  // is written again. The texts must be empty on entry.
  const SyntaxCountryNode* country = nullptr;
  const SyntaxSeriesNode* series = nullptr;
  for (const SyntaxPlateNode* p : plates) {
    bool new_country = p->country != country;
    bool new_series = new_country || p->series != series;
    if (new_country) {
      if (country) {
        texts[0] += ",";
        texts[1] += "],";
        texts[2] += "]],";
      }
      texts[0] += p->country->code;
      texts[1] += p->country->code + "[" + p->series->id;
      texts[2] += p->country->code + "[" + p->series->id + "[" + p->id;
    } else if (new_series) {
      texts[1] += "," + p->series->id;
      texts[2] += "]," + p->series->id + "[" + p->id;
    } else {
      texts[2] += "," + p->id;
    }
    country = p->country;
    series = p->series;
  }
  if (country) {
    texts[1] += "]";
    texts[2] += "]]";
  }
}

// A 3 on either side of the comparison suits everything; otherwise the two must be equal.
bool SuitsSide(int32_t plate_side, int32_t visible_side) {
  return plate_side == visible_side || plate_side == 3 || visible_side == 3;
}

}  // namespace

// The object holds its own address, so a null pointer or a plain copy at another address is
// refused.
bool SyntaxOptionsValid(const SyntaxOptions* options) { return options && options->self == options; }

// Reduces the styles that suit the visible side to one value each for rows and polarity. Rows of
// 1, 1, 2 go 1, 1, 3, and once at 3 the value stays there.
void SyntaxComputeSummaries(SyntaxOptions* options) {
  int32_t rows = 0, polarity = 0;
  bool any = false;
  for (int32_t i = 0; i < options->style_count; ++i) {
    const SyntaxPlateNode* p = options->styles[i].plate;
    if (!SuitsSide(p->side, options->visible_side)) continue;
    // 3 wins: it is "mixed or unknown"; two different classes also give 3.
    rows = !any ? p->rows : (rows == p->rows ? rows : 3);
    polarity = !any ? p->polarity : (polarity == p->polarity ? polarity : 3);
    any = true;
  }
  // When no style suits the side, the earlier summaries stay in place.
  if (!any) return;
  options->rows_summary = rows;
  options->polarity_summary = polarity;
}

// Clearing the pointers and counts makes a second call harmless. style_text is not released here,
// because it is replaced separately by SyntaxSetStyles.
void SyntaxFreeSelection(SyntaxOptions* o) {
  std::free(o->styles);
  std::free(o->fonts);
  std::free(o->countries_text);
  std::free(o->series_text);
  std::free(o->plates_text);
  o->styles = nullptr;
  o->fonts = nullptr;
  o->countries_text = o->series_text = o->plates_text = nullptr;
  o->style_count = o->font_count = 0;
}

// Builds the whole selection in a local copy and moves it into options only at the end, so an
// error leaves options unchanged. Names are not validated here; unknown ones select nothing. The
// copied self still points at options, so it is right again once the copy is written back.
int SyntaxApplyStyles(SyntaxOptions* options, const char* style_text) {
  try {
    std::vector<Item> items;
    if (!Parser(style_text).Parse(&items)) return kSyntaxBadStyleText;
    std::vector<const SyntaxPlateNode*> plates = Select(items);
    if (plates.empty()) return kSyntaxNoMemory;

    SyntaxOptions next = *options;
    // One slot per plate is enough for both arrays, as a plate adds at most one font. The zero
    // fill also supplies the terminator that strncpy leaves out when it cuts a long name.
    next.styles = static_cast<SyntaxStyleEntry*>(std::calloc(plates.size(), sizeof(SyntaxStyleEntry)));
    next.fonts = static_cast<int32_t*>(std::calloc(plates.size(), sizeof(int32_t)));
    std::string texts[3];
    DerivedTexts(plates, texts);
    next.countries_text = CopyText(texts[0]);
    next.series_text = CopyText(texts[1]);
    next.plates_text = CopyText(texts[2]);
    // All five pointers have been replaced by now, so freeing next releases only new memory and
    // not what options still owns.
    if (!next.styles || !next.fonts || !next.countries_text || !next.series_text || !next.plates_text) {
      SyntaxFreeSelection(&next);
      return kSyntaxNoMemory;
    }
    std::vector<const SyntaxCountryNode*> seen;
    next.style_count = 0;
    next.font_count = 0;
    for (const SyntaxPlateNode* p : plates) {
      SyntaxStyleEntry& e = next.styles[next.style_count++];
      // Names longer than the field are cut; nothing reads them back apart from callers' messages.
      std::strncpy(e.name, p->name.c_str(), kSyntaxNameSize - 1);
      e.plate = p;
      bool first = true;
      for (const SyntaxCountryNode* c : seen) first = first && c != p->country;
      if (first) seen.push_back(p->country);
      // Only the first plate of each country gets the row; the others get -1, so a country's row
      // is not listed twice.
      e.row = first ? SyntaxRowForCode(p->country->code) : -1;
      if (p->font) {
        bool known = false;
        // A plate may have no font. Fonts shared by several plates are listed once, in order of
        // first use.
        for (int32_t f = 0; f < next.font_count; ++f) known = known || next.fonts[f] == p->font->index;
        if (!known) next.fonts[next.font_count++] = p->font->index;
      }
    }
    SyntaxComputeSummaries(&next);
    SyntaxFreeSelection(options);
    *options = next;
    return kSyntaxOk;
  } catch (const std::bad_alloc&) {
    return kSyntaxNoMemory;
  }
}

// A null or empty text selects the usable countries. Text from the caller is parsed and validated
// first, so a wrong name is reported before anything changes.
int SyntaxSetStyles(SyntaxOptions* options, const char* style_text) {
  if (!SyntaxIsInitialized()) return kSyntaxNotInitialized;
  if (!SyntaxOptionsValid(options)) return kSyntaxBadHandle;
  const bool usable = !style_text || !*style_text;
  const char* text = usable ? SyntaxUsableCountries() : style_text;
  if (!usable) {
    try {
      std::vector<Item> items;
      if (!Parser(text).Parse(&items) || !Validate(items)) return kSyntaxBadStyleText;
    } catch (const std::bad_alloc&) {
      return kSyntaxNoMemory;
    }
  }
  // Copied before the styles are applied, so running out of memory here cannot leave new styles
  // beside the old text. It also allows the caller to pass options' own style_text, which is freed
  // further down.
  char* copy = CopyText(text);
  if (!copy) return kSyntaxNoMemory;
  // The usable list is not validated: a country without a catalogue entry simply adds nothing.
  int rc = SyntaxApplyStyles(options, text);
  if (rc != kSyntaxOk) {
    std::free(copy);
    return rc == kSyntaxBadStyleText ? kSyntaxNoMemory : rc;
  }
  std::free(options->style_text);
  options->style_text = copy;
  options->presorted = 0;
  return kSyntaxOk;
}

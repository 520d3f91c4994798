// Intermediate results: the areas and readings of a recognition, the expert that read the
// most confident symbols and one element per pass and candidate, as one XML text.
#include "ri_xml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "../font/rc.h"
#include "../modload/cs.h"
#include "model_table.h"
#include "result_records.h"
#include "sg_graph.h"
#include "sg_paths.h"
#include "sg_syntax.h"

namespace {

// No bounds or null test here: i must lie below HypothesisCount(path), which gives 0 for a null
// path or one without hypotheses.
SgHypothesis* HypothesisAt(const SgPath* path, int32_t i) {
  return reinterpret_cast<SgHypothesis*>(DuArrayItems(path->hypotheses)[i]);
}
int32_t HypothesisCount(const SgPath* path) { return path && path->hypotheses ? path->hypotheses->count : 0; }

// A null run counts as having no hits, so a range check against this also keeps HitAt from being
// reached with null.
int32_t HitCount(const SgExpertRun* run) { return run && run->syntax_results ? run->syntax_results->count : 0; }
SgSyntaxHit* HitAt(const SgExpertRun* run, int32_t i) {
  return reinterpret_cast<SgSyntaxHit*>(DuArrayItems(run->syntax_results)[i]);
}

// The candidate an area was made from, or null when its indexes no longer lead to one.
const RecognitionCandidate* CandidateOf(const RecognitionResult* result, const RecognitionArea& area) {
  if (area.pass_index < 0 || area.pass_index >= result->pass_count || !result->passes) return nullptr;
  const RecognitionPass* pass = result->passes[area.pass_index];
  // The pass must be known before this test, since candidate indexes count within one pass.
  if (!pass || area.candidate_index < 0 || area.candidate_index >= pass->candidate_count) return nullptr;
  return &pass->candidates[area.candidate_index];
}

// The syntax run behind a reading, or null.
const SgSyntaxRun* SyntaxRunOf(const PlateReading& r) {
  const SgExpertRun* run = r.candidate ? r.candidate->graph : nullptr;
  if (r.hit_index < 0 || r.hit_index >= HitCount(run)) return nullptr;
  const SgSyntaxHit* hit = HitAt(run, r.hit_index);
  return hit ? hit->run : nullptr;
}

// Start of the n-th position (consecutive records of one position index) and its length.
int32_t PositionGroups(const SgSyntaxRun* s, int32_t n, int32_t* first, int32_t* length) {
  // Returns the number of groups; first and length are written only when group n exists, so n = -1
  // merely counts. Position indexes 4, 4, 5, 7, 7 make three groups, and n = 2 gives first 3 and
  // length 2. Only neighbouring records are joined: an index that comes back later starts a new
  // group.
  int32_t groups = 0;
  for (int32_t i = 0; s && i < s->record_count;) {
    int32_t j = i + 1;
    while (j < s->record_count && s->records[j].position_index == s->records[i].position_index) ++j;
    if (groups == n && first) {
      *first = i;
      *length = j - i;
    }
    ++groups;
    i = j;
  }
  return groups;
}

// Whether hypothesis h takes up a position in expert k's reading: empty ones, ones k has no
// reading for and '-' do not. Counting positions and looking one up both use this test, which
// keeps their numbering the same.
bool Counted(const SgHypothesis* h, int32_t k) {
  if (h->empty) return false;
  const SgCandidate* c = SgReadingOf(h, k);
  return c && c->symbol != '-';
}

// Appends the pieces of the text; any allocation failure surfaces as std::bad_alloc.
class XmlText {
 public:
  void Open(int depth, const char* name) { Line(depth, "<" + std::string(name) + ">"); }
  void Close(int depth, const char* name) { Line(depth, "</" + std::string(name) + ">"); }
  // The value is put in quotes inside the element, so A<B is written as "A&lt;B" with the quotes;
  // null is written as an empty pair. Element names are not escaped anywhere in this class and
  // must be valid as they stand.
  void Text(int depth, const char* name, const char* value) {
    std::string line = "<" + std::string(name) + ">\"";
    for (const char* p = value ? value : ""; *p; ++p) {
      switch (*p) {
        case '"': line += "&quot;"; break;
        case '&': line += "&amp;"; break;
        case '<': line += "&lt;"; break;
        case '>': line += "&gt;"; break;
        default: line += *p;
      }
    }
    line += "\"</" + std::string(name) + ">";
    Line(depth, line);
  }
  void Integer(int depth, const char* name, long value) {
    Line(depth, "<" + std::string(name) + ">" + std::to_string(value) + "</" + name + ">");
  }
  const std::string& str() const { return text_; }

 private:
  void Line(int depth, const std::string& line) {
    text_.append(static_cast<size_t>(2 * depth), ' ');
    text_ += line;
    text_ += '\n';
  }
  std::string text_;
};

// A negative index or a failed lookup gives an empty text, so the country element is written
// either way.
const char* CountryCode(int32_t index) {
  const char* code = nullptr;
  if (index < 0 || CsCountryCode(index, &code) != 0 || !code) return "";
  return code;
}

void WriteRecognized(const RecognitionResult* result, XmlText& x) {
  x.Open(1, "recognized");
  // An area without readings still gets its empty element, so the n-th element stays the n-th
  // area.
  for (int32_t a = 0; a < result->area_count; ++a) {
    const RecognitionArea& area = result->areas[a];
    x.Open(2, "area");
    for (int32_t r = 0; r < area.reading_count && area.readings; ++r) {
      const PlateReading& reading = area.readings[r];
      x.Open(3, "option");
      x.Text(4, "regnum", reading.text);
      x.Integer(4, "confidence", reading.confidence);
      x.Integer(4, "char_height", reading.char_height);
      x.Text(4, "country", CountryCode(reading.country));
      x.Close(3, "option");
    }
    x.Close(2, "area");
  }
  x.Close(1, "recognized");
}

void WriteAll(const RecognitionResult* result, const RiModelTable* table, XmlText& x) {
  // The strict comparison below keeps the first path among equals, and starting from 0 means a
  // path without a confident symbol is not chosen; expert then stays -1.
  int32_t image_index = -1, area_index = -1, expert = -1, best = 0;
  for (int32_t i = 0; i < result->pass_count; ++i) {
    const RecognitionPass* pass = result->passes[i];
    for (int32_t j = 0; pass && j < pass->candidate_count; ++j) {
      const SgExpertRun* run = pass->candidates[j].graph;
      if (!run || !run->path_sets) continue;
      for (int32_t k = 0; k < run->expert_count; ++k) {
        const SgPathSet* set = run->path_sets[k];
        for (int32_t p = 0; p < SgPathCount(set); ++p) {
          // The count covers the symbols of all experts along the path, while k only tells whose
          // path set it came from.
          const int32_t n = RiConfidentCount(SgGetPath(set, p), run->expert_count);
          if (n > best) {
            best = n;
            image_index = i;
            area_index = j;
            expert = k;
          }
        }
      }
    }
  }
  // No confident symbol anywhere: point at the first candidate of the first pass that has one.
  // With no candidates at all both indexes stay -1.
  if (expert < 0) {
    for (int32_t i = 0; i < result->pass_count; ++i)
      if (result->passes[i] && result->passes[i]->candidate_count > 0) {
        image_index = i;
        area_index = 0;
        break;
      }
  }
  x.Open(1, "all");
  x.Open(2, "best_expert");
  x.Integer(3, "image_index", image_index);
  x.Integer(3, "area_index", area_index);
  // Holds -1 whichever expert was found; the expert shows through model_name alone.
  x.Integer(3, "expert_index", -1);
  // Expert k reads with the k-th distinct model of the table; a k the table does not have
  // names no model.
  if (expert >= 0 && expert < table->distinct_count && table->distinct_ids) {
    const char* name = RcGetModelCode(table->distinct_ids[expert]);
    if (name) x.Text(3, "model_name", name);
  }
  x.Close(2, "best_expert");
  for (int32_t i = 0; i < result->pass_count; ++i) {
    x.Open(2, "image");
    const RecognitionPass* pass = result->passes[i];
    // The area elements are empty but stand one per candidate, so image_index and area_index can
    // be counted out in this list. A null pass gives an image without areas.
    for (int32_t j = 0; pass && j < pass->candidate_count; ++j) {
      x.Open(3, "area");
      x.Close(3, "area");
    }
    x.Close(2, "image");
  }
  x.Close(1, "all");
}

}  // namespace

// Counts pairs of hypothesis and expert, not positions: seven hypotheses that three experts each
// read above 500 give 21. A score of exactly 500 does not count.
int32_t RiConfidentCount(const SgPath* path, int32_t expert_count) {
  int32_t n = 0;
  for (int32_t i = 0; i < HypothesisCount(path); ++i) {
    const SgHypothesis* h = HypothesisAt(path, i);
    for (int32_t k = 0; h && k < expert_count; ++k) {
      const SgCandidate* c = SgReadingOf(h, k);
      if (c && c->score > 500) ++n;
    }
  }
  return n;
}

// Same choice as in WriteAll, within one candidate: the first path with the highest count wins.
// False, with null and -1 in the outputs, when no path has a symbol above 500.
bool RiMostConfidentPath(const RecognitionCandidate* candidate, const SgPath** path, int32_t* expert) {
  *path = nullptr;
  *expert = -1;
  const SgExpertRun* run = candidate ? candidate->graph : nullptr;
  if (!run || !run->path_sets) return false;
  int32_t best = 0;
  for (int32_t k = 0; k < run->expert_count; ++k) {
    const SgPathSet* set = run->path_sets[k];
    for (int32_t p = 0; p < SgPathCount(set); ++p) {
      const int32_t n = RiConfidentCount(SgGetPath(set, p), run->expert_count);
      if (n > best) {
        best = n;
        *path = SgGetPath(set, p);
        *expert = k;
      }
    }
  }
  return *path != nullptr;
}

// On 0 the caller owns the text and releases it with free; on 3 it stays null. Without a result or
// areas the text is just the root element.
int RiWriteResultsXml(const RecognitionResult* result, char** text) {
  *text = nullptr;
  // Declared outside the try so that the handler can release it when building the text throws.
  RiModelTable* table = nullptr;
  try {
    XmlText x;
    x.Open(0, "recognition_results");
    if (result && result->area_count > 0 && result->areas) {
      if (RiCreateModelTable(result->countries ? result->countries : "", 3, nullptr, &table) != kRiTableOk ||
          !table) {
        if (table) RiDestroyModelTable(table);
        // Any failure to make the table ends here, whatever its own code was.
        return 3;
      }
      if (result->plate_count > 0) WriteRecognized(result, x);
      WriteAll(result, table, x);
      RiDestroyModelTable(table);
      table = nullptr;
    }
    x.Close(0, "recognition_results");
    // Copied out because x releases its string on return; the extra byte holds the terminating
    // zero. By now the table is already released, so a failed allocation can return directly.
    char* copy = static_cast<char*>(std::malloc(x.str().size() + 1));
    if (!copy) return 3;
    std::memcpy(copy, x.str().c_str(), x.str().size() + 1);
    *text = copy;
    return 0;
  } catch (const std::bad_alloc&) {
    if (table) RiDestroyModelTable(table);
    return 3;
  }
}

// 1 for a bad area, 2 for a bad reading. An area without readings accepts any reading index, even
// -1, because its positions come from the candidate instead.
int RiIntermediateIndexFault(const RecognitionResult* result, int32_t area, int32_t reading) {
  if (!result || result->area_count <= 0 || !result->areas || area < 0 || area >= result->area_count) return 1;
  const RecognitionArea& a = result->areas[area];
  if (a.reading_count > 0 && (reading < 0 || reading >= a.reading_count)) return 2;
  return 0;
}

// Positions are record groups of the reading's syntax run or, without readings, the counted
// hypotheses of the most confident path. When neither can be found the count is 0 and the call
// still succeeds.
int RiGetIntermediateNofPositions(const RecognitionResult* result, int32_t area, int32_t reading, int32_t* count) {
  *count = 0;
  if (RiIntermediateIndexFault(result, area, reading)) return 1;
  const RecognitionArea& a = result->areas[area];
  if (a.reading_count > 0) {
    *count = PositionGroups(SyntaxRunOf(a.readings[reading]), -1, nullptr, nullptr);
    return 0;
  }
  const SgPath* path = nullptr;
  int32_t k = -1;
  if (RiMostConfidentPath(CandidateOf(result, a), &path, &k)) {
    for (int32_t i = 0; i < HypothesisCount(path); ++i)
      if (Counted(HypothesisAt(path, i), k)) ++*count;
  }
  return 0;
}

int RiGetIntermediatePositionResults(const RecognitionResult* result, int32_t area, int32_t reading,
                                     int32_t position, char* symbol, int32_t* used, int32_t* confidence) {
  int32_t count = 0;
  // A count above 0 proves that the syntax run, or the confident path, exists and holds this
  // position; the code below relies on that and does not test again. On failure the three outputs
  // are left untouched.
  if (RiGetIntermediateNofPositions(result, area, reading, &count) != 0 || count == 0 || position < 0 ||
      position >= count)
    return 1;
  const RecognitionArea& a = result->areas[area];
  if (a.reading_count > 0) {
    const PlateReading& r = a.readings[reading];
    const SgSyntaxRun* s = SyntaxRunOf(r);
    int32_t first = 0, length = 0;
    PositionGroups(s, position, &first, &length);
    int32_t best_used = -1, best_other = -1;
    // The used side takes its first record whatever its confidence, through best_used < 0; the
    // other side needs more than -1000.
    int32_t used_confidence = -1000, other_confidence = -1000;
    for (int32_t i = first; i < first + length; ++i) {
      bool in_reading = false;
      // A record belongs to the reading when one of its characters points back to that record's
      // index.
      for (int32_t c = 0; c < r.position_count && r.characters && !in_reading; ++c)
        in_reading = r.characters[c].position && r.characters[c].position->record == i;
      const int32_t value = s->records[i].confidence;
      if (in_reading && (best_used < 0 || value > used_confidence)) {
        best_used = i;
        used_confidence = value;
      } else if (!in_reading && value > other_confidence) {
        best_other = i;
        other_confidence = value;
      }
    }
    // A record of the reading wins over the others even when weaker: used at 420 beside another at
    // 700 reports the 420 symbol with used 1. The strongest other record is reported, with used 0,
    // only when the reading has none here.
    if (best_used >= 0) {
      *symbol = static_cast<char>(s->records[best_used].symbol & 0xFF);
      *used = 1;
      *confidence = used_confidence;
    } else if (best_other >= 0) {
      *symbol = static_cast<char>(s->records[best_other].symbol & 0xFF);
      *used = 0;
      *confidence = other_confidence;
    } else {
      *symbol = 64;
      *used = 0;
      *confidence = -1000;
    }
    return 0;
  }
  const SgPath* path = nullptr;
  int32_t k = -1;
  *symbol = '$';
  *used = 0;
  *confidence = 0;
  // The same search as in the count above, so the path and expert agree with the positions
  // counted.
  if (!RiMostConfidentPath(CandidateOf(result, a), &path, &k)) return 0;
  for (int32_t i = 0, n = 0; i < HypothesisCount(path); ++i) {
    const SgHypothesis* h = HypothesisAt(path, i);
    if (!Counted(h, k)) continue;
    // n advances only on counted hypotheses: for A, '-', B, C position 2 is C, the fourth
    // hypothesis. used stays 0, as no reading took the symbol.
    if (n++ == position) {
      const SgCandidate* c = SgReadingOf(h, k);
      *symbol = c->symbol;
      *confidence = c->score;
      break;
    }
  }
  return 0;
}

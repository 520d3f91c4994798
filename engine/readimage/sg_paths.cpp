// Path sets of the segmentation graph.
#include "sg_paths.h"

#include <cstdlib>
#include <vector>

#include "sg_graph.h"

namespace {

// Lists, for one expert at a time, the ways through each line's graph and joins them line by line
// into readings of the whole run. SgEnumeratePaths makes the slots, SgLinePaths marks the columns
// that lead to the last node and then walks the graph through the Enter and Report callbacks, and
// SgCombinePathSets strings the lines' paths together. Each path owns its list of pointers but not
// the hypotheses in it, so the graph has to outlive any use of the sets.
DuValue V(const void* p) { return reinterpret_cast<DuValue>(p); }

void FreePath(SgPath* p) {
  if (!p) return;
  ArrayFree(p->hypotheses);
  std::free(p);
}

int NewSet(SgExpertRun* run, int32_t expert, SgPathSet** out) {
  *out = static_cast<SgPathSet*>(std::calloc(1, sizeof(SgPathSet)));
  if (!*out) return 3;
  (*out)->run = run;
  (*out)->expert = expert;
  if (DuArrayCreate(&(*out)->paths)) {
    std::free(*out);
    *out = nullptr;
    return 3;
  }
  return 0;
}

// Appends a path whose hypotheses are `first` followed by `second` (either may be null).
int AppendPath(SgPathSet* set, const DuArray* first, const DuArray* second) {
  auto* p = static_cast<SgPath*>(std::calloc(1, sizeof(SgPath)));
  if (!p) return 3;
  p->set = set;
  int rc = 0;
  if (first && second) rc = DuArrayConcat(first, second, &p->hypotheses);
  else if (first) rc = DuArrayCopy(first, &p->hypotheses);
  else if (second) rc = DuArrayCopy(second, &p->hypotheses);
  else rc = DuArrayCreate(&p->hypotheses);
  // Only a successful append hands the path over to the set; until then it is freed here.
  if (rc || DuArrayAppend(set->paths, V(p))) {
    FreePath(p);
    return 3;
  }
  return 0;
}

// A gap is open to every expert; any other edge needs a reading by expert k that is not '*'.
bool Enterable(const SgHypothesis* h, int32_t k) {
  if (h->empty) return true;
  const SgCandidate* c = SgReadingOf(h, k);
  return c && c->symbol != '*';
}

struct Walk {
  SgPathSet* set;
  int32_t expert;
  int32_t first_column;
  const std::vector<char>* reach;  // per column from the first node: reaches the last node
  bool failed;
};

int Enter(GraphEdge* e, void* user) {
  auto* w = static_cast<Walk*>(user);
  if (!Enterable(SgEdgeHypothesis(e), w->expert)) return 5;
  // Edges into stretches with no way on to the last node are never entered, so the walk's
  // work is bounded by the paths it reports.
  if (!(*w->reach)[static_cast<size_t>(SgNodeColumn(e->to) - w->first_column)]) return 5;
  return 0;
}

// Memory failures are also noted in failed, so SgLinePaths sees them whatever the walk returns.
// The result is 2 once the set holds kSgMaxPaths paths.
int Report(int32_t count, GraphEdge** edges, void* user) {
  auto* w = static_cast<Walk*>(user);
  DuArray* list = nullptr;
  if (DuArrayCreateSized(count, &list)) {
    w->failed = true;
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) DuArrayItems(list)[i] = V(SgEdgeHypothesis(edges[i]));
  auto* p = static_cast<SgPath*>(std::calloc(1, sizeof(SgPath)));
  if (!p || DuArrayAppend(w->set->paths, V(p))) {
    std::free(p);
    ArrayFree(list);
    w->failed = true;
    return 1;
  }
  p->set = w->set;
  p->hypotheses = list;
  return w->set->paths->count >= kSgMaxPaths ? 2 : 0;
}

}  // namespace

void SgFreePathSet(SgPathSet* set) {
  if (!set) return;
  if (set->paths) {
    for (int32_t i = 0; i < set->paths->count; ++i) FreePath(SgGetPath(set, i));
    ArrayFree(set->paths);
  }
  std::free(set);
}

int SgLinePaths(SgExpertRun* run, int32_t k) {
  for (int32_t i = 0; i < SgLineCount(run); ++i) {
    SgLine* line = SgGetLine(run, i);
    SgPathSet* set = nullptr;
    if (NewSet(run, k, &set)) return 3;
    // The new set is in place before the early exit below, so a line without usable nodes holds an
    // empty set, not a stale or null one.
    SgFreePathSet(line->path_sets[k]);
    line->path_sets[k] = set;
    if (line->first_node < 0 || line->first_node >= line->last_node) continue;
    const int32_t first = line->first_node, last = line->last_node;
    std::vector<char> reach(static_cast<size_t>(last - first + 1), 0);
    reach.back() = 1;
    // One sweep from right to left is enough because edges run to higher columns: with nodes at 0,
    // 5 and 9, the edge 5 to 9 marks 5 before the edge 0 to 5 is looked at.
    for (int32_t c = last - 1; c >= first; --c) {
      GraphNode* n = SgNodeAt(line, c);
      if (!n) continue;
      for (int32_t j = 0; j < n->outgoing->count; ++j) {
        auto* e = reinterpret_cast<GraphEdge*>(DuArrayItems(n->outgoing)[j]);
        const int32_t to = SgNodeColumn(e->to);
        if (to <= last && reach[static_cast<size_t>(to - first)] && Enterable(SgEdgeHypothesis(e), k)) {
          reach[static_cast<size_t>(c - first)] = 1;
          break;
        }
      }
    }
    Walk w{set, k, first, &reach, false};
    const int rc = GraphForEachPath(SgNodeAt(line, first), SgNodeAt(line, last), Enter, nullptr, Report, &w);
    if (rc != 0 || w.failed) return 3;
  }
  return 0;
}

int SgCombinePathSets(SgExpertRun* run, const SgPathSet* a, const SgPathSet* b, SgPathSet** out) {
  *out = nullptr;
  const int32_t na = SgPathCount(a), nb = SgPathCount(b);
  int64_t n = (a && b) ? int64_t{na} * nb : (a ? na : nb);
  // 30 and 20 paths would make 600; the cap keeps the first 25 of a, each with all 20 of b. With
  // two sets given, an empty one makes the product empty, whereas a null set leaves the other's
  // paths as they are.
  if (n > kSgMaxPaths) n = kSgMaxPaths;
  SgPathSet* set = nullptr;
  if (NewSet(run, a ? a->expert : (b ? b->expert : 0), &set)) return 3;
  int rc = 0;
  if (!a || !b) {
    const SgPathSet* only = a ? a : b;
    for (int32_t i = 0; i < n && rc == 0; ++i) rc = AppendPath(set, SgGetPath(only, i)->hypotheses, nullptr);
  } else {
    for (int32_t i = 0; i < na && set->paths->count < n && rc == 0; ++i)
      for (int32_t j = 0; j < nb && set->paths->count < n && rc == 0; ++j)
        rc = AppendPath(set, SgGetPath(a, i)->hypotheses, SgGetPath(b, j)->hypotheses);
  }
  if (rc) {
    SgFreePathSet(set);
    return 3;
  }
  *out = set;
  return 0;
}

int SgEnumeratePaths(SgExpertRun* run) {
  const int32_t experts = run->expert_count;
  if (!run->path_sets) {
    // At least one slot is asked for, since calloc of zero bytes may return null and would pass
    // for a lack of memory.
    run->path_sets = static_cast<SgPathSet**>(std::calloc(experts > 0 ? experts : 1, sizeof(SgPathSet*)));
    if (!run->path_sets) return 3;
  }
  for (int32_t i = 0; i < SgLineCount(run); ++i) {
    SgLine* line = SgGetLine(run, i);
    if (!line->path_sets) {
      line->path_sets = static_cast<SgPathSet**>(std::calloc(experts > 0 ? experts : 1, sizeof(SgPathSet*)));
      if (!line->path_sets) return 3;
    }
  }
  for (int32_t k = 0; k < experts; ++k) {
    if (SgLinePaths(run, k)) return 3;
    if (SgLineCount(run) == 0) continue;
    SgPathSet* combined = nullptr;
    // The null second set yields a copy, so the run's set can be freed apart from the line's.
    if (SgCombinePathSets(run, SgGetLine(run, 0)->path_sets[k], nullptr, &combined)) return 3;
    for (int32_t i = 1; i < SgLineCount(run); ++i) {
      SgPathSet* next = nullptr;
      const int rc = SgCombinePathSets(run, combined, SgGetLine(run, i)->path_sets[k], &next);
      SgFreePathSet(combined);
      if (rc) return 3;
      combined = next;
    }
    SgFreePathSet(run->path_sets[k]);
    run->path_sets[k] = combined;
  }
  return 0;
}

// Path sets of the segmentation graph.
#include "sg_paths.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "sg_graph.h"

namespace {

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
  if (rc || DuArrayAppend(set->paths, V(p))) {
    FreePath(p);
    return 3;
  }
  return 0;
}

bool Enterable(const SgHypothesis* h, int32_t k) {
  if (h->empty) return true;
  const SgCandidate* c = SgReadingOf(h, k);
  return c && c->symbol != '*';
}

bool Enterable(const SgHypothesis* h, int32_t k, int32_t floor) {
  return Enterable(h, k) && SgWalkScore(h, k) >= floor;
}

struct Walk {
  SgPathSet* set;
  int32_t expert;
  int32_t first_column;
  int32_t floor;
  const std::vector<char>* reach;  // per column from the first node: reaches the last node
  bool failed;
};

int Enter(GraphEdge* e, void* user) {
  auto* w = static_cast<Walk*>(user);
  if (!Enterable(SgEdgeHypothesis(e), w->expert, w->floor)) return 5;
  // Edges into stretches with no way on to the last node are never entered, so the walk's
  // work is bounded by the paths it reports.
  if (!(*w->reach)[static_cast<size_t>(SgNodeColumn(e->to) - w->first_column)]) return 5;
  return 0;
}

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

int32_t SgWalkScore(const SgHypothesis* h, int32_t k) {
  if (h->empty) return INT32_MAX;
  const SgCandidate* c = SgReadingOf(h, k);
  if (!c) return INT32_MIN;
  // The marks the syntax passes over weaken no path.
  if (c->symbol == '-' || c->symbol == '#' || c->symbol == '?') return INT32_MAX;
  return c->score;
}

int64_t SgCountLinePaths(const SgLine* line, int32_t k, int32_t floor, int64_t limit, std::vector<char>* reach) {
  const int32_t first = line->first_node, last = line->last_node;
  if (first < 0 || first >= last) {
    if (reach) reach->clear();
    return 0;
  }
  std::vector<int64_t> paths(static_cast<size_t>(last - first + 1), 0);
  paths.back() = 1;
  for (int32_t c = last - 1; c >= first; --c) {
    GraphNode* n = SgNodeAt(line, c);
    if (!n) continue;
    int64_t sum = 0;
    for (int32_t j = 0; j < n->outgoing->count; ++j) {
      auto* e = reinterpret_cast<GraphEdge*>(DuArrayItems(n->outgoing)[j]);
      const int32_t to = SgNodeColumn(e->to);
      if (to > last || to <= c || !Enterable(SgEdgeHypothesis(e), k, floor)) continue;
      sum = std::min(sum + paths[static_cast<size_t>(to - first)], limit);
    }
    paths[static_cast<size_t>(c - first)] = sum;
  }
  if (reach) {
    reach->assign(paths.size(), 0);
    for (size_t c = 0; c < paths.size(); ++c) (*reach)[c] = paths[c] > 0;
  }
  return paths.front();
}

int32_t SgPathFloor(const SgLine* line, int32_t k, int32_t max_paths) {
  const int64_t limit = int64_t{max_paths} + 1;
  if (SgCountLinePaths(line, k, INT32_MIN, limit, nullptr) <= max_paths) return INT32_MIN;
  std::vector<int32_t> scores;
  for (int32_t i = 0; i < SgEdgeCount(line); ++i) {
    const SgHypothesis* h = SgEdgeAt(line, i);
    const int32_t s = SgWalkScore(h, k);
    if (Enterable(h, k) && s != INT32_MAX) scores.push_back(s);
  }
  std::sort(scores.begin(), scores.end());
  scores.erase(std::unique(scores.begin(), scores.end()), scores.end());
  // The lowest floor under which the paths fit; the counts fall as the floor rises.
  int32_t low = 0, high = static_cast<int32_t>(scores.size());  // scores[high] fits, high == size: none
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (SgCountLinePaths(line, k, scores[static_cast<size_t>(middle)], limit, nullptr) <= max_paths) high = middle;
    else low = middle + 1;
  }
  const size_t fits = static_cast<size_t>(high);
  // A floor that leaves no path at all keeps the best of the last floor that left some, walked
  // to the limit; so does one no score reaches.
  if (fits < scores.size() && SgCountLinePaths(line, k, scores[fits], limit, nullptr) > 0) return scores[fits];
  return fits > 0 ? scores[fits - 1] : INT32_MIN;
}

int SgLinePaths(SgExpertRun* run, int32_t k) {
  for (int32_t i = 0; i < SgLineCount(run); ++i) {
    SgLine* line = SgGetLine(run, i);
    SgPathSet* set = nullptr;
    if (NewSet(run, k, &set)) return 3;
    SgFreePathSet(line->path_sets[k]);
    line->path_sets[k] = set;
    if (line->first_node < 0 || line->first_node >= line->last_node) continue;
    const int32_t first = line->first_node, last = line->last_node;
    // More paths than a set holds: the walk would keep only the first ones it meets, all through
    // the same first hypotheses. The weakest readings are left out until the rest fit.
    const int32_t floor = SgPathFloor(line, k, kSgMaxPaths);
    std::vector<char> reach;
    SgCountLinePaths(line, k, floor, 1, &reach);
    Walk w{set, k, first, floor, &reach, false};
    const int rc = GraphForEachPath(SgNodeAt(line, first), SgNodeAt(line, last), Enter, nullptr, Report, &w);
    if (rc != 0 || w.failed) return 3;
  }
  return 0;
}

int SgCombinePathSets(SgExpertRun* run, const SgPathSet* a, const SgPathSet* b, SgPathSet** out) {
  *out = nullptr;
  const int32_t na = SgPathCount(a), nb = SgPathCount(b);
  int64_t n = (a && b) ? int64_t{na} * nb : (a ? na : nb);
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

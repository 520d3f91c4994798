// A directed acyclic graph with a depth-first walk over every start-to-target path.
#include <cstdlib>

#include "du.h"

namespace {

// These values go back to callers as return codes, next to 0 for success and 1 for lack of memory.
constexpr int kEdgePresent = 20;
constexpr int kOtherGraph = 29;
constexpr int kUnknownCallbackResult = 18;

// Releases the node and its four lists, but not the edges they refer to, which GraphFree releases,
// nor the user pointer. GraphAddNode also calls this for a half-built node.
void FreeNode(GraphNode* n) {
  ArrayFree(n->predecessors);
  ArrayFree(n->successors);
  ArrayFree(n->incoming);
  ArrayFree(n->outgoing);
  std::free(n);
}

DuValue V(const void* p) { return reinterpret_cast<DuValue>(p); }

// Maps a callback's answer: 0 go on, 1 stop with 1, 2 stop with 0, other stop with 18.
int StopCode(int answer) { return answer == 1 ? 1 : answer == 2 ? 0 : kUnknownCallbackResult; }

}  // namespace

int GraphCreate(Graph** out) {
  *out = nullptr;
  // Zeroed memory matters for the failure path: if the first array cannot be created, the second
  // was not attempted and its pointer is still null.
  auto* g = static_cast<Graph*>(std::calloc(1, sizeof(Graph)));
  if (!g) return 1;
  if (DuArrayCreate(&g->nodes) || DuArrayCreate(&g->edges)) {
    ArrayFree(g->nodes);
    ArrayFree(g->edges);
    std::free(g);
    return 1;
  }
  *out = g;
  return 0;
}

// The graph owns its nodes and edges, so pointers to them end here. User data stays with the
// caller.
void GraphFree(Graph* g) {
  if (!g) return;
  for (int32_t i = 0; i < g->nodes->count; ++i) FreeNode(reinterpret_cast<GraphNode*>(DuArrayItems(g->nodes)[i]));
  for (int32_t i = 0; i < g->edges->count; ++i) std::free(reinterpret_cast<GraphEdge*>(DuArrayItems(g->edges)[i]));
  ArrayFree(g->nodes);
  ArrayFree(g->edges);
  std::free(g);
}

int GraphAddNode(Graph* g, void* user, GraphNode** out) {
  *out = nullptr;
  auto* n = static_cast<GraphNode*>(std::calloc(1, sizeof(GraphNode)));
  if (!n) return 1;
  n->graph = g;
  n->user = user;
  if (DuArrayAppend(g->nodes, V(n))) {
    std::free(n);
    return 1;
  }
  if (DuArrayCreate(&n->predecessors) || DuArrayCreate(&n->successors) || DuArrayCreate(&n->incoming) ||
      DuArrayCreate(&n->outgoing)) {
    // The new node is the last entry, so lowering the count takes it out of the graph before it is
    // freed.
    --g->nodes->count;
    FreeNode(n);
    return 1;
  }
  *out = n;
  return 0;
}

// Keeps two pairs of parallel lists: from->outgoing[i] leads to from->successors[i], and
// to->incoming[i] comes from to->predecessors[i]. GraphFindEdge depends on this. Cycles are not
// checked for, so keeping the graph acyclic is up to the caller.
int GraphAddEdge(GraphNode* from, GraphNode* to, void* user, GraphEdge** out) {
  *out = nullptr;
  if (from->graph != to->graph) return kOtherGraph;
  int32_t index = -1;
  DuArrayFind(from->successors, V(to), &index);
  if (index >= 0) return kEdgePresent;
  auto* e = static_cast<GraphEdge*>(std::calloc(1, sizeof(GraphEdge)));
  if (!e) return 1;
  *e = {from->graph, from, to, user};
  Graph* g = from->graph;
  if (DuArrayAppend(g->edges, V(e))) {
    std::free(e);
    return 1;
  }
  // Appends that succeed before one fails are taken back so the lists stay parallel.
  int outgoing = DuArrayAppend(from->outgoing, V(e));
  // A failed step sets the flags after it to 1 without trying them, so predecessors is 0 only if
  // the four appends succeeded.
  int successors = outgoing ? 1 : DuArrayAppend(from->successors, V(to));
  int incoming = successors ? 1 : DuArrayAppend(to->incoming, V(e));
  int predecessors = incoming ? 1 : DuArrayAppend(to->predecessors, V(from));
  if (predecessors) {
    // A zero flag means that append took place and must be undone. If incoming failed, its count
    // is left alone while successors and outgoing are lowered.
    if (!incoming) --to->incoming->count;
    if (!successors) --from->successors->count;
    if (!outgoing) --from->outgoing->count;
    --g->edges->count;
    std::free(e);
    return 1;
  }
  *out = e;
  return 0;
}

// A missing edge is not an error: the result is 0 and *out is null. Only nodes of different graphs
// give an error code.
int GraphFindEdge(GraphNode* from, GraphNode* to, GraphEdge** out) {
  *out = nullptr;
  if (from->graph != to->graph) return kOtherGraph;
  int32_t index = -1;
  DuArrayFind(from->successors, V(to), &index);
  if (index >= 0) *out = reinterpret_cast<GraphEdge*>(DuArrayItems(from->outgoing)[index]);
  return 0;
}

// The table is the graph's own storage, not a copy, so the caller must not free it.
int GraphGetNodes(Graph* g, int32_t* count, GraphNode*** table) {
  *count = g->nodes->count;
  *table = reinterpret_cast<GraphNode**>(g->nodes->items);
  return 0;
}

int GraphGetEdges(Graph* g, int32_t* count, GraphEdge*** table) {
  *count = g->edges->count;
  *table = reinterpret_cast<GraphEdge**>(g->edges->items);
  return 0;
}

int GraphNodeData(GraphNode* n, void** user) {
  *user = n->user;
  return 0;
}

int GraphEdgeData(GraphEdge* e, void** user) {
  *user = e->user;
  return 0;
}

// Both tables share one index: edges[i] leads to successors[i]. They belong to the node.
int GraphOutEdges(GraphNode* n, int32_t* count, GraphNode*** successors, GraphEdge*** edges) {
  *count = n->outgoing->count;
  *successors = reinterpret_cast<GraphNode**>(n->successors->items);
  *edges = reinterpret_cast<GraphEdge**>(n->outgoing->items);
  return 0;
}

// Walks backwards from target along predecessors and leaves mark at 1 on target and the nodes that
// can reach it, 0 elsewhere. The marks live in the nodes, so another call on the same graph
// overwrites them; callbacks of GraphForEachPath must not make one.
int GraphMarkReaching(GraphNode* target) {
  Graph* g = target->graph;
  for (int32_t i = 0; i < g->nodes->count; ++i) reinterpret_cast<GraphNode*>(DuArrayItems(g->nodes)[i])->mark = 0;
  DuArray* stack = nullptr;
  if (DuArrayCreateSized(g->nodes->count, &stack)) return 1;
  int32_t top = 0;
  target->mark = 1;
  DuArrayItems(stack)[top++] = V(target);
  while (top > 0) {
    auto* n = reinterpret_cast<GraphNode*>(DuArrayItems(stack)[--top]);
    for (int32_t i = 0; i < n->predecessors->count; ++i) {
      auto* p = reinterpret_cast<GraphNode*>(DuArrayItems(n->predecessors)[i]);
      if (p->mark == 1) continue;
      // Marked when pushed, not when popped; otherwise a node with two marked successors could be
      // on the stack twice.
      p->mark = 1;
      DuArrayItems(stack)[top++] = V(p);  // each node is pushed once, so the stack cannot overrun
    }
  }
  ArrayFree(stack);
  return 0;
}

// Iterative walk that calls enter on going down an edge, path on reaching target and leave on
// backing out; enter and leave may be null. With edges S-A, A-T, S-B and B-T the order is enter
// SA, enter AT, path of 2 edges, leave AT, leave SA, then the same through B. The edge array
// passed to path is reused, so it must be copied to be kept.
int GraphForEachPath(GraphNode* start, GraphNode* target, GraphEdgeCallback enter, GraphEdgeCallback leave,
                     GraphPathCallback path, void* user) {
  if (GraphMarkReaching(target)) return 1;
  // Equal start and target count as no path, so path is not called for an empty one.
  if (start->mark == 0 || start == target) return 0;
  const int32_t depth_limit = start->graph->nodes->count;
  DuArray* edges = nullptr;
  DuArray* positions = nullptr;
  // An acyclic path over n nodes has at most n - 1 edges. positions has one slot more than edges
  // because depth can reach depth_limit after a push.
  if (DuArrayCreateSized(depth_limit, &edges) || DuArrayCreateSized(depth_limit + 1, &positions)) {
    ArrayFree(edges);
    ArrayFree(positions);
    return 1;
  }
  auto** path_edges = reinterpret_cast<GraphEdge**>(edges->items);
  // next[d] is the index of the outgoing edge to try at depth d. It is advanced after the edge has
  // been dealt with, so a return to that depth continues with the following one.
  DuValue* next = DuArrayItems(positions);
  int32_t depth = 0;  // edges on the path
  int result = 0;
  GraphNode* node = start;
  next[0] = 0;

  // Pops the top edge (running leave) and returns to its start node; false means stop.
  auto pop = [&]() -> bool {
    GraphEdge* e = path_edges[--depth];
    node = e->from;
    if (leave) {
      int answer = leave(e, user);
      if (answer != 0) {
        result = StopCode(answer);
        return false;
      }
    }
    return true;
  };

  for (;;) {
    int32_t i = static_cast<int32_t>(next[depth]);
    if (i >= node->outgoing->count) {
      if (depth == 0) break;
      if (!pop()) goto done;
      ++next[depth];
      continue;
    }
    GraphEdge* e = reinterpret_cast<GraphEdge*>(DuArrayItems(node->outgoing)[i]);
    // Edges that cannot lead to target are passed over without calling enter or leave.
    if (e->to->mark == 0) {
      ++next[depth];
      continue;
    }
    if (depth >= depth_limit) {  // only a cycle can get here; refuse rather than overrun
      result = kUnknownCallbackResult;
      goto done;
    }
    path_edges[depth++] = e;
    if (enter) {
      int answer = enter(e, user);
      // Answer 5 from enter skips what lies behind this edge: leave still runs for it, and the
      // walk goes on with the next edge. From leave or path, 5 is an unknown answer and gives 18.
      if (answer == 5) {
        if (!pop()) goto done;
        ++next[depth];
        continue;
      }
      if (answer != 0) {
        // Stopping here does not unwind: leave is not called for the edges still on the path.
        result = StopCode(answer);
        goto done;
      }
    }
    // A path ends at target, so edges leaving target are not followed.
    if (e->to == target) {
      int answer = path(depth, path_edges, user);
      if (answer != 0) {
        result = StopCode(answer);
        goto done;
      }
      if (!pop()) goto done;
      ++next[depth];
      continue;
    }
    node = e->to;
    next[depth] = 0;
  }
done:
  ArrayFree(edges);
  ArrayFree(positions);
  return result;
}

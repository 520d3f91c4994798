// The searches of the syntax check: exact (question 1) and approximate
// (questions 4 and 8), depth first over one country's automaton. A branch
// records its positions into one shared candidate and takes them back when it
// returns; a hit is copied out.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "syntax_search.h"

namespace {

// Position word slots after the box index (word 4), see CmSyntaxPosition.
enum {
  kLastRecord = 0,  // word 5
  kReserved0 = 1,   // words 6 and 7
  kReserved1 = 2,
  kState = 7,  // word 12
  kClass = 8,
  kKind = 9,
  kCountry = 10,
  kValue = 11,
};

enum Counter { kMatched, kDeleted, kOther, kInserted };

// Only the counts are saved, not the arrays behind them: entries past position_count and
// list_count are dead, and the next push overwrites them. The counters are copied whole because
// counters[0] is a flag, and subtracting one step could not tell whether an earlier match had
// already set it.
struct Undo {
  int32_t counters[4];
  int32_t positions;
  int32_t list;
};

Undo Save(const CmSyntaxCandidate& c) {
  return {{c.counters[0], c.counters[1], c.counters[2], c.counters[3]}, c.position_count, c.list_count};
}

void Restore(CmSyntaxCandidate* c, const Undo& u) {
  std::memcpy(c->counters, u.counters, sizeof u.counters);
  c->position_count = u.positions;
  c->list_count = u.list;
}

// One walk over one row. Every recursive step follows a successful Push and so uses up one
// position slot, which bounds the depth by CM_SYNTAX_MAX_POSITIONS even where inserting
// transitions form a loop. The row and the input are held by reference, so both must outlive the
// object.
struct Search {
  SyntaxSearchRun* run;
  const SyntaxModelRow& row;
  const SyntaxSearchInput& in;
  CmSyntaxCandidate cand;
  bool side_only;
  int32_t keep;

  explicit Search(SyntaxSearchRun* r)
      : run(r), row(*r->row), in(*r->search), side_only(r->options->flags & kSyntaxResolveSides),
        keep(r->options->keep_confidence) {
    std::memset(&cand, 0, sizeof cand);
    // Stores the address of the field that holds the input pointer, not the input itself. Copied
    // hits carry the same address, so the search input must stay in place for as long as anyone
    // reads it through a hit.
    cand.reading = reinterpret_cast<const CmPlateArea* const*>(&run->search->input);
    cand.country_index = r->row_index;
  }

  bool Full() const { return run->hits->size() >= run->limit; }

  // Maps a symbol through its low byte. A map value outside the row's classes becomes -1, which
  // callers must test before they index the table with it.
  int32_t ClassOf(int32_t symbol) const {
    int32_t c = row.char_map[symbol & 0xFF];
    return c >= 0 && c < row.class_count ? c : -1;
  }

  // The table is stored state by state: with 40 classes, state 3 and class 5 give cell 125.
  // Neither index is checked here.
  const CmSyntaxTransition& Cell(int32_t state, int32_t cls) const {
    return row.transitions[static_cast<size_t>(state) * static_cast<size_t>(row.class_count) + cls];
  }

  // True when the precomputed lists cover this state. Accepting and EachClass otherwise fall back
  // to scanning, so both ways must give the same answer.
  bool Indexed(int32_t state) const { return state >= 0 && static_cast<size_t>(state) < row.reach.size(); }

  bool Accepting(int32_t state) const {
    if (Indexed(state)) return row.reach[state] == 2;
    return std::find(row.accepting.begin(), row.accepting.end(), state) != row.accepting.end();
  }

  // Calls visit(c) for every class c of the state with a transition (all) or with an
  // inserting one (inserts only), in class order.
  template <class Visit>
  void EachClass(int32_t state, bool inserts_only, Visit visit) const {
    // The start array needs one entry more than there are states, because the end of a state's
    // list is the start of the next one. Callers use next_state without a test, so the lists may
    // only hold classes whose next_state is not negative, as the scan below ensures.
    if (Indexed(state)) {
      const std::vector<int32_t>& start = inserts_only ? row.insert_start : row.move_start;
      const int32_t* list = inserts_only ? row.inserts.data() : row.moves.data();
      for (int32_t i = start[state], end = start[state + 1]; i < end; ++i) visit(list[i]);
      return;
    }
    for (int32_t c = 0; c < row.class_count; ++c) {
      const CmSyntaxTransition& cell = Cell(state, c);
      if (cell.next_state >= 0 && !(inserts_only && cell.consumes)) visit(c);
    }
  }

  const SyntaxInputRecord& Record(int32_t index) const { return in.input->boxes[index]; }

  // Appends one position; false when the candidate has no room (the branch ends).
  bool Push(Counter counter, int32_t character, int32_t confidence, int32_t group, int32_t entry, int32_t record,
            int32_t last_record, const SyntaxInputRecord* reserved_from, int32_t state, int32_t cls,
            const CmSyntaxTransition* cell) {
    // Both limits are tested before anything is written, so a refused push leaves the candidate as
    // it was.
    if (cand.position_count >= CM_SYNTAX_MAX_POSITIONS) return false;
    const bool ordered = cell && (cell->kind == 2 || cell->kind == 4);
    if (ordered && cand.list_count >= CM_SYNTAX_MAX_LIST) return false;
    CmSyntaxPosition& p = cand.positions[cand.position_count];
    std::memset(&p, 0, sizeof p);
    p.symbol = character;
    p.confidence = confidence;
    p.input_index = group;
    p.alternative_index = entry;
    p.box_index = record;
    p.engine[kLastRecord] = last_record;
    p.engine[kReserved0] = reserved_from ? reserved_from->extra[0] : -1;
    p.engine[kReserved1] = reserved_from ? reserved_from->extra[1] : -1;
    p.engine[kState] = state;
    p.engine[kClass] = cls;
    p.engine[kKind] = cell ? cell->kind : 0;
    p.engine[kCountry] = cell ? row.registry_index : -1;
    p.engine[kValue] = cell ? cell->value : 0;
    // The list holds indexes into positions, so this has to be stored before position_count moves
    // on.
    if (ordered) cand.list[cand.list_count++] = cand.position_count;
    ++cand.position_count;
    // counters[0] says that something has matched, [1] counts groups matched, substituted or
    // skipped, [2] counts deleted groups, and [3] the deletions made after the first match. An
    // inserted symbol uses no group and so changes none of them.
    switch (counter) {
      case kMatched:
        cand.counters[0] = 1;
        ++cand.counters[1];
        break;
      case kDeleted:
        ++cand.counters[2];
        if (cand.counters[0]) ++cand.counters[3];
        break;
      case kOther:
        ++cand.counters[1];
        break;
      case kInserted:
        break;
    }
    return true;
  }

  // Records the character of the class rather than the symbol that was read. The two differ for a
  // '?', which takes on the character of whichever class it is tried as.
  bool PushMatched(int32_t e, int32_t state, int32_t cls, const CmSyntaxTransition& cell) {
    const SyntaxSearchEntry& entry = in.entries[e];
    return Push(kMatched, row.class_char[cls], entry.confidence, entry.group, e, entry.record, entry.record,
                &Record(entry.record), state, cls, &cell);
  }

  bool PushInserted(int32_t state, int32_t cls, const CmSyntaxTransition& cell) {
    return Push(kInserted, row.class_char[cls], -1, -1, -1, -1, -1, nullptr, state, cls, &cell);
  }

  // Deleted (-2), substituted (-3) or skipped (-4) position of group g, with or without a mark class.
  bool PushGroup(Counter counter, int32_t kind, int32_t g, int32_t state, int32_t cls,
                 const CmSyntaxTransition* cell) {
    const SyntaxSearchGroup& group = in.groups[g];
    const SyntaxSearchEntry& best = in.entries[group.best_entry];
    // The kind goes into box_index, where a match has its record number. Being negative, it keeps
    // the position out of the box and the confidence figures, and RemovePositions later decides by
    // it what to drop.
    return Push(counter, cls >= 0 ? row.class_char[cls] : 0, group.best_confidence, g, -1, kind,
                in.entries[group.last].record, &Record(best.record), state, cls, cell);
  }

  void Emit() {
    // Works on a copy, because the check may alter the hit and the removal renumbers it, while the
    // search still has to unwind cand afterwards.
    CmSyntaxCandidate hit = cand;
    hit.engine_word = 1;
    hit.engine_words[0] = hit.engine_words[1] = 10;
    // The box of the matched records; a module check may replace it with its own.
    int32_t box[4] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    for (int32_t i = 0; i < hit.position_count; ++i) {
      if (hit.positions[i].box_index < 0) continue;
      const SyntaxInputRecord& r = Record(hit.positions[i].box_index);
      box[0] = std::min(box[0], r.left);
      box[1] = std::max(box[1], r.right);
      box[2] = std::min(box[2], r.top);
      box[3] = std::max(box[3], r.bottom);
    }
    // box[0] still at INT32_MAX means that no position had a record; the box is then all zeros
    // instead of the extreme start values.
    for (int k = 0; k < 4; ++k) hit.plate_box[k] = box[0] == INT32_MAX ? 0 : box[k];
    // For this row the check sees the hit with deleted and skipped positions already gone; for
    // other rows it still sees them. The removal further down covers the other rows.
    if (row.code == "P") RemovePositions(&hit);
    if (run->question == kSyntaxApproximateChecked && row.check && row.check(&hit) == 0) return;
    // The module may have changed the counts; keep them within the record.
    hit.position_count = std::clamp(hit.position_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_POSITIONS));
    hit.list_count = std::clamp(hit.list_count, 0, static_cast<int32_t>(CM_SYNTAX_MAX_LIST));
    if (in.confidences_valid) {
      int32_t lowest = 1000, count = 0;
      int64_t sum = 0;
      for (int32_t i = 0; i < hit.position_count; ++i) {
        const CmSyntaxPosition& p = hit.positions[i];
        if (p.box_index < 0) continue;
        lowest = std::min(lowest, p.confidence);
        sum += p.confidence;
        ++count;
      }
      // The mean is kept in hundredths but the minimum is not: confidences 900 and 951 give a
      // minimum of 900 and a mean of 92550. Positions without a record are left out of both, and
      // with none left both are 0.
      hit.confidence_min = count ? lowest : 0;
      hit.confidence_mean = count ? static_cast<int32_t>(sum * 100 / count) : 0;
    } else {
      hit.confidence_min = hit.confidence_mean = -1;
    }
    RemovePositions(&hit);
    try {
      run->hits->push_back(hit);
    } catch (const std::bad_alloc&) {
      // A hit that cannot be kept is dropped; the check goes on.
    }
  }

  // Drops deleted and skipped positions and renumbers the ordered symbols.
  static void RemovePositions(CmSyntaxCandidate* hit) {
    // position_count must not exceed the size of this map; Push and the clamp in Emit see to that.
    // For box indexes -2, 4, -1, 5 the map becomes -1, 0, 1, 2, and a list of 1, 3 becomes 0, 2.
    // Moving entries within the same array works because kept never gets ahead of i.
    int32_t map[CM_SYNTAX_MAX_POSITIONS];
    int32_t kept = 0;
    for (int32_t i = 0; i < hit->position_count; ++i) {
      CmSyntaxPosition p = hit->positions[i];
      if (p.box_index == -2 || p.box_index == -4) {
        map[i] = -1;
        continue;
      }
      // Inserted (-1) and substituted (-3) stay as they are; anything else negative is "no record".
      if (p.box_index < 0 && p.box_index != -3) p.box_index = -1;
      map[i] = kept;
      hit->positions[kept++] = p;
    }
    int32_t list = 0;
    for (int32_t i = 0; i < hit->list_count; ++i) {
      int32_t at = hit->list[i];
      // The range test is needed because a module check may have rewritten the list. Entries that
      // point at a dropped position go too.
      if (at >= 0 && at < hit->position_count && map[at] >= 0) hit->list[list++] = map[at];
    }
    hit->position_count = kept;
    hit->list_count = list;
  }

  // ---- exact search ----
  void Exact(int32_t state, int32_t e) {
    // Exact takes one entry at a time, and every entry must be consumed. After the last one only
    // the state counts, and no further insertion is tried.
    if (Full()) return;
    if (e == in.entry_count) {
      if (Accepting(state)) Emit();
      return;
    }
    int32_t cls = ClassOf(in.entries[e].symbol);
    if (cls < 0) return;
    const CmSyntaxTransition& cell = Cell(state, cls);
    if (cell.consumes && cell.next_state >= 0) {
      Undo u = Save(cand);
      if (PushMatched(e, state, cls, cell)) Exact(cell.next_state, e + 1);
      Restore(&cand, u);
    }
    EachClass(state, true, [&](int32_t c) {
      const CmSyntaxTransition& insert = Cell(state, c);
      Undo u = Save(cand);
      // An inserted symbol moves the automaton on but not the reading, so e stays the same.
      if (PushInserted(state, c, insert)) Exact(insert.next_state, e);
      Restore(&cand, u);
    });
  }

  // ---- approximate search ----
  struct State {
    // Passed by value down the branches, so budgets and modes need no undoing; only cand does.
    // entry is the alternative in use, and free_choice tells whether another one of the group may
    // still be chosen.
    int32_t state;
    int32_t group;
    int32_t entry;
    int32_t deletions_left;
    int32_t internal_left;
    int32_t mark_mode;  // 2 substitution, 1 deletion with a mark, 0 none
    int32_t free_choice;
  };

  // Moves past the current group and opens the choice of alternatives again. Past the last group
  // entry is -1, and Approx tests for the end before it uses entry.
  State NextGroup(State s, int32_t next_state) const {
    s.state = next_state;
    ++s.group;
    s.entry = s.group < in.group_count ? in.groups[s.group].first : -1;
    s.free_choice = 1;
    return s;
  }

  // Each group passed adds one to counters[1] or counters[2], so after the last group the
  // difference is 0 and the outcome rests on the state, provided the budget is not negative.
  bool EndAccepts(int32_t state, int32_t deletions_left) const {
    return Accepting(state) && in.group_count - cand.counters[1] - cand.counters[2] <= deletions_left;
  }

  // Tries, for the current group, each alternative as a match, then insertions in front of it, and
  // last the ways to give the group up. Every branch is explored until the hit limit is reached,
  // so a match does not rule out a deletion.
  void Approx(const State& s) {
    if (Full()) return;
    if (s.group == in.group_count) {
      if (EndAccepts(s.state, s.deletions_left)) Emit();
      return;
    }
    const SyntaxSearchGroup& g = in.groups[s.group];
    // A '?' may stand for any consuming class of the state, so all transitions are walked here and
    // not just the one its symbol would map to.
    if (in.entries[s.entry].symbol == '?') {
      EachClass(s.state, false, [&](int32_t c) {
        const CmSyntaxTransition& cell = Cell(s.state, c);
        Undo u = Save(cand);
        if (cell.consumes) {
          if (PushMatched(s.entry, s.state, c, cell)) Approx(NextGroup(s, cell.next_state));
        } else if (PushInserted(s.state, c, cell)) {
          State same = s;
          same.state = cell.next_state;
          same.free_choice = 0;
          Approx(same);
        }
        Restore(&cand, u);
      });
    } else {
      const int32_t first = s.free_choice ? g.first : s.entry;
      const int32_t last = s.free_choice ? g.last : s.entry;
      for (int32_t k = first; k <= last; ++k) {
        const int32_t symbol = in.entries[k].symbol;
        if (symbol == '~') {
          // A '~' passes the group without moving the automaton. It counts as used and not as
          // deleted, so it costs nothing from the deletion budget.
          Undo u = Save(cand);
          if (PushGroup(kOther, -4, s.group, s.state, -1, nullptr)) Approx(NextGroup(s, s.state));
          Restore(&cand, u);
          continue;
        }
        int32_t cls = ClassOf(symbol);
        if (cls < 0) continue;
        const CmSyntaxTransition& cell = Cell(s.state, cls);
        if (cell.consumes && cell.next_state >= 0) {
          Undo u = Save(cand);
          if (PushMatched(k, s.state, cls, cell)) Approx(NextGroup(s, cell.next_state));
          Restore(&cand, u);
        }
        EachClass(s.state, true, [&](int32_t c) {
          const CmSyntaxTransition& insert = Cell(s.state, c);
          Undo u = Save(cand);
          if (PushInserted(s.state, c, insert)) {
            State same = s;
            same.state = insert.next_state;
            // After an insertion the branch stays with alternative k. Otherwise each later step
            // would go through all alternatives again and reach the same combinations several
            // times. The cleared free_choice also keeps Deletions from acting on this group.
            same.entry = k;
            same.free_choice = 0;
            Approx(same);
          }
          Restore(&cand, u);
        });
      }
    }
    Deletions(s);
  }

  // Gives up the current group. Before the first match it is a leading deletion, afterwards an
  // internal one; marks are tried only when neither is open. A group whose best confidence reaches
  // keep is not deleted.
  void Deletions(const State& s) {
    if (!s.free_choice || !(s.deletions_left > 0 || s.mark_mode == 2)) return;
    const SyntaxSearchGroup& g = in.groups[s.group];
    const int32_t best = g.best_confidence;
    if (cand.counters[0] == 0 && s.deletions_left > 0 && best < keep) {
      Undo u = Save(cand);
      if (PushGroup(kDeleted, -2, s.group, s.state, -1, nullptr)) {
        State next = NextGroup(s, s.state);
        next.deletions_left = s.deletions_left - 1;
        // A leading deletion lowers the internal limit only as far as the remaining total
        // requires. With 3 deletions and 1 internal the branch goes on with 2 and 1; with 2 and 2
        // it goes on with 1 and 1.
        next.internal_left = std::min(s.internal_left, s.deletions_left - 1);
        Approx(next);
      }
      Restore(&cand, u);
    } else if (cand.counters[3] < s.internal_left || s.mark_mode == 2) {
      if (!side_only && s.deletions_left > 0 && cand.counters[3] < s.internal_left && best < keep) {
        Undo u = Save(cand);
        if (PushGroup(kDeleted, -2, s.group, s.state, -1, nullptr)) {
          State next = NextGroup(s, s.state);
          --next.deletions_left;
          --next.internal_left;
          Approx(next);
        }
        Restore(&cand, u);
      } else if (s.mark_mode != 0) {
        Marks(s, g, best);
      }
    }
    Trailing(s);
  }

  // Takes the group as one of the state's inserting classes, so the automaton moves on although
  // the reading did not offer a normal match. Mode 1 books this as a deletion and spends budget;
  // mode 2 books it as a used group.
  void Marks(const State& s, const SyntaxSearchGroup& g, int32_t best) {
    EachClass(s.state, true, [&](int32_t c) {
      const CmSyntaxTransition& cell = Cell(s.state, c);
      if (row.class_char[c] == '_') return;
      Undo u = Save(cand);
      if (s.mark_mode == 1) {
        if (s.deletions_left > 0 && best < keep && PushGroup(kDeleted, -2, s.group, s.state, c, &cell)) {
          State next = NextGroup(s, cell.next_state);
          --next.deletions_left;
          --next.internal_left;
          Approx(next);
        }
      } else {
        // A sure reading may only be taken for a mark it itself offers.
        bool allowed = in.entries[g.last].confidence < 985;
        for (int32_t k = g.first; k <= g.last && !allowed; ++k) allowed = in.entries[k].symbol == row.class_char[c];
        if (allowed && PushGroup(kOther, -3, s.group, s.state, c, &cell)) {
          State next = NextGroup(s, cell.next_state);
          // Clearing the mode limits a branch to one substitution.
          next.mark_mode = 0;
          Approx(next);
        }
      }
      Restore(&cand, u);
    });
  }

  // Deletes this position and every later one, then tests the end.
  void Trailing(const State& s) {
    // Handles readings with surplus symbols at the end. Only the total budget and the confidence
    // limit apply here, not the internal limit: three groups left with a budget of 2 fail at the
    // third, and nothing is emitted.
    Undo u = Save(cand);
    int32_t left = s.deletions_left;
    bool ok = true;
    for (int32_t gi = s.group; gi < in.group_count && ok; ++gi) {
      ok = left > 0 && in.groups[gi].best_confidence < keep && PushGroup(kDeleted, -2, gi, s.state, -1, nullptr);
      --left;
    }
    if (ok && !Full() && EndAccepts(s.state, left)) Emit();
    Restore(&cand, u);
  }
};

}  // namespace

void SyntaxExactSearch(SyntaxSearchRun* run) {
  // Without this an accepting start state would report a hit for an empty reading.
  if (run->search->entry_count == 0) return;
  Search search(run);
  search.Exact(0, 0);
}

void SyntaxApproximateSearch(SyntaxSearchRun* run) {
  const SyntaxSearchInput& in = *run->search;
  int32_t wild_first = 0, wild = 0;
  for (int32_t i = 0; i < in.entry_count; ++i) {
    if (in.entries[i].symbol != '?') continue;
    ++wild;
    if (i < 5) ++wild_first;
  }
  // Mostly wild readings would make the search explode and mean nothing.
  if (in.entry_count == 0 || wild_first >= 4 || wild == in.entry_count) return;
  const SyntaxOptions& o = *run->options;
  Search search(run);
  Search::State s{};
  s.state = 0;
  s.group = 0;
  s.entry = in.groups[0].first;
  s.deletions_left = o.max_deletions;
  // With max_deletions 0 the 1 still permits nothing, because every deletion also needs
  // deletions_left above 0.
  s.internal_left = (o.flags & kSyntaxMaxOneInternalDeletion) ? 1 : o.max_deletions;
  // Substitution wins when both flags are set.
  s.mark_mode = (o.flags & kSyntaxEnableMarkSubstitution) ? 2 : (o.flags & kSyntaxEnableMarkDeletion) ? 1 : 0;
  s.free_choice = 1;
  search.Approx(s);
}

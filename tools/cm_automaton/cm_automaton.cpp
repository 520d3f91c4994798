// Builds a country module's syntax automaton from its plate layouts.
//   korvane-cm-automaton LAYOUTS OUT
// The layouts file names the alphabet, sets, groups of literal prefixes and the
// layouts; the automaton is the minimal deterministic one over (class, reads or
// inserts), numbered breadth first, padded with empty unreachable rows up to the
// state and accepting counts the file asks for. Written to OUT in the data format
// of korvane-cm-datagen.
//
// Layouts file:
//   alphabet CHARS             every character of the plate alphabet (one class each)
//   set NAME CHARS             a token NAME reads any of CHARS
//   group NAME WORD...         a token {NAME} reads one of the literal words
//   layout TOKEN...            TOKEN: a set name, {group}, [c] inserts c, any other single character reads it
//   pad STATES ACCEPTING       the sizes of the table
//   letters CHARS              characters beyond 0-9 and A-Z that are plate characters
//                              (Latin-1 umlauts), not marks
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_files.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "korvane-cm-automaton: " << what << "\n";
  std::exit(1);
}

struct Step {
  std::set<int> classes;
  bool reads = true;
};
using Path = std::vector<Step>;

struct Layouts {
  std::string alphabet;  // ascending codes
  std::map<char, int> class_of;
  std::map<std::string, std::string> sets;
  std::map<std::string, std::vector<std::string>> groups;
  std::vector<Path> paths;
  int pad_states = 0, pad_accepting = 0;
  std::string letters;
};

int ClassOf(const Layouts& l, char c) {
  auto it = l.class_of.find(c);
  if (it == l.class_of.end()) Fail(std::string("character outside the alphabet: ") + c);
  return it->second;
}

Layouts Read(const std::string& path) {
  Layouts l;
  for (const std::string& line : tool_files::ReadInputLines(path)) {
    std::istringstream w(line);
    std::string key;
    if (!(w >> key)) continue;
    if (key == "alphabet") {
      std::string chars, more;
      while (w >> more) chars += more;
      std::sort(chars.begin(), chars.end(), [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
      });
      l.alphabet = chars;
      for (size_t i = 0; i < chars.size(); ++i) l.class_of[chars[i]] = static_cast<int>(i);
    } else if (key == "set") {
      std::string name, chars;
      w >> name >> chars;
      l.sets[name] = chars;
    } else if (key == "group") {
      std::string name, word;
      w >> name;
      while (w >> word) l.groups[name].push_back(word);
    } else if (key == "layout") {
      std::vector<Path> expanded(1);
      std::string token;
      while (w >> token) {
        std::vector<Path> next;
        if (token.size() >= 3 && token.front() == '{' && token.back() == '}') {
          auto g = l.groups.find(token.substr(1, token.size() - 2));
          if (g == l.groups.end()) Fail("unknown group " + token);
          for (const Path& p : expanded)
            for (const std::string& word : g->second) {
              Path q = p;
              for (char c : word) q.push_back({{ClassOf(l, c)}, true});
              next.push_back(q);
            }
        } else {
          Step s;
          if (token.size() == 3 && token.front() == '[' && token.back() == ']') {
            s.classes = {ClassOf(l, token[1])};
            s.reads = false;
          } else if (l.sets.count(token)) {
            for (char c : l.sets[token]) s.classes.insert(ClassOf(l, c));
          } else if (token.size() == 1) {
            s.classes = {ClassOf(l, token[0])};
          } else {
            Fail("unknown token " + token);
          }
          for (Path p : expanded) {
            p.push_back(s);
            next.push_back(p);
          }
        }
        expanded = next;
      }
      for (const Path& p : expanded) l.paths.push_back(p);
    } else if (key == "letters") {
      std::string more;
      while (w >> more) l.letters += more;
    } else if (key == "pad") {
      w >> l.pad_states >> l.pad_accepting;
    } else {
      Fail("unknown line: " + line);
    }
  }
  if (l.alphabet.empty() || l.paths.empty()) Fail("no alphabet or no layouts");
  return l;
}

struct Cell {
  int next = -1;
  bool reads = false;
};

struct Dfa {
  int classes = 0;
  std::vector<std::vector<Cell>> cells;
  std::vector<bool> accepting;
};

// Subset construction over the paths, each path a chain of NFA states.
Dfa Determinise(const Layouts& l) {
  struct Nfa {
    int path, step;
    bool operator<(const Nfa& o) const { return path != o.path ? path < o.path : step < o.step; }
  };
  Dfa d;
  d.classes = static_cast<int>(l.alphabet.size());
  std::map<std::set<Nfa>, int> number;
  std::vector<std::set<Nfa>> todo;
  std::set<Nfa> start;
  for (int p = 0; p < static_cast<int>(l.paths.size()); ++p) start.insert({p, 0});
  number[start] = 0;
  todo.push_back(start);
  for (size_t i = 0; i < todo.size(); ++i) {
    const std::set<Nfa> from = todo[i];
    std::vector<Cell> row(d.classes);
    bool accept = false;
    for (int c = 0; c < d.classes; ++c) {
      std::set<Nfa> read, insert;
      for (const Nfa& s : from) {
        const Path& p = l.paths[s.path];
        if (s.step == static_cast<int>(p.size())) continue;
        const Step& step = p[s.step];
        if (step.classes.count(c)) (step.reads ? read : insert).insert({s.path, s.step + 1});
      }
      if (!read.empty() && !insert.empty())
        Fail("a state both reads and inserts class " + std::to_string(c) + ": the table holds one of them");
      const std::set<Nfa>& to = read.empty() ? insert : read;
      if (to.empty()) continue;
      auto [it, added] = number.emplace(to, static_cast<int>(todo.size()));
      if (added) todo.push_back(to);
      row[c] = {it->second, !read.empty()};
    }
    for (const Nfa& s : from) accept = accept || s.step == static_cast<int>(l.paths[s.path].size());
    d.cells.push_back(row);
    d.accepting.push_back(accept);
  }
  return d;
}

// Moore refinement, then breadth-first numbering from the start state in class order.
Dfa Minimise(const Dfa& d) {
  const int n = static_cast<int>(d.cells.size());
  std::vector<int> block(n);
  for (int s = 0; s < n; ++s) block[s] = d.accepting[s] ? 1 : 0;
  for (;;) {
    std::map<std::vector<int>, int> signature;
    std::vector<int> next(n);
    for (int s = 0; s < n; ++s) {
      std::vector<int> key{block[s]};
      for (const Cell& c : d.cells[s]) {
        key.push_back(c.next < 0 ? -1 : block[c.next]);
        key.push_back(c.reads);
      }
      next[s] = signature.emplace(key, static_cast<int>(signature.size())).first->second;
    }
    const bool stable = std::set<int>(next.begin(), next.end()).size() == std::set<int>(block.begin(), block.end()).size();
    block = next;
    if (stable) break;
  }
  std::vector<int> order(n, -1), representative;
  std::map<int, int> block_number;
  std::vector<int> queue{0};
  block_number[block[0]] = 0;
  representative.push_back(0);
  for (size_t i = 0; i < queue.size(); ++i)
    for (const Cell& c : d.cells[queue[i]])
      if (c.next >= 0 && !block_number.count(block[c.next])) {
        block_number[block[c.next]] = static_cast<int>(representative.size());
        representative.push_back(c.next);
        queue.push_back(c.next);
      }
  Dfa m;
  m.classes = d.classes;
  for (int r : representative) {
    std::vector<Cell> row = d.cells[r];
    for (Cell& c : row)
      if (c.next >= 0) c.next = block_number[block[c.next]];
    m.cells.push_back(row);
    m.accepting.push_back(d.accepting[r]);
  }
  return m;
}

bool PlateCharacter(const Layouts& l, char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || l.letters.find(c) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: korvane-cm-automaton LAYOUTS OUT\n";
    return 2;
  }
  const Layouts l = Read(argv[1]);
  Dfa a = Minimise(Determinise(l));
  const int live = static_cast<int>(a.cells.size());
  const int live_accepting = static_cast<int>(std::count(a.accepting.begin(), a.accepting.end(), true));

  // Weights: how many layout paths take each transition; also proves every path is accepted.
  std::vector<std::vector<int>> weight(live, std::vector<int>(a.classes, 0));
  for (const Path& p : l.paths) {
    int s = 0;
    for (const Step& step : p) {
      const int c = *step.classes.begin();
      const Cell& cell = a.cells[s][c];
      if (cell.next < 0 || cell.reads != step.reads) Fail("internal: a layout path is not in the automaton");
      for (int k : step.classes) ++weight[s][k];
      s = cell.next;
    }
    if (!a.accepting[s]) Fail("internal: a layout path does not end in an accepting state");
  }

  // Padding: empty, unreachable rows. The engine counts the states as the largest
  // number referenced plus one, so the last row is always an accepting state: a padding
  // one when accepting states are to be added, else the live accepting state with the
  // highest number moves there.
  const int states = l.pad_states ? l.pad_states : live;
  const int accepting = l.pad_accepting ? l.pad_accepting : live_accepting;
  if (states < live || accepting < live_accepting) Fail("the layouts need more states or accepting states than asked");
  if (accepting - live_accepting > states - live) Fail("too few padding states for the accepting states asked");
  a.cells.resize(states, std::vector<Cell>(a.classes));
  a.accepting.resize(states, false);
  weight.resize(states, std::vector<int>(a.classes, 0));
  for (int s = states - (accepting - live_accepting); s < states; ++s) a.accepting[s] = true;
  if (accepting == live_accepting && states > live) {
    int moved = live - 1;
    while (!a.accepting[moved]) --moved;
    const int last = states - 1;
    std::swap(a.cells[moved], a.cells[last]);
    std::swap(weight[moved], weight[last]);
    a.accepting[last] = true;
    a.accepting[moved] = false;
    for (auto& row : a.cells)
      for (Cell& c : row)
        if (c.next == moved) c.next = last;
  }

  std::ostringstream out;
  {
    out << "# Syntax automaton generated by korvane-cm-automaton from the module's layouts.txt;\n"
        << "# " << live << " live states, " << live_accepting << " accepting, padded to " << states << " and "
        << accepting << ".\n";
    out << "classes " << a.classes << "\n";
    for (int c = 0; c < a.classes; ++c) {
      out << "class " << c << " " << static_cast<int>(static_cast<unsigned char>(l.alphabet[c]));
      if (c == 0) out << " 255";  // code 255 joins class 0 in every module
      out << "  # " << l.alphabet[c] << "\n";
    }
    out << "states " << states << "\naccepting";
    for (int s = 0; s < states; ++s)
      if (a.accepting[s]) out << " " << s;
    out << "\n";
    for (int s = 0; s < states; ++s)
      for (int c = 0; c < a.classes; ++c) {
        const Cell& cell = a.cells[s][c];
        if (cell.next < 0) continue;
        out << "cell " << s << " " << c << " " << cell.next << " " << (cell.reads ? 1 : 0) << " "
            << (PlateCharacter(l, l.alphabet[c]) ? 2 : 4) << " " << weight[s][c] << "\n";
      }
  }
  if (!tool_files::WriteAtomically(argv[2], out.str())) Fail(std::string("cannot write ") + argv[2]);
  std::cout << argv[2] << ": " << live << " live states (" << live_accepting << " accepting), " << states
            << " in the table\n";
  return 0;
}

// The syntax check as the syntax stage asks it: the shipped generic module's options, a
// reading of seven positions with look-alike alternatives, with and without a stray
// position for a deletion to take away.
#include <benchmark/benchmark.h>

#include <vector>

#include "korvane.h"
#include "modload/cs.h"
#include "readimage/model_table.h"
#include "syntax/syntax.h"

namespace {

// The module folder is set before the library starts and the table is created last. Return codes
// are not looked at here; Check tests the table instead before it uses it.
struct Engine {
  RiModelTable* table = nullptr;
  Engine() {
    CsSetModuleFolder(KORVANE_SYNTAX_MODULE_DIR "/");
    KorvaneInitLibrary("bench", "syntax", "engine");
    RiCreateModelTable("X_XX", 3, nullptr, &table);
  }
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// Each position lists its alternatives best first, as a character reader offers them.
std::vector<SyntaxInputRecord> Reading(const std::vector<std::vector<std::pair<char, int>>>& positions) {
  std::vector<SyntaxInputRecord> records;
  // The nested lists become one flat list in position order. Alternatives of one position share
  // its index and box and differ only in symbol and confidence.
  for (size_t p = 0; p < positions.size(); ++p)
    for (const auto& [symbol, confidence] : positions[p]) {
      SyntaxInputRecord r{};
      r.symbol = static_cast<unsigned char>(symbol);
      r.position_index = static_cast<int32_t>(p);
      r.font_code = -1;
      r.confidence = confidence;
      // Boxes are 1500 wide at a pitch of 2000: position 2 covers 4100 to 5600 and position 3
      // starts at 6100, a gap of 500.
      r.left = static_cast<int32_t>(p) * 2000 + 100;
      r.right = r.left + 1500;
      r.top = 200;
      r.bottom = 4200;
      r.extra[0] = r.extra[1] = -1;
      records.push_back(r);
    }
  return records;
}

void Check(benchmark::State& state, const std::vector<SyntaxInputRecord>& records) {
  Engine& engine = TheEngine();
  if (!engine.table || engine.table->country_count < 1) {
    state.SkipWithError("the X_XX module did not load");
    return;
  }
  // The options belong to the shared table, so the minimum confidence set here stays in force for
  // later benchmarks too.
  SyntaxOptions* options = engine.table->syntax[0];
  SyntaxSetMinConfidence(options, 0);
  SyntaxInput input{};
  // The count is of records, not positions: the seven look-alike positions give 18. The input only
  // points to the records, so the caller's vector must live until the loop ends.
  input.box_count = static_cast<int32_t>(records.size());
  input.boxes = records.data();
  input.context0 = 100;
  input.polarity_class = 1;
  input.left_edge = input.right_edge = -1;
  input.context2[2] = 3;
  input.two_lines = 2;
  int64_t options_found = 0;
  for (auto _ : state) {
    // Each check starts with an empty result and clears it before the next, so the time includes
    // releasing the options found.
    SyntaxResult result{};
    if (SyntaxCheck(options, &input, &result) != kSyntaxOk) {
      state.SkipWithError("the check failed");
      return;
    }
    options_found += result.count;
    SyntaxClearResult(&result);
  }
  // The total over all iterations is reported as an average, that is, options per check.
  state.counters["options"] = benchmark::Counter(static_cast<double>(options_found), benchmark::Counter::kAvgIterations);
}

void BM_SyntaxCheckLookAlikes(benchmark::State& state) {
  // Several pairs are nearly tied, such as 'I' at 600 against '1' at 590, so confidence alone
  // separates them only weakly.
  Check(state, Reading({{{'O', 700}, {'0', 650}, {'Q', 300}},
                        {{'8', 800}, {'B', 700}},
                        {{'I', 600}, {'1', 590}, {'L', 200}},
                        {{'1', 900}, {'I', 500}},
                        {{'0', 850}, {'O', 800}, {'D', 400}},
                        {{'5', 700}, {'S', 690}},
                        {{'8', 750}, {'B', 740}, {'3', 300}}}));
}
BENCHMARK(BM_SyntaxCheckLookAlikes);

void BM_SyntaxCheckStrayPosition(benchmark::State& state) {
  // Nine positions, of which the first and last are weak: their best confidences are 300 and 250,
  // while each position between them has an alternative of at least 650.
  Check(state, Reading({{{'1', 300}, {'I', 280}},
                        {{'P', 900}, {'R', 400}},
                        {{'J', 800}, {'T', 300}},
                        {{'T', 850}, {'I', 500}},
                        {{'4', 700}, {'A', 600}},
                        {{'8', 750}, {'B', 740}},
                        {{'8', 650}, {'B', 640}},
                        {{'4', 900}},
                        {{'1', 250}, {'I', 240}}}));
}
BENCHMARK(BM_SyntaxCheckStrayPosition);

}  // namespace

BENCHMARK_MAIN();

// The look-alike groups of one reading: a Brazilian plate of seven characters with a dot
// between letters and digits, and the longest reading the list holds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "syntax_check.h"

namespace {

// Boxes 3000 wide and 4000 high, 300 apart; a blank widens the gap by 1500.
std::vector<cm_test::Item> Plate(const std::string& text) {
  std::vector<cm_test::Item> items;
  int x = 0;
  for (char c : text) {
    if (c == ' ') {
      x += 1500;
      continue;
    }
    items.push_back({c, true, x, x + 3000, 0, 4000, 700});
    x += 3300;
  }
  return items;
}

void Settle(benchmark::State& state, const std::string& text) {
  cm_test::Reading r(Plate(text));
  const std::string read = r.Symbols();
  for (auto _ : state) {
    benchmark::DoNotOptimize(CmSettleLookAlikes(&r.candidate, kCmLookAlikePairs));
    // The next round starts from the symbols as read.
    for (size_t i = 0; i < read.size(); ++i) r.candidate.positions[i].symbol = static_cast<unsigned char>(read[i]);
  }
}

void BM_SettleSevenCharacters(benchmark::State& state) { Settle(state, "0KL 08I7"); }
void BM_SettleTwentyCharacters(benchmark::State& state) { Settle(state, "AB0I 8BO1 I80B 1OIB 8ABC"); }

BENCHMARK(BM_SettleSevenCharacters);
BENCHMARK(BM_SettleTwentyCharacters);

}  // namespace

BENCHMARK_MAIN();

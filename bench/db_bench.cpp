// Plate database: adds and look-ups per second at sizes from a thousand to a million keys
// (a look-up should cost the same at every size), and the save and load of a million keys.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/frame.h"
#include "db/db_library.h"
#include "env/du.h"

namespace {

void StartUp() {
  static const bool started = [] {
    DuInitialize("5", "0");
    DbInitialize("1.0.1");
    KorvaneSetInitializedFlag(1);
    return true;
  }();
  (void)started;
}

// Plate-like keys: two letters, a blank and seven digits, in no particular order.
std::vector<std::string> Keys(int64_t n, uint32_t salt) {
  std::vector<std::string> keys(static_cast<size_t>(n));
  uint32_t x = 2463534242u ^ salt;
  for (int64_t i = 0; i < n; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    char key[16];
    std::snprintf(key, sizeof key, "%c%c %07lld", 'A' + x % 26, 'A' + (x / 26) % 26, static_cast<long long>(i));
    keys[static_cast<size_t>(i)] = key;
  }
  return keys;
}

KorvaneDb* Filled(const std::vector<std::string>& keys) {
  KorvaneDb* db = nullptr;
  KorvaneCreateDb(&db);
  for (size_t i = 0; i < keys.size(); ++i) KorvaneAddDbEntry(db, keys[i].c_str(), static_cast<uint32_t>(i));
  return db;
}

void BM_Add(benchmark::State& state) {
  StartUp();
  const std::vector<std::string> keys = Keys(state.range(0), 1);
  for (auto _ : state) {
    KorvaneDb* db = Filled(keys);
    benchmark::DoNotOptimize(db);
    state.PauseTiming();
    KorvaneDestroyDb(db);
    state.ResumeTiming();
  }
  state.counters["adds/s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Add)->Arg(1000)->Arg(32000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Look-ups of stored keys and of keys that are not stored, half each.
void BM_Lookup(benchmark::State& state) {
  StartUp();
  const std::vector<std::string> keys = Keys(state.range(0), 1);
  std::vector<std::string> absent = Keys(4096, 99);
  for (std::string& k : absent) k.insert(0, "Z");  // stored keys have a blank third
  KorvaneDb* db = Filled(keys);
  size_t i = 0, j = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    int32_t found = 0;
    uint32_t value = 0;
    KorvaneCheckDbEntry(db, keys[i].c_str(), &found, &value);
    hits += found;
    KorvaneCheckDbEntry(db, absent[j].c_str(), &found, &value);
    hits += found;
    i = (i + 7919) % keys.size();
    j = (j + 1) % absent.size();
  }
  KorvaneDestroyDb(db);
  if (hits != static_cast<int64_t>(state.iterations())) state.SkipWithError("a stored key was not found");
  state.counters["lookups/s"] = benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lookup)->Arg(1000)->Arg(32000)->Arg(1000000);

void BM_SaveLoadMillion(benchmark::State& state) {
  StartUp();
  KorvaneDb* db = Filled(Keys(1000000, 1));
  char path[] = "/tmp/korvane-db-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  for (auto _ : state) {
    KorvaneSaveDb(path, 0, db);
    KorvaneDb* loaded = nullptr;
    if (KorvaneLoadDb(path, &loaded) != KORVANE_RETURN_OK) state.SkipWithError("load failed");
    KorvaneDestroyDb(loaded);
  }
  unlink(path);
  KorvaneDestroyDb(db);
}
BENCHMARK(BM_SaveLoadMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

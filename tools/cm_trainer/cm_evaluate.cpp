// Measures a built country module's CmScoreCharacter on characters rendered with
// seeds the training never used, with the training's fonts and with fonts it never
// saw (other cuts of the training's families, and other families), clean and
// degraded (blur, noise, 10-pixel height, JPEG quality 40):
//   korvane-cm-evaluate MODULE.so CODE TRAINING [--samples N] [--threads N] [--pieces FILE]
// Prints the top-1 accuracy of each set and the most frequent confusions, then one
// summary line; with --pieces also the accuracy on harvested pieces (korvane-cm-harvest
// with seeds the training never used), a `pieces` line. A reading counts as right when the best class shares the rendered
// character's label entry ("0O": '0' for an 'O' is right) or ties with it.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "cm_abi.h"
#include "neural/neural_library.h"
#include "pieces.h"
#include "training_plan.h"

namespace {

struct Result {
  int count = 0, correct = 0;
  std::map<std::pair<char, char>, int> confusions;
  std::map<int, std::pair<int, int>> per_font;  // font: characters, correct
};

// The family of a face: its name before the first '-', without width words.
std::string Family(std::string name) {
  name = name.substr(0, name.find('-'));
  for (const char* cut : {"Condensed", "Narrow", "Cond"})
    if (const size_t at = name.find(cut); at != std::string::npos) name.erase(at);
  return name;
}

// Entry of the label list naming each character.
std::map<char, int> Entries(const std::string& labels) {
  std::map<char, int> entry;
  int e = 0;
  for (char c : labels)
    if (c == ',')
      ++e;
    else
      entry.emplace(c, e);
  return entry;
}

Result Score(const CmNeuralModel& model, const std::map<char, int>& entry,
             const std::vector<training::Sample>& samples) {
  Result r;
  const std::string classes = model.class_string;
  std::vector<int32_t> scores(classes.size());
  for (const training::Sample& s : samples) {
    if (classes.find(s.character) == std::string::npos) continue;  // an output the scoring never reads
    training::Sample copy = s;
    model.score(48, copy.f12, 64, copy.f13, nullptr, scores.data());
    size_t best = 0;
    for (size_t p = 1; p < scores.size(); ++p)
      if (scores[p] > scores[best]) best = p;
    ++r.count;
    ++r.per_font[s.font].first;
    // Right too when the rendered character ties with the best: the module scores them as one.
    const size_t own = classes.find(s.character);
    if (classes[best] == s.character || entry.at(classes[best]) == entry.at(s.character) ||
        (own != std::string::npos && scores[own] == scores[best])) {
      ++r.correct;
      ++r.per_font[s.font].second;
    } else
      ++r.confusions[{s.character, classes[best]}];
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: korvane-cm-evaluate MODULE.so CODE TRAINING [--samples N] [--threads N]\n";
    return 2;
  }
  int samples = 100, threads = static_cast<int>(std::thread::hardware_concurrency());
  std::string pieces;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--samples") samples = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--threads") threads = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--pieces") pieces = argv[i + 1];
  }
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::cerr << dlerror() << "\n";
    return 1;
  }
  const std::string code = argv[2];
  auto initialize = reinterpret_cast<CmInitializeFunction>(dlsym(module, ("CmInitialize_" + code).c_str()));
  const char* version = nullptr;
  const CmModelSet* models = nullptr;
  if (initialize && initialize(KORVANE_CM_INTERFACE_VERSION, nullptr, &version, &models) == 0 && !models) {
    // A module of the older three-argument form: started again as the engine does.
    auto finalize = reinterpret_cast<int (*)(void)>(dlsym(module, ("CmFinalize_" + code).c_str()));
    if (finalize) finalize();
    reinterpret_cast<CmInitializeOldFunction>(reinterpret_cast<void (*)()>(initialize))(KORVANE_CM_INTERFACE_VERSION,
                                                                                      &version, &models);
  }
  if (!initialize || !models) {
    std::cerr << "the module does not initialise\n";
    return 1;
  }
  const training::TrainingPlan plan = training::ReadTrainingPlan(argv[3]);
  PreprocInitialize();
  std::vector<std::string> cuts, families;
  for (const glyphs::FontFace& f : glyphs::UnseenFonts()) {
    bool known = false;
    for (const std::string& t : plan.fonts) known = known || Family(t) == Family(f.name);
    (known ? cuts : families).push_back(f.name);
  }
  if (families.size() < 2) std::cerr << "warning: fewer than two font families the training never saw\n";
  const std::map<char, int> entry = Entries(plan.labels);
  struct Set {
    const char* name;
    std::vector<std::string> fonts;
    training::Variation variation;
  };
  // Seeds far from the training's (seed * 10 + 1 .. 6).
  const Set sets[] = {{"training fonts, clean", plan.fonts, training::CleanVariation()},
                      {"training fonts, degraded", plan.fonts, training::DegradedVariation()},
                      {"unseen cuts, clean", cuts, training::CleanVariation()},
                      {"unseen cuts, degraded", cuts, training::DegradedVariation()},
                      {"unseen families, clean", families, training::CleanVariation()},
                      {"unseen families, degraded", families, training::DegradedVariation()}};
  std::string summary = "summary " + code;
  uint64_t seed = plan.seed * 10 + 1000;
  for (const Set& set : sets) {
    const auto data =
        training::MakeSamples(training::MakeRequest(plan, set.fonts, samples, ++seed, set.variation), threads);
    if (set.fonts.empty()) continue;
    const Result r = Score(*models->neural, entry, data);
    char figure[32];
    std::snprintf(figure, sizeof figure, " %.2f", r.count ? 100.0 * r.correct / r.count : 0.0);
    summary += figure;
    std::printf("%-28s %6d characters  top-1 %.2f %%\n", set.name, r.count, r.count ? 100.0 * r.correct / r.count : 0.0);
    for (const auto& [font, figures] : r.per_font)
      std::printf("    %-28s %.2f %%\n", set.fonts[font].c_str(), 100.0 * figures.second / figures.first);
    std::vector<std::pair<int, std::pair<char, char>>> worst;
    for (const auto& [pair, n] : r.confusions) worst.push_back({n, pair});
    std::sort(worst.rbegin(), worst.rend());
    std::printf("    confusions:");
    for (size_t i = 0; i < worst.size() && i < 8; ++i)
      std::printf(" %c>%c %d", worst[i].second.first, worst[i].second.second, worst[i].first);
    std::printf("\n");
  }
  std::printf("%s\n", summary.c_str());
  if (!pieces.empty()) {
    std::vector<training::Sample> data;
    for (const training::HarvestedPiece& p : training::ReadPieces(pieces)) {
      if (entry.find(p.symbol) == entry.end()) continue;  // a non-character or a class the module lacks
      training::Sample s{};
      std::copy(p.f12, p.f12 + 48, s.f12);
      std::copy(p.f13, p.f13 + 64, s.f13);
      s.character = p.symbol;
      s.font = 0;
      data.push_back(s);
    }
    const Result r = Score(*models->neural, entry, data);
    std::printf("%-28s %6d characters  top-1 %.2f %%\n    confusions:", "harvested pieces", r.count,
                r.count ? 100.0 * r.correct / r.count : 0.0);
    std::vector<std::pair<int, std::pair<char, char>>> worst;
    for (const auto& [pair, n] : r.confusions) worst.push_back({n, pair});
    std::sort(worst.rbegin(), worst.rend());
    for (size_t i = 0; i < worst.size() && i < 12; ++i)
      std::printf(" %c>%c %d", worst[i].second.first, worst[i].second.second, worst[i].first);
    std::printf("\npieces %s %.2f\n", code.c_str(), r.count ? 100.0 * r.correct / r.count : 0.0);
  }
  return 0;
}

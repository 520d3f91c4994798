// Measures a built country module's CmScoreCharacter on characters rendered with
// seeds the training never used, with the training's fonts and with fonts it never
// saw, clean and degraded (blur, noise, 10-pixel height):
//   korvane-cm-evaluate MODULE.so CODE TRAINING [--samples N] [--threads N]
// Prints the top-1 accuracy of each set and the most frequent confusions.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "cm_abi.h"
#include "neural/neural_library.h"
#include "training_plan.h"

namespace {

struct Result {
  int count = 0, correct = 0;
  std::map<std::pair<char, char>, int> confusions;
  std::map<int, std::pair<int, int>> per_font;  // font: characters, correct
};

Result Score(const CmNeuralModel& model, const std::vector<training::Sample>& samples) {
  Result r;
  const std::string classes = model.class_string;
  std::vector<int32_t> scores(classes.size());
  for (const training::Sample& s : samples) {
    training::Sample copy = s;
    model.score(48, copy.f12, 64, copy.f13, nullptr, scores.data());
    size_t best = 0;
    for (size_t p = 1; p < scores.size(); ++p)
      if (scores[p] > scores[best]) best = p;
    ++r.count;
    ++r.per_font[s.font].first;
    if (classes[best] == s.character) {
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
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--samples") samples = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--threads") threads = std::atoi(argv[i + 1]);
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
  if (!initialize || initialize(KORVANE_CM_INTERFACE_VERSION, nullptr, &version, &models) != 0 || !models) {
    std::cerr << "the module does not initialise\n";
    return 1;
  }
  const training::TrainingPlan plan = training::ReadTrainingPlan(argv[3]);
  PreprocInitialize();
  std::vector<std::string> unseen;
  for (const glyphs::FontFace& f : glyphs::UnseenFonts()) unseen.push_back(f.name);
  struct Set {
    const char* name;
    std::vector<std::string> fonts;
    training::Variation variation;
  };
  // Seeds far from the training's (seed * 10 + 1 .. 6).
  const Set sets[] = {{"training fonts, clean", plan.fonts, training::CleanVariation()},
                      {"training fonts, degraded", plan.fonts, training::DegradedVariation()},
                      {"unseen fonts, clean", unseen, training::CleanVariation()},
                      {"unseen fonts, degraded", unseen, training::DegradedVariation()}};
  uint64_t seed = plan.seed * 10 + 1000;
  for (const Set& set : sets) {
    const auto data =
        training::MakeSamples(training::MakeRequest(plan, set.fonts, samples, ++seed, set.variation), threads);
    const Result r = Score(*models->neural, data);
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
  return 0;
}

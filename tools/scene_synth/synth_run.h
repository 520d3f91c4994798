// A whole scene set: the countries' styles in turn, one scene per index, each written as
// NAME.jpg, NAME.txt (FILE X Y WIDTH HEIGHT PLATE, tab-separated) and NAME.truth.json.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth_scene.h"
#include "synth_styles.h"

namespace synth {

struct RunOptions {
  std::vector<std::string> countries;
  int count = 10;
  uint64_t seed = 1;
  Conditions conditions;
  std::string modules;  // the source folder of the country modules (their data/ folders)
  std::string out;
};

// The module's syntax check through the engine (a '/' between lines counts as a blank).
bool Accepts(const std::string& country, const std::string& text);

// Letters and digits the module's network never issues (neither a class nor a label entry
// of its training plan) stand on none of its plates: the layouts keep only the others. A
// place left with no choice keeps its own; without a plan nothing changes.
void KeepIssuedSymbols(const std::string& plan, Layouts* layouts);

// The styles of a country as the engine reports them, joined with the module's example
// picture list, and the module's layouts. A style whose syntax holds signs other than
// letters and digits and that has no picture line comes with an empty sample. False with a message when the engine does not
// know the country or the data files are unreadable or disagree with the engine.
bool LoadCountry(const std::string& modules, const std::string& country, std::vector<Style>* styles,
                 Layouts* layouts, std::string* error);

// Seed of scene `index` of a set, and of its text.
uint64_t SceneSeed(uint64_t seed, int index, int part);

// The annotation line and the truth document of a scene.
std::string AnnotationLine(const std::string& file, const Scene& scene, const std::string& text);
std::string TruthJson(const std::string& file, const Style& style, const std::string& text, const Scene& scene);

// Starts the engine (once per process), then renders and writes the set. Files appear
// whole: each is written under a temporary name and renamed. False with a message.
bool Run(const RunOptions& options, std::string* error);

}  // namespace synth

// One German reading per iteration, the benchmark playing the engine: classification,
// the match request, the umlaut test and the verified output. In the framework cases the
// engine's template match is not part of it (its candidates are given); the D case runs the
// built module's scoring and its networks of the requested set as the engine does.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cm_abi.h"

#include "readchar_german.h"

namespace {

CmFontModel kFontModel = {"D", "D fonts", 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 30};
const char* const kFontNames[] = {"D:DIN_1451_M", "D:DIN_1451_E", "D:FE_M", "D:FE_E"};

struct Fixture {
  CmModuleDesc desc{};
  CmModuleState state{};
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray image{};
  // A letter body 40 rows high under two dots, the gap between them in rows 7 to 12.
  Fixture() {
    desc.code = "D";
    desc.neural.code = "D";
    desc.readchar.code = "D";
    desc.readchar.font_names = kFontNames;
    desc.readchar.font_count = 4;
    desc.readchar.neural_count = 1;
    desc.readchar.font_list = "D_DIN_1451M:D_DIN_1451E:D_FE";
    desc.font_model = &kFontModel;
    state.readchar.font_count = 4;
    pixels.assign(40, std::vector<uint8_t>(30, 255));
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool dots = y < 7 && ((x >= 6 && x < 11) || (x >= 19 && x < 24));
        const bool body = y > 12 && (x < 6 || x >= 24 || y > 35 || (y > 22 && y < 27));
        if (dots || body) pixels[y][x] = 0;
      }
    for (auto& r : pixels) rows.push_back(r.data());
    image.width = 30;
    image.height = 40;
    image.kind = 1;
    image.grey8 = rows.data();
  }
  int Read(int32_t reference_height) {
    CmReadcharState s{};
    CmReadcharRequest request{};
    CmCharContext context{};
    context.reference_height = reference_height;
    context.image = &image;
    CmReadcharGerman(desc, state, &s, &context, &request);
    request.results[0].classes[0] = {'A', 800};
    request.results[0].class_count = 1;
    CmReadcharGerman(desc, state, &s, &context, &request);
    request.results[0].candidate_count = 1;
    request.results[0].candidates[0] = {1, 0, 28, 39, 0.9f, 6, 'A'};
    CmReadcharGerman(desc, state, &s, &context, &request);
    CmReadcharGerman(desc, state, &s, &context, &request);
    return s.alternatives[0].output_symbol;
  }
};

// The engine's recognizer passes no reference height: no umlaut test.
void BM_GermanReadchar_NoReference(benchmark::State& st) {
  Fixture f;
  for (auto _ : st) benchmark::DoNotOptimize(f.Read(0));
}
BENCHMARK(BM_GermanReadchar_NoReference);

// A reference height the ratio does not settle: the ink is opened and the gap scanned.
void BM_GermanReadchar_GapScan(benchmark::State& st) {
  Fixture f;
  if (f.Read(40) != static_cast<char>(0xC4)) st.SkipWithError("the umlaut was not found");
  for (auto _ : st) benchmark::DoNotOptimize(f.Read(40));
}
BENCHMARK(BM_GermanReadchar_GapScan);

// ---- korvane_cm_D itself ----

// The module opened through its exports, its templates described once (as the engine does
// at start-up), and a character: the '0' of the DIN Mittelschrift cut at its own width,
// cut to its ink, 30 rows as the engine normalises it.
struct ModuleD {
  void* handle = nullptr;
  const CmModelSet* models = nullptr;
  std::vector<CmMatchDescriptor> described;
  std::vector<int> first;  // number of each network's first template
  std::vector<uint8_t> pixels;
  std::vector<uint8_t*> rows;
  CmImageArray image{};
  int width = 0, height = 0;
  CmReadcharResult last{};  // the match result of the latest reading

  ModuleD() {
    handle = ::dlopen(KORVANE_MODULE_DIR "/korvane_cm_D.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    auto init = reinterpret_cast<CmInitializeFunction>(::dlsym(handle, "CmInitialize_D"));
    const char* version = nullptr;
    if (!init || init(KORVANE_CM_INTERFACE_VERSION, nullptr, &version, &models) != 0) models = nullptr;
    if (!models) return;
    *models->readchar->font_index_slots[2] = 2;
    *models->readchar->font_index_slots[3] = 3;
    const CmFontModel& f = *models->font;
    int number = 0;
    for (int n = 0; n < f.network_count; ++n) {
      CmMatchDescriptor d{};
      f.networks[n].entry(CM_MATCH_DESCRIBE, &d);
      described.push_back(d);
      first.push_back(number);
      number += d.template_count;
    }
    const CmMatchDescriptor& zero = described[0];
    const int k = 8;  // D_DIN_1451M at 100 %
    int left = zero.widths[k], right = -1;
    for (int y = 0; y < zero.heights[k]; ++y)
      for (int x = 0; x < zero.widths[k]; ++x)
        if (zero.templates[k][y * zero.widths[k] + x] == 0) left = std::min(left, x), right = std::max(right, x);
    width = right - left + 1;
    height = zero.heights[k];
    pixels.assign(static_cast<size_t>(width) * height, 255);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[y * width + x] = zero.templates[k][y * zero.widths[k] + x + left] == 0 ? 0 : 255;
    for (int y = 0; y < height; ++y) rows.push_back(&pixels[y * width]);
    image.width = width;
    image.height = height;
    image.kind = 1;
    image.grey8 = rows.data();
  }
  ~ModuleD() {
    if (models)
      for (int n = 0; n < models->font->network_count; ++n) models->font->networks[n].entry(CM_MATCH_FREE_TEMPLATES, &described[n]);
    if (handle) ::dlclose(handle);
  }

  // The engine's match: every network holding a template of the set runs over the search
  // region; each template's best place is a candidate; the best `count` are returned.
  void Match(const CmReadcharOperation& op, CmReadcharResult* result) {
    const CmFontModel& f = *models->font;
    const CmCharacterSet* set = nullptr;
    for (int i = 0; i < f.set_count; ++i)
      if (std::strcmp(f.sets[i].name, op.character_set) == 0) set = &f.sets[i];
    std::vector<CmMatchCandidate> found;
    if (set) {
      for (int n = 0; n < f.network_count; ++n) {
        const int from = first[n], to = from + described[n].template_count;
        if (std::none_of(set->templates, set->templates + set->template_count, [&](int t) { return t >= from && t < to; }))
          continue;
        CmMatchDescriptor d = described[n];
        int margin_left = 0, margin_right = 0;
        for (int k = 0; k < d.template_count; ++k) {
          margin_left = std::max(margin_left, 3 + d.infos[k].left_margin);
          margin_right = std::max(margin_right, 3 + d.infos[k].right_margin);
        }
        d.pixels = pixels.data();
        d.rows = height;
        d.columns = width;
        d.top = -2;
        d.bottom = height + 1;
        d.left = -margin_left;
        d.right = width - 1 + margin_right;
        f.networks[n].entry(CM_MATCH_RUN, &d);
        // The window grows to the network's largest template, as the run makes it.
        int window_rows = d.bottom - d.top + 1, columns = d.right - d.left + 1;
        for (int k = 0; k < d.template_count; ++k)
          window_rows = std::max(window_rows, d.heights[k]), columns = std::max(columns, d.widths[k]);
        for (int k = 0; k < d.template_count; ++k) {
          float best = -1;
          int best_r = 0, best_c = 0;
          for (int r = 0; r <= window_rows - d.heights[k]; ++r)
            for (int c = 0; c <= columns - d.widths[k]; ++c)
              if (d.maps[k][r][c] > best) best = d.maps[k][r][c], best_r = r, best_c = c;
          const int x = d.left + best_c, y = d.top + best_r;
          found.push_back({x + d.infos[k].left_margin, y, x + d.widths[k] - 1 - d.infos[k].right_margin,
                           y + d.heights[k] - 1, best, from + k, static_cast<char>(d.infos[k].character)});
        }
        f.networks[n].entry(CM_MATCH_FREE_MAPS, &d);
      }
    }
    std::sort(found.begin(), found.end(), [](const CmMatchCandidate& a, const CmMatchCandidate& b) { return a.score > b.score; });
    result->candidate_count = std::min<int32_t>(op.count, static_cast<int32_t>(found.size()));
    for (int i = 0; i < result->candidate_count; ++i) result->candidates[i] = found[i];
    result->template_height = 30;
    result->font_model_index = 0;
  }

  // One character: scores, the best class, the match of its set (run, or the candidates
  // of an earlier run when `given` is set), the output. A reference height of the image's
  // own height sends the umlaut test through the opening and the gap scan.
  char Read(const CmReadcharResult* given = nullptr) {
    CmReadcharState s{};
    CmReadcharRequest request{};
    CmCharContext context{};
    context.image = &image;
    context.reference_height = height;
    const CmReadcharModel& r = *models->readchar;
    r.step(&s, &context, &request);
    int32_t f12[48], f13[64], scores[64];
    for (int i = 0; i < 48; ++i) f12[i] = (i * 37) % 900;
    for (int i = 0; i < 64; ++i) f13[i] = (i * 53) % 900;
    models->neural->score(48, f12, 64, f13, &context, scores);
    // The engine hands over the best class; this reading is of the '0'.
    benchmark::DoNotOptimize(scores);
    request.results[0].classes[0] = {'0', scores[0]};
    request.results[0].class_count = 1;
    r.step(&s, &context, &request);
    if (given)
      request.results[0] = *given;
    else
      Match(request.operations[0], &request.results[0]);
    last = request.results[0];
    r.step(&s, &context, &request);
    r.step(&s, &context, &request);
    return s.alternative_count > 0 ? s.alternatives[0].output_symbol : 0;
  }
};

// The D module's reading of a '0' as the engine drives it: its neural scoring, the steps
// with the umlaut test (opening and gap scan), the verified output; the candidates of
// "Set_O0" come from one earlier run of its networks.
void BM_DReadchar_Steps(benchmark::State& st) {
  ModuleD d;
  if (!d.models) {
    st.SkipWithError("korvane_cm_D does not open");
    return;
  }
  const char read = d.Read();
  if (read != '0' && read != 'O') st.SkipWithError("the '0' is not read as '0' or 'O'");
  const CmReadcharResult candidates = d.last;
  for (auto _ : st) benchmark::DoNotOptimize(d.Read(&candidates));
}
BENCHMARK(BM_DReadchar_Steps)->Unit(benchmark::kMicrosecond);

// The same with the match itself: the three networks of "Set_O0" (54 templates) run over
// the search region every time.
void BM_DReadchar_TemplateVerified(benchmark::State& st) {
  ModuleD d;
  if (!d.models) {
    st.SkipWithError("korvane_cm_D does not open");
    return;
  }
  const char read = d.Read();
  if (read != '0' && read != 'O') st.SkipWithError("the '0' is not read as '0' or 'O'");
  for (auto _ : st) benchmark::DoNotOptimize(d.Read());
}
BENCHMARK(BM_DReadchar_TemplateVerified)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The neural module: the table of the country modules' neural models, the features of a
// character and the N best classes of a model.
#include "neural_library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "../api/version_info.h"
#include "../font/code_list.h"
#include "../modload/cs.h"
#include "preproc.h"

namespace {

constexpr KvVersion kNeuralVersion = {"2", "0", "11", "Neural 2.0.11: neural model",
                                      "2.0.11 (built on Apr  9 2009 12:44:31)"};
int g_neural_initialized = 0;
std::vector<NeuralModelRow> g_models;

static_assert(sizeof(CharacterFeatures) % alignof(int32_t*) == 0, "the cache slots follow the record");

void FreeCache(CharacterFeatures* f) {
  // A slot per model, most of them never filled: only those that were are freed.
  if (f->cache)
    for (int32_t i = 0; i < f->cache_count; ++i)
      if (f->cache[i]) std::free(f->cache[i]);
}

}  // namespace

const char* NeuralGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kNeuralVersion, major, minor, build, name);
}

int NeuralInitialize(const char* version, const char* usable_countries) {
  if (g_neural_initialized) return 0;
  if (!KvVersionAgrees(version, "2.0.11")) return 4;
  NeuralLoadCountryModels(usable_countries);
  g_neural_initialized = 1;
  return 0;
}

void NeuralFinalize() {
  g_models.clear();
  g_models.shrink_to_fit();
  g_neural_initialized = 0;
}

void NeuralLoadCountryModels(const char* list) {
  // A country without neural model is skipped silently.
  ForEachCountryCode(list, [](const char* code) {
    const CmNeuralModel* model = nullptr;
    if (CsGetNeuralModel(code, &model) == 0 && model)
      NeuralAddModel(model->score, model->class_string, model->code, model->description);
  });
}

int32_t NeuralAddModel(CmScoreCharacter scorer, const char* class_string, const char* code,
                       const char* description) {
  // A model without classes or scorer cannot answer a request; it gets no row.
  if (!scorer || !class_string || !*class_string) return -1;
  NeuralModelRow row = {code, description, static_cast<int32_t>(std::strlen(class_string)), class_string, scorer};
  try {
    g_models.push_back(row);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int32_t>(g_models.size()) - 1;
}

int32_t NeuralFindModel(const char* code) {
  if (!code) return -1;
  for (size_t i = 0; i < g_models.size(); ++i)
    if (g_models[i].code && std::strcmp(g_models[i].code, code) == 0) return static_cast<int32_t>(i);
  return -1;
}

const NeuralModelRow* NeuralGetModel(int32_t id) {
  const int32_t count = NeuralGetModelCount();
  if (id < 0 || id >= count) {
    std::printf("Error wrong model %d (%d)\n", static_cast<int>(id), static_cast<int>(count));
    return nullptr;
  }
  return &g_models[id];
}

int32_t NeuralGetModelCount() { return static_cast<int32_t>(g_models.size()); }

namespace {

// One block per character: the record, its cache slots and both vectors, since a character
// is made for every piece of every area read.
int MakeRecord(const int32_t* values12, int32_t count12, const int32_t* values13, int32_t count13,
               CharacterFeatures** out) {
  const int32_t models = NeuralGetModelCount();
  const size_t slots = static_cast<size_t>(models > 0 ? models : 0);
  const size_t head = sizeof(CharacterFeatures) + slots * sizeof(int32_t*);
  const size_t size = head + sizeof(int32_t) * static_cast<size_t>(count12 + count13);
  auto* block = static_cast<unsigned char*>(std::malloc(size));
  if (!block) return 5;
  auto* f = reinterpret_cast<CharacterFeatures*>(block);
  auto* values = reinterpret_cast<int32_t*>(block + head);
  f->feature12_count = count12;
  f->feature12 = values;
  std::memcpy(values, values12, sizeof(int32_t) * count12);
  f->feature13_count = count13;
  f->feature13 = values + count12;
  std::memcpy(f->feature13, values13, sizeof(int32_t) * count13);
  f->cache_count = static_cast<int32_t>(slots);
  f->cache = slots > 0 ? reinterpret_cast<int32_t**>(block + sizeof(CharacterFeatures)) : nullptr;
  for (size_t i = 0; i < slots; ++i) f->cache[i] = nullptr;
  *out = f;
  return 0;
}

// The features of the characters a thread made last, by their images: the same piece is
// often cut again when an area is read once more (another light, another combing), and its
// features depend on its pixels alone.
class FeatureMemo {
 public:
  static constexpr int64_t kLargestImage = 1 << 14;  // pixels; larger pieces are not kept

  static bool Usable(const ImageArray& image) {
    return image.kind == 1 && image.grey8 && image.width > 0 && image.height > 0 &&
           int64_t{image.width} * image.height <= kLargestImage;
  }

  // A hash of every pixel: it picks the entries worth comparing pixel by pixel, so that a
  // miss costs one pass over the piece.
  static uint64_t Hash(const ImageArray& image) {
#if defined(__x86_64__)
    static const bool crc = __builtin_cpu_supports("sse4.2");
    if (crc) return HashCrc(image);
#endif
    return HashRows(image, [](uint64_t h, uint64_t v) {
      h = (h ^ v) * 0x9E3779B97F4A7C15ull;
      return h ^ (h >> 29);
    });
  }

  // The kept features of an image with exactly these pixels, or null.
  const int32_t* Find(const ImageArray& image, uint64_t hash) const {
    for (const Entry& e : entries_)
      if (e.hash == hash && e.width == image.width && e.height == image.height && SamePixels(e, image))
        return e.values;
    return nullptr;
  }

  void Keep(const ImageArray& image, uint64_t hash, const CharacterFeatures& f) {
    if (f.feature12_count != kFeature12Count || f.feature13_count != kFeature13Count) return;
    try {
      if (entries_.size() < kEntries) entries_.emplace_back();
      Entry& e = entries_[next_];
      next_ = (next_ + 1) % kEntries;
      // Marked unusable until it is whole.
      e.width = e.height = 0;
      e.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
      for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(&e.pixels[static_cast<size_t>(y) * image.width], image.grey8[y], image.width);
      std::memcpy(e.values, f.feature12, sizeof(int32_t) * kFeature12Count);
      std::memcpy(e.values + kFeature12Count, f.feature13, sizeof(int32_t) * kFeature13Count);
      e.hash = hash;
      e.width = image.width;
      e.height = image.height;
    } catch (const std::bad_alloc&) {
      // Nothing is kept; the features are simply computed again next time.
    }
  }

 private:
  static constexpr size_t kEntries = 128;
  struct Entry {
    uint64_t hash = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int32_t values[kFeature12Count + kFeature13Count] = {};
  };

  // The last word of a row from x on: its last eight pixels where the row has eight (some
  // seen twice then), else its pixels one by one.
  static uint64_t Tail(const uint8_t* row, int32_t x, int32_t width) {
    uint64_t tail = 0;
    if (x == width) return tail;
    if (width >= 8) {
      std::memcpy(&tail, row + width - 8, 8);
      return tail;
    }
    for (; x < width; ++x) tail = (tail << 8) | row[x];
    return tail;
  }

  // Each row in words of eight pixels and its last word.
  template <class Mix>
  static uint64_t HashRows(const ImageArray& image, Mix mix) {
    uint64_t h = (uint64_t{static_cast<uint32_t>(image.width)} << 32) ^ static_cast<uint32_t>(image.height);
    for (int32_t y = 0; y < image.height; ++y) {
      const uint8_t* row = image.grey8[y];
      int32_t x = 0;
      for (; x + 8 <= image.width; x += 8) {
        uint64_t v;
        std::memcpy(&v, row + x, 8);
        h = mix(h, v);
      }
      h = mix(h, Tail(row, x, image.width));
    }
    return h;
  }

#if defined(__x86_64__)
  // The same walk with the instruction written out here, so that no unoptimised build
  // leaves it in a function compiled without the instruction set.
  __attribute__((target("sse4.2"))) static uint64_t HashCrc(const ImageArray& image) {
    uint64_t h = (uint64_t{static_cast<uint32_t>(image.width)} << 32) ^ static_cast<uint32_t>(image.height);
    for (int32_t y = 0; y < image.height; ++y) {
      const uint8_t* row = image.grey8[y];
      int32_t x = 0;
      for (; x + 8 <= image.width; x += 8) {
        uint64_t v;
        std::memcpy(&v, row + x, 8);
        h = __builtin_ia32_crc32di(h, v);
      }
      h = __builtin_ia32_crc32di(h, Tail(row, x, image.width));
    }
    return h;
  }
#endif

  static bool SamePixels(const Entry& e, const ImageArray& image) {
    for (int32_t y = 0; y < image.height; ++y)
      if (std::memcmp(&e.pixels[static_cast<size_t>(y) * image.width], image.grey8[y], image.width) != 0)
        return false;
    return true;
  }

  std::vector<Entry> entries_;
  size_t next_ = 0;
};

thread_local FeatureMemo t_memo;

}  // namespace

int NeuralFeaturesFromInput(const ImageArray& input, CharacterFeatures** out) {
  *out = nullptr;
  PreprocRequest f12, f13;
  PreprocClearRequest(&f12);
  f12.image = &input;
  f12.feature_id = 12;
  f12.value_count = 0;
  if (PreprocMain(&f12) != kPreprocOk) return 5;
  PreprocClearRequest(&f13);
  f13.image = &input;
  f13.feature_id = 13;
  f13.value_count = 0;
  if (PreprocMain(&f13) != kPreprocOk) return 5;
  return MakeRecord(f12.values, f12.value_count, f13.values, f13.value_count, out);
}

int NeuralComputeFeatures(const ImageArray& image, CharacterFeatures** out) {
  *out = nullptr;
  const bool memo = FeatureMemo::Usable(image);
  const uint64_t hash = memo ? FeatureMemo::Hash(image) : 0;
  if (memo)
    if (const int32_t* values = t_memo.Find(image, hash))
      return MakeRecord(values, kFeature12Count, values + kFeature12Count, kFeature13Count, out);
  // Most characters are prepared in a buffer of the stack rather than a new array.
  alignas(16) uint8_t pixels[kNeuralInputRows][kNeuralInputColumns];
  uint8_t* rows[kNeuralInputRows];
  for (int32_t y = 0; y < kNeuralInputRows; ++y) rows[y] = pixels[y];
  ImageArray input = kImInvalidArray;
  if (NeuralPrepareInputInto(image, rows)) {
    input.width = kNeuralInputColumns;
    input.height = kNeuralInputRows;
    input.kind = 1;
    input.grey8 = rows;
  } else {
    input = NeuralPrepareInput(image);
    if (!ImArrayValid(input)) return 5;
  }
  const int rc = NeuralFeaturesFromInput(input, out);
  if (input.block) ImFreeArray(&input);
  if (rc == 0 && memo) t_memo.Keep(image, hash, **out);
  return rc;
}

void NeuralFreeFeatures(CharacterFeatures* features) {
  if (!features) return;
  // The vectors and the cache slots lie in the record's own block; the score lists do not.
  // The record keeps its own cache length, so a table rebuilt since cannot mislead it.
  FreeCache(features);
  std::free(features);
}

int NeuralEvaluate(CharacterFeatures* features, int32_t model_id, CmCharContext* context, int32_t wanted,
                   int32_t capacity, int32_t* out_count, CmNeuralCandidate* out_candidates) {
  *out_count = 0;
  const NeuralModelRow* row = NeuralGetModel(model_id);
  if (!row || !features) return 1;
  // A model added after the character was made has no cache slot; it is not evaluated.
  if (model_id >= features->cache_count) return 1;
  const int32_t classes = row->class_count;
  int32_t*& scores = features->cache[model_id];
  if (!scores) {
    scores = static_cast<int32_t*>(std::calloc(classes, sizeof(int32_t)));
    if (!scores) return 1;
    row->scorer(features->feature12_count, features->feature12, features->feature13_count, features->feature13,
                context, scores);
  }
  int32_t n = (wanted < 0 || wanted > classes) ? classes : wanted;
  if (n > capacity) n = capacity < 0 ? 0 : capacity;

  // The exact exchange sequence decides the order among equal scores.
  constexpr int32_t kFixed = 256;
  int32_t fixed[kFixed];
  std::vector<int32_t> heap;
  int32_t* order = fixed;
  if (classes > kFixed) {
    try {
      heap.resize(classes);
    } catch (const std::bad_alloc&) {
      return 1;
    }
    order = heap.data();
  }
  for (int32_t i = 0; i < classes; ++i) order[i] = i;
  for (int32_t r = 0; r < n; ++r)
    for (int32_t i = r + 1; i < classes; ++i)
      if (scores[order[i]] > scores[order[r]]) std::swap(order[r], order[i]);
  for (int32_t k = 0; k < n; ++k) {
    out_candidates[k].symbol = row->class_string[order[k]];
    out_candidates[k].score = scores[order[k]];
  }
  *out_count = n;
  return 0;
}

// The character recognizer's start-up: the readchar model table and the global font index.
#include <cstddef>
#include <cstring>
#include <new>

#include "../api/version_info.h"
#include "../modload/cs.h"
#include "code_list.h"
#include "rc.h"

namespace {
constexpr KvVersion kRcVersion = {"2", "0", "0", "RC 2.0.0: character recognizer",
                                  "2.0.0 (built on May 14 2009 15:09:06)"};
// A font name is a short identifier ("D:DIN_1451_M"); longer texts are cut when copied.
constexpr size_t kMaxFontName = 255;

// While this is set, a further RcInitialize returns 0 before it looks at the version arguments;
// RcFinalize clears it, so the tables can then be loaded afresh.
int g_initialized = 0;
// A row's position is its model id, so rows are only appended until RcFinalize empties the table.
// RcGetModel and RcGetModelCode hand out pointers into these rows, which a later append or
// RcFinalize can invalidate.
std::vector<RcModelRow> g_models;
std::vector<std::string> g_font_names;  // every row's names, row by row: the global font index

// Modules see the engine's array through their own declaration of it.
static_assert(sizeof(CmImageArray) == sizeof(ImageArray));
// RcInitCharContext casts between the two types without converting, so a field moved in only one
// of them has to stop the build here.
static_assert(offsetof(CmImageArray, width) == offsetof(ImageArray, width));
static_assert(offsetof(CmImageArray, height) == offsetof(ImageArray, height));
static_assert(offsetof(CmImageArray, kind) == offsetof(ImageArray, kind));
static_assert(offsetof(CmImageArray, block) == offsetof(ImageArray, block));
static_assert(offsetof(CmImageArray, grey8) == offsetof(ImageArray, grey8));
static_assert(offsetof(CmImageArray, blue16) == offsetof(ImageArray, blue16));

// Contexts keep this object's address, so it needs static lifetime.
const ImageArray kInvalid = kImInvalidArray;

}  // namespace

const char* RcGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kRcVersion, major, minor, build, name);
}

int RcInitialize(const char* major, const char* minor, const char* usable_countries) {
  if (g_initialized) return 0;
  if (!major || !minor || std::strcmp(major, "2") != 0 || std::strcmp(minor, "0") != 0) return 4;
  RcLoadCountryModels(usable_countries);
  g_initialized = 1;
  return 0;
}

int RcFinalize() {
  g_models.clear();
  g_models.shrink_to_fit();
  g_font_names.clear();
  g_font_names.shrink_to_fit();
  g_initialized = 0;
  return 0;
}

void RcLoadCountryModels(const char* list) {
  // A country without readchar model is skipped silently.
  ForEachCountryCode(list, [](const char* code) {
    if (std::strlen(code) >= 100) return;
    const CmReadcharModel* model = nullptr;
    if (CsGetReadcharModel(code, &model) == 0 && model) RcAddModel(model);
  });
}

// Returns the new row's id, or -1 for a null model, a model without a step procedure, or exhausted
// memory.
int RcAddModel(const CmReadcharModel* model) {
  if (!model || !model->step) return -1;
  try {
    RcModelRow row;
    row.code = model->code ? model->code : "";
    row.description = model->description ? model->description : "";
    row.step = model->step;
    const int32_t count = model->font_names ? model->font_count : 0;
    for (int32_t i = 0; i < count; ++i) {
      // A null name is kept as an empty string, so that later names stay level with their entries
      // in font_index_slots.
      const char* name = model->font_names[i] ? model->font_names[i] : "";
      row.font_names.emplace_back(name, strnlen(name, kMaxFontName));
    }
    // Room in the index is claimed before the row is added, so running out of memory at this point
    // leaves both tables as they were.
    g_font_names.reserve(g_font_names.size() + row.font_names.size());
    g_models.push_back(row);
    for (size_t i = 0; i < row.font_names.size(); ++i) {
      g_font_names.push_back(row.font_names[i]);
      // The module learns the numbers by which the engine reports its typefaces.
      int32_t* slot = model->font_index_slots ? model->font_index_slots[i] : nullptr;
      // The lookup finds the first equal name, so a repeated name yields its earlier number. If
      // the first model brings A and B (0, 1) and the second B and C (2, 3), the second model's
      // slots receive 1 and 3.
      if (slot) *slot = RcGetFontIndex(row.font_names[i].c_str());
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int32_t>(g_models.size()) - 1;
}

int32_t RcFindModelByFont(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_models.size(); ++i)
    for (const auto& font : g_models[i].font_names)
      if (font == name) return static_cast<int32_t>(i);
  return -1;
}

int32_t RcGetFontIndex(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_font_names.size(); ++i)
    if (g_font_names[i] == name) return static_cast<int32_t>(i);
  return -1;
}

const char* RcGetModelCode(int32_t id) {
  if (id < 0 || id >= RcGetModelCount()) return nullptr;
  return g_models[id].code.c_str();
}

int32_t RcGetModelCount() { return static_cast<int32_t>(g_models.size()); }

const RcModelRow* RcGetModel(int32_t id) {
  if (id < 0 || id >= RcGetModelCount()) return nullptr;
  return &g_models[id];
}

void RcInitCharContext(CmCharContext* context, const ImageArray* image) {
  // Fields not assigned below are left zero for the module. The image is referenced, not copied,
  // so it must outlive the context.
  std::memset(context, 0, sizeof *context);
  context->image = reinterpret_cast<const CmImageArray*>(image);
  context->image_again = reinterpret_cast<const CmImageArray*>(image);
  context->empty[0] = reinterpret_cast<const CmImageArray*>(&kInvalid);
  context->empty[1] = reinterpret_cast<const CmImageArray*>(&kInvalid);
}

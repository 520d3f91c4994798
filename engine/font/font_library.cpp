// The font model table: one row per country module's compiled template networks, built once
// at start-up; networks are described once and their decoded templates kept.
#include <algorithm>
#include <cstring>
#include <new>

#include "../api/version_info.h"
#include "../modload/cs.h"
#include "code_list.h"
#include "font_model.h"

namespace {
// Builds and answers queries on an in-memory table with one row per font model, each row
// flattening the templates of several networks into one numbered list. A row is filled in a fixed
// order: networks first, then character sets, range sets and links, because the later steps check
// their numbers against the finished template list. Start-up loads rows through the country list,
// lookups turn names into indices that the other getters take, and FontFreeTemplates hands the
// decoded templates back to their networks and empties the table. The table is shared by all these
// functions, and nothing here locks it.
constexpr KvVersion kFontVersion = {"2", "0", "0", "Font model library", "2.0.0 (built on May 14 2009 15:09:08)"};
constexpr KvVersion kMatchVersion = {"2", "0", "2", "no information available",
                                     "2.0.2 (built on May 14 2009 15:09:07)"};
constexpr const char* kAllTemplates = "ALL_TEMPLATES";
// Far above any module's network (at most 102 templates); guards against a corrupt count.
constexpr int32_t kMaxTemplatesPerNetwork = 100000;
// Search margins beyond this many pixels are no margins a character could need; such a
// range is ignored rather than letting it size a window.
constexpr int32_t kMaxRange = 1000;

int g_initialized = 0;
// A model's position here is the index callers hold, so rows are only appended, or all dropped
// together.
std::vector<FontModelRow> g_models;

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

template <class T>
bool Contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Describes one network and appends its templates; false when the network's description is unusable.
bool AddNetwork(FontModelRow* row, const CmMatchNetwork& source) {
  // Every check comes before the first change to the row, so a refused network leaves the row's
  // templates and numbering as they were.
  if (!source.entry) return false;
  FontNetworkRow net;
  net.name = Text(source.name);
  net.entry = source.entry;
  // Zeroed first so that a field the describe call leaves alone reads as a null pointer or a zero
  // count, which the checks below can tell apart from real data.
  std::memset(&net.descriptor, 0, sizeof net.descriptor);
  source.entry(CM_MATCH_DESCRIBE, &net.descriptor);
  const CmMatchDescriptor& d = net.descriptor;
  const int32_t k = d.template_count;
  if (k < 0 || k > kMaxTemplatesPerNetwork) return false;
  if (k > 0 && (!d.widths || !d.heights || !d.templates || !d.infos)) return false;
  for (int32_t i = 0; i < k; ++i) {
    // The two margins are summed in 64 bits because two large 32-bit values could overflow and
    // slip under the width. They may use up the whole width: 4 and 6 pass for a template 10 wide,
    // 5 and 6 do not.
    const CmTemplateInfo& info = d.infos[i];
    if (d.widths[i] <= 0 || d.heights[i] <= 0 || d.widths[i] > kImMaxSide || d.heights[i] > kImMaxSide ||
        !d.templates[i] || info.left_margin < 0 || info.right_margin < 0 ||
        int64_t{info.left_margin} + info.right_margin > d.widths[i])
      return false;
  }
  const int32_t network = static_cast<int32_t>(row->networks.size());
  // Template numbers run on across the networks of a row. If the first network has 40 templates,
  // the second starts at 40, and its template with index 3 is number 43 of the row.
  net.first_template = static_cast<int32_t>(row->templates.size());
  for (int32_t i = 0; i < k; ++i) {
    FontTemplate t;
    t.pixels = d.templates[i];
    t.width = d.widths[i];
    t.height = d.heights[i];
    t.network = network;
    t.index = i;
    // Points into the descriptor's own data, as the descriptor's lists are not copied here; it
    // must not be used once the network has been told to free its templates.
    t.info = &d.infos[i];
    net.max_width = std::max(net.max_width, t.width);
    net.max_height = std::max(net.max_height, t.height);
    row->templates.push_back(std::move(t));
  }
  OsMutexCreate(&net.lock);
  row->networks.push_back(std::move(net));
  return true;
}

int32_t FindSet(const FontModelRow& row, const std::string& name) {
  for (size_t i = 0; i < row.sets.size(); ++i)
    if (row.sets[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// Adds a set; false when the row has one of that name or a number names no template.
bool AddSet(FontModelRow* row, const std::string& name, const int32_t* numbers, int32_t count) {
  // Names must be unique within a row because FindSet returns the first match, which would leave a
  // second set of that name out of reach.
  if (FindSet(*row, name) >= 0) return false;
  FontCharacterSet set;
  set.name = name;
  const int32_t templates = static_cast<int32_t>(row->templates.size());
  for (int32_t i = 0; i < count; ++i) {
    // Without a number list the set takes the templates 0 to count - 1 in order, which is how the
    // set of all templates is made.
    const int32_t t = numbers ? numbers[i] : i;
    if (t < 0 || t >= templates) return false;
    // A number given twice counts once, and each network is listed once, in the order its
    // templates first appear: templates 43, 2, 43 with 40 in the first network give templates 43,
    // 2 and networks 1, 0.
    if (Contains(set.templates, t)) continue;
    set.templates.push_back(t);
    if (!Contains(set.networks, row->templates[t].network)) set.networks.push_back(row->templates[t].network);
  }
  row->sets.push_back(std::move(set));
  return true;
}

// Range sets must be added in order from 0, after all networks: each call appends one slot to
// every template and network, and slot s is then addressed by the set's number.
bool AddRangeSet(FontModelRow* row, const CmFontModel& model, int32_t s) {
  const std::string name = Text(model.range_set_names ? model.range_set_names[s] : nullptr);
  if (!model.range_set_names || !model.range_set_names[s] || Contains(row->range_sets, name)) return false;
  row->range_sets.push_back(name);
  for (auto& t : row->templates) t.ranges.emplace_back();
  for (auto& n : row->networks) n.ranges.emplace_back();
  // Templates the module's table does not reach keep no range and never match.
  const int32_t reach = std::min<int32_t>(static_cast<int32_t>(row->templates.size()),
                                          model.templates ? model.template_count : 0);
  for (int32_t i = 0; i < reach; ++i) {
    const int32_t* r = model.templates[i].ranges;
    // Each set takes four values, above, below, left and right, so set 2 starts at r[8]. A first
    // value of -1 means the template has no range in this set.
    if (!r || r[4 * s] == -1) continue;
    if (std::any_of(r + 4 * s, r + 4 * s + 4, [](int32_t v) { return v < -kMaxRange || v > kMaxRange; })) continue;
    FontTemplate& t = row->templates[i];
    FontRange range;
    range.set = s;
    range.above = r[4 * s];
    range.below = r[4 * s + 1];
    // The sideways ranges grow by the template's own margins: a left range of 3 with a left margin
    // of 2 becomes 5. The limit above is tested on the module's values, before the margins are
    // added.
    range.left = r[4 * s + 2] + t.info->left_margin;
    range.right = r[4 * s + 3] + t.info->right_margin;
    t.ranges[s] = range;
    // The network's range becomes the largest on each side among its templates, so it covers
    // whichever of them is searched: left ranges of 5 and 8 give 8.
    FontRange& net = row->networks[t.network].ranges[s];
    net.set = s;
    net.left = std::max(net.left, range.left);
    net.right = std::max(net.right, range.right);
    net.above = std::max(net.above, range.above);
    net.below = std::max(net.below, range.below);
  }
  return true;
}

// Runs after all networks are in, as a link's target is a number in the whole row and may belong
// to another network or to a later template.
bool AddLinks(FontModelRow* row, const CmFontModel& model) {
  const int32_t templates = static_cast<int32_t>(row->templates.size());
  const int32_t reach = std::min(templates, model.templates ? model.template_count : 0);
  for (int32_t i = 0; i < reach; ++i) {
    const CmTemplateEntry& entry = model.templates[i];
    if (entry.link_count <= 0 || !entry.links) continue;
    FontTemplate& t = row->templates[i];
    for (int32_t l = 0; l < entry.link_count; ++l) {
      const CmTemplateLink& link = entry.links[l];
      if (!link.name || link.template_index < 0 || link.template_index >= templates) return false;
      for (const auto& have : t.links)
        if (have.name == link.name) return false;
      t.links.push_back({link.name, link.template_index, link.value0, link.value1});
    }
  }
  return true;
}

int AddTemplates(const CmFontModel* model) {
  if (!model || !model->code) return 0;
  // The row enters the table before it is checked and stays there when a later step returns 0, so
  // FontFreeTemplates still reaches the networks already described. The reference below holds
  // because nothing else is appended to the table meanwhile.
  g_models.emplace_back();
  FontModelRow& row = g_models.back();
  row.code = model->code;
  row.description = Text(model->description);
  row.normal_height = model->normalised_height;
  if (model->network_count > 0 && !model->networks) return 0;
  for (int32_t n = 0; n < model->network_count; ++n)
    if (!AddNetwork(&row, model->networks[n])) return 0;
  if (model->set_count > 0 && !model->sets) return 0;
  for (int32_t s = 0; s < model->set_count; ++s) {
    const CmCharacterSet& set = model->sets[s];
    if (!set.name || set.template_count < 0 || (set.template_count > 0 && !set.templates)) return 0;
    if (!AddSet(&row, set.name, set.templates, set.template_count)) return 0;
  }
  // Added after the module's own sets, so a module that already uses this name has its model
  // refused.
  if (!AddSet(&row, kAllTemplates, nullptr, static_cast<int32_t>(row.templates.size()))) return 0;
  for (int32_t s = 0; s < model->range_set_count; ++s)
    if (!AddRangeSet(&row, *model, s)) return 0;
  return AddLinks(&row, *model) ? 1 : 0;
}

}  // namespace

const char* FontGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kFontVersion, major, minor, build, name);
}

const char* MatchGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kMatchVersion, major, minor, build, name);
}

// A repeated call returns 0 at once, without comparing versions or loading again. A version that
// does not agree returns 1 and leaves the table untouched.
int FontInitialize(const char* version, const char* usable_countries) {
  if (g_initialized) return 0;
  if (!KvVersionAgrees(version, "2.0.0")) return 1;
  FontLoadCountryTemplates(usable_countries);
  g_initialized = 1;
  return 0;
}

// Only clears the flag; the rows stay until FontFreeTemplates. Without that call, the next
// FontInitialize would append the countries' rows a second time.
int FontFinalize() {
  g_initialized = 0;
  return 0;
}

// The networks are called while their rows still exist, because each needs the descriptor kept in
// its row; only then is the table cleared.
int FontFreeTemplates() {
  for (auto& row : g_models)
    for (auto& net : row.networks) {
      // Each describe decoded templates that only the network can free; without this every
      // start-up after a shut-down would leave the previous ones behind. A module that the
      // registry has already unloaded cannot be called, and its templates stay.
      if (!row.from_registry || CsIsInitialized()) net.entry(CM_MATCH_FREE_TEMPLATES, &net.descriptor);
      OsMutexClose(&net.lock);
    }
  g_models.clear();
  g_models.shrink_to_fit();
  return 0;
}

void FontLoadCountryTemplates(const char* list) {
  // A country without font model is skipped silently.
  ForEachCountryCode(list, [](const char* code) {
    const CmFontModel* model = nullptr;
    if (CsGetFontModel(code, &model) == 0 && model) {
      // The row count, not the return value, tells whether a row was added, since a refused model
      // can leave one too. That row also needs the mark, or its networks would be called after the
      // registry has gone.
      const size_t rows = g_models.size();
      FontAddTemplates(model);
      if (g_models.size() > rows) g_models.back().from_registry = true;
    }
  });
}

// Running out of memory is reported as 0, like a refused model, so no such exception reaches the
// caller.
int FontAddTemplates(const CmFontModel* model) {
  try {
    return AddTemplates(model);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// The pointer lasts only until the next model is added or the table is freed, as either can move
// or destroy the rows.
const FontModelRow* FontGetModel(int32_t index) {
  if (index < 0 || index >= FontGetModelCount()) return nullptr;
  return &g_models[index];
}

int32_t FontGetModelCount() { return static_cast<int32_t>(g_models.size()); }

// Returns the first row with that code. The -1 for an unknown code can be passed straight to the
// other getters, which treat it as no model.
int32_t FontFindModel(const char* code) {
  if (!code) return -1;
  for (size_t i = 0; i < g_models.size(); ++i)
    if (g_models[i].code == code) return static_cast<int32_t>(i);
  return -1;
}

int32_t FontFindCharacterSet(int32_t model, const char* name) {
  const FontModelRow* row = FontGetModel(model);
  return row && name ? FindSet(*row, name) : -1;
}

int32_t FontFindRangeSet(int32_t model, const char* name) {
  const FontModelRow* row = FontGetModel(model);
  if (!row || !name) return -1;
  for (size_t i = 0; i < row->range_sets.size(); ++i)
    if (row->range_sets[i] == name) return static_cast<int32_t>(i);
  return -1;
}

// A stored height of zero or less gives -1, the same answer as for an unknown model.
int32_t FontGetNormalHeight(int32_t model) {
  const FontModelRow* row = FontGetModel(model);
  return row && row->normal_height > 0 ? row->normal_height : -1;
}

// The number counts through the whole row, not within one network. On a return of 0 nothing has
// been written to out.
int FontGetTemplateInfo(int32_t model, int32_t number, FontTemplateFacts* out) {
  const FontModelRow* row = FontGetModel(model);
  if (!row || number < 0 || number >= static_cast<int32_t>(row->templates.size())) return 0;
  const FontTemplate& t = row->templates[number];
  out->character = static_cast<char>(t.info->character);
  out->font_name = t.info->font_name ? t.info->font_name : "";
  out->width_factor = t.info->width_factor;
  out->left_margin = t.info->left_margin;
  out->right_margin = t.info->right_margin;
  out->width = t.width;
  out->height = t.height;
  out->pixels = t.pixels;
  return 1;
}

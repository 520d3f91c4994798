// The four exports of a module and the record builders behind CmInitialize.
#include <cstring>

#include "cm_module.h"
#include "neural_net.h"

namespace {
constexpr const char* kInterfaceVersion = KORVANE_CM_INTERFACE_VERSION;
}

// The slot is pointed at the record inside the state, so the state must stay at its address for as
// long as the models are in use.
int CmBuildSyntaxModel(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                       const CmSyntaxModel** slot) {
  state->syntax = CmSyntaxModel{0,
                                0,
                                desc.syntax.char_map,
                                desc.syntax.transitions,
                                desc.syntax.class_count,
                                desc.syntax.accepting,
                                callbacks.check};
  *slot = &state->syntax;
  return kCmOk;
}

// Copies the country record into the state; desc.country is dereferenced unchecked and must not be
// null.
int CmBuildCountryInfo(const CmModuleDesc& desc, CmModuleState* state, const CmCountryInfo** slot) {
  state->country = *desc.country;
  *slot = &state->country;
  return kCmOk;
}

// Unlike the other builders this keeps nothing in the state: the slot gets the description's own
// pointer.
int CmBuildFontModel(const CmModuleDesc& desc, const CmFontModel** slot) {
  *slot = desc.font_model;
  return kCmOk;
}

int CmBuildNeuralModel(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                       const CmNeuralModel** slot) {
  const CmNeuralDesc& n = desc.neural;
  // Fills output_map with the label position of each class character: labels "A,B,C" with classes
  // "CA" give 2, 0, and B is passed over. It also bounds the class count.
  int rc = CmCheckLabelList(n.label_list, n.declared_outputs, n.class_string, state->output_map);
  if (rc != kCmOk) return rc;
  // The scorer indexes the networks' outputs through the map; refuse a map the networks cannot serve.
  const int32_t classes = static_cast<int32_t>(std::strlen(n.class_string));
  // Both networks must reach the index. With 36 outputs and one without a network, 36 passes and
  // 37 is refused.
  for (int32_t p = 0; p < classes; ++p)
    if (state->output_map[p] >= n.net12.outputs + n.outputs_without_network ||
        state->output_map[p] >= n.net13.outputs + n.outputs_without_network)
      return kCmBadLabelList;
  // A second pair names one class character per output, every one a class of the module.
  if (n.pair12.weights || n.pair13.weights) {
    // One set of weights alone is refused. The output limit matters because ScoreSecondPair
    // evaluates into arrays of kCmMaxOutputs.
    if (!n.pair12.weights || !n.pair13.weights || !n.pair_classes || n.pair12.outputs != n.pair13.outputs ||
        static_cast<int32_t>(std::strlen(n.pair_classes)) != n.pair12.outputs || n.pair12.outputs > kCmMaxOutputs)
      return kCmBadLabelList;
    for (const char* c = n.pair_classes; *c; ++c)
      if (!std::strchr(n.class_string, *c)) return kCmBadLabelList;
  }
  state->neural = CmNeuralModel{n.code, n.description, n.label_list, n.class_string, callbacks.score};
  // The scorers loop up to this count, so it is set only once the whole map has passed.
  state->class_count = classes;
  // Networks that cannot be packed are evaluated as they are.
  CmPackNetwork(n.net12, &state->packed12);
  // The result can be ignored: a failed pack leaves packed_from null, and CmEvaluatePackedNetwork
  // then takes the 32-bit weights.
  CmPackNetwork(n.net13, &state->packed13);
  *slot = &state->neural;
  return kCmOk;
}

int CmBuildReadcharModel(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                         const CmReadcharModel** slot) {
  if (!slot) return kCmNoOutput;
  const CmReadcharDesc& r = desc.readchar;
  // More than kCmMaxFonts fonts are cut to that number, not refused.
  const int32_t fonts = r.font_count < kCmMaxFonts ? r.font_count : kCmMaxFonts;
  for (int32_t i = 0; i < fonts; ++i) state->font_slot_pointers[i] = &state->font_slots[i];
  state->readchar =
      CmReadcharModel{r.code, r.description, r.font_names, fonts, state->font_slot_pointers, callbacks.step};
  *slot = &state->readchar;
  return kCmOk;
}

// Runs the builders in turn and stops at the first failure, leaving initialised unset so that a
// later call builds everything again. Once initialised, a repeated call returns kCmOk without
// writing either output.
int CmModuleInitialize(const CmModuleDesc& desc, const CmCallbacks& callbacks, CmModuleState* state,
                       const char** module_version, const CmModelSet** models) {
  if (state->initialised) return kCmOk;
  if (module_version) *module_version = kInterfaceVersion;
  CmModelSet& set = state->set;
  int rc = CmBuildSyntaxModel(desc, callbacks, state, &set.syntax);
  if (rc == kCmOk) rc = CmBuildCountryInfo(desc, state, &set.country);
  if (rc == kCmOk) rc = CmBuildFontModel(desc, &set.font);
  if (rc == kCmOk) rc = CmBuildNeuralModel(desc, callbacks, state, &set.neural);
  if (rc == kCmOk) rc = CmBuildReadcharModel(desc, callbacks, state, &set.readchar);
  if (rc != kCmOk) return rc;
  if (models) *models = &state->set;
  state->initialised = 1;
  return kCmOk;
}

int CmModuleFinalize(CmModuleState* state) {
  state->initialised = 0;
  // Evaluation falls back to the plain weights until the next initialisation packs them again.
  state->packed12.packed_from = state->packed13.packed_from = nullptr;
  return kCmOk;
}

// Each output may be null and is then skipped.
const char* CmModuleVersion(const CmModuleDesc& desc, const char** major, const char** minor, const char** build,
                            const char** description) {
  if (major) *major = desc.version_major;
  if (minor) *minor = desc.version_minor;
  if (build) *build = desc.version_build;
  if (description) *description = desc.version_description;
  return desc.version_text;
}

// The mask also folds negative values from a signed char: -23 becomes 233.
int CmModuleLocalizedChar(int32_t character, uint16_t* out) {
  if (!out) return kCmNoOutput;
  // Latin-1 code points are their own Unicode code points.
  *out = static_cast<uint16_t>(static_cast<uint32_t>(character) & 0xFFu);
  return kCmOk;
}

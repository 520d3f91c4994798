/* Country modules for the character-reading tests, built from this one source:
 *  FIXTURE_NEURAL_NET  (RCA): a neural model of two fixed-point table networks and the
 *                             single-pass readchar procedure (output as is, a second
 *                             alternative for '0' and 'O');
 *  FIXTURE_TEMPLATES   (RCB): a neural model that judges the image's proportions, a font model
 *                             of three template networks and a procedure that matches the
 *                             neural symbol's templates and outputs with verification. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "cm_abi.h"
#include "fixture_neural.h"
#include "fixture_network.h"

/* Builds a small country module whose entry points hand the engine a set of models. Initialize
   checks the interface version, fills the weight tables where there are any and returns the model
   set. For each character the engine then calls Step repeatedly: a step leaves operations in the
   request, and the next one reads their results, until a step asks for none. Progress is kept in
   the state passed in, while the font index slots are shared by the whole module. */
#define CAT3(a, b, c) a##b##c
/* The extra level lets FIXTURE_SUFFIX expand before ## pastes it; used directly in CAT3, the
   macro's own name would be pasted. */
#define NAME(fn, code) CAT3(Cm, fn, code)
#define ENTRY(fn) NAME(fn, FIXTURE_SUFFIX)

static int g_initialized;

static const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
static const CmFontEntry kFonts[] = {{"F1", "fixture font"}};
/* The code is joined to the title as adjacent literals, so FIXTURE_CODE_TEXT has to be a string
   literal. */
static const CmCountryInfo kCountry = {"Readchar fixture " FIXTURE_CODE_TEXT, FIXTURE_CODE_TEXT, FIXTURE_CODE_TEXT,
                                       1, kSeries, 1, kFonts, 0, NULL};

/* Fills just the neural part of an alternative; font index, output fields and match are set by the
   steps. */
static void CopyClass(CmReadcharAlternative* a, const CmReadcharOperation* op, const CmNeuralCandidate* c) {
  a->model_code = op->model_code;
  a->symbol = c->symbol;
  a->score = c->score;
}

/* Replaces whatever operation stood in slot 0, so results of the previous step have to be read
   before this is called. */
static void NeuralRequest(CmReadcharRequest* request, const char* code, int32_t count) {
  request->operations[0].kind = CM_READCHAR_NEURAL;
  request->operations[0].count = count;
  request->operations[0].model_code = code;
  request->operation_count = 1;
}

#ifdef FIXTURE_NEURAL_NET
/* ---- RCA ---- */
static int32_t g_weights1[FIXTURE_RCA_WEIGHTS1];
/* Both tables are zero until Build fills them, and Score only reads them. */
static int32_t g_weights2[FIXTURE_RCA_WEIGHTS2];
static const FixtureTableNet kNet1 = {48, 4, 1, g_weights1};
static const FixtureTableNet kNet2 = {64, 4, 2, g_weights2};
/* Label list "0O,A,B,1": class position -> network output. */
static const int32_t kOutput[5] = {0, 0, 1, 2, 3};

static int Score(int32_t count12, const int32_t* f12, int32_t count13, const int32_t* f13, CmCharContext* context,
                 int32_t* scores) {
  (void)count12;
  (void)count13;
  (void)context;
  /* Each network sees its own feature vector, and their outputs are added with equal weight. */
  int32_t o1[4], o2[4];
  FixtureEvaluateTableNet(&kNet1, f12, o1);
  FixtureEvaluateTableNet(&kNet2, f13, o2);
  /* '0' and 'O' share output 0 and so tie in every reading. Multiplying first keeps the precision
     of the integer division: 512 + 512 gives 1024 * 1000 / 2048 = 500. */
  for (int p = 0; p < 5; ++p) scores[p] = ((o1[kOutput[p]] + o2[kOutput[p]]) * 1000) / 2048;
  return 0;
}

/* The five symbols must stay in the order of kOutput, which maps their positions to network
   outputs. */
static const CmNeuralModel kNeural = {"RCA", "fixture table networks", "0O,A,B,1", "0OAB1", Score};

static int32_t g_slot_f1 = -1, g_slot_shared = -1;
/* Names and slots are parallel arrays. "FIXTURE:SHARED" is declared by both modules, which lets a
   test check that they receive the same index. */
static const char* const kFontNames[] = {"RCA:F1", "FIXTURE:SHARED"};
static int32_t* const kSlots[] = {&g_slot_f1, &g_slot_shared};

static int Step(CmReadcharState* state, CmCharContext* context, CmReadcharRequest* request) {
  (void)context;
  switch (state->step) {
    case 0:
      /* Two candidates are requested so that the twin of a '0' or 'O' is at hand in the next step. */
      NeuralRequest(request, "RCA", 2);
      state->step = 1;
      break;
    case 1: {
      const CmReadcharResult* r = &request->results[0];
      CopyClass(&state->alternatives[0], &request->operations[0], &r->classes[0]);
      state->alternative_count = 1;
      const char best = r->classes[0].symbol;
      /* The count is checked before classes[1] is read, since fewer classes than requested may
         come back. */
      if ((best == '0' || best == 'O') && r->class_count > 1) {
        CopyClass(&state->alternatives[1], &request->operations[0], &r->classes[1]);
        state->alternative_count = 2;
      }
      for (int k = 0; k < state->alternative_count; ++k) {
        CmReadcharAlternative* a = &state->alternatives[k];
        /* The slot is read at reading time, because the engine writes it after the module has
           handed over its models. */
        a->font_index = g_slot_f1;
        a->output_symbol = a->symbol;
        a->output_score = a->score;
      }
      request->operations[0].kind = CM_READCHAR_OUTPUT;
      request->operation_count = 1;
      state->step = 2;
      break;
    }
    default:
      /* No operations left means the reading is finished. */
      request->operation_count = 0;
      break;
  }
  return 0;
}

static const CmReadcharModel kReadchar = {"RCA", "fixture single pass", kFontNames, 2, kSlots, Step};
static const CmModelSet kModels = {&kCountry, NULL, NULL, &kNeural, &kReadchar};

static void Build(void) {
  /* The sizes must agree with kNet1 and kNet2, which index the same tables. */
  FixtureMakeWeights(48, 4, FIXTURE_RCA_SEED1, FIXTURE_SPREAD_IN1, FIXTURE_SPREAD_OUT, g_weights1);
  FixtureMakeWeights(64, 4, FIXTURE_RCA_SEED2, FIXTURE_SPREAD_IN2, FIXTURE_SPREAD_OUT, g_weights2);
}
#endif

#ifdef FIXTURE_TEMPLATES
/* ---- RCB ---- */
#include "fixture_templates.h"

/* Narrow images (at least twice as tall as wide) are 'I', others 'O' before '0'. */
static int Score(int32_t count12, const int32_t* f12, int32_t count13, const int32_t* f13, CmCharContext* context,
                 int32_t* scores) {
  (void)count12;
  (void)f12;
  (void)count13;
  (void)f13;
  const CmImageArray* image = context->image;
  /* A 5 by 10 bar just qualifies, as 10 <= 10, while an 8 by 10 ring does not, as 16 > 10. */
  const int narrow = 2 * image->width <= image->height;
  /* The positions follow the label list "O,I,0", not the order of the symbols' codes. */
  scores[0] = narrow ? 100 : 800; /* O */
  scores[1] = narrow ? 900 : 100; /* I */
  scores[2] = narrow ? 50 : 700;  /* 0 */
  return 0;
}

static const CmNeuralModel kNeural = {"RCB", "fixture proportions", "O,I,0", "OI0", Score};

static int32_t g_slot_f1 = -1, g_slot_shared = -1;
static const char* const kFontNames[] = {"RCB:F1", "FIXTURE:SHARED"};
static int32_t* const kSlots[] = {&g_slot_f1, &g_slot_shared};

/* Keeps the names used for the match together with its result, because the request slot is reused
   by later steps and verification works from the alternative. */
static void CopyCandidate(CmReadcharAlternative* a, const CmReadcharOperation* op, const CmReadcharResult* r, int i) {
  memcpy(a->font_model_code, op->font_model_code, sizeof a->font_model_code);
  memcpy(a->range_set, op->range_set, sizeof a->range_set);
  memcpy(a->character_set, op->character_set, sizeof a->character_set);
  memcpy(a->font_list, op->font_list, sizeof a->font_list);
  a->template_height = r->template_height;
  a->font_model_index = r->font_model_index;
  a->match = r->candidates[i];
}

static int Step(CmReadcharState* state, CmCharContext* context, CmReadcharRequest* request) {
  (void)context;
  /* Slot 0 serves every step: op still holds the previous request when a step begins, and r its
     answer. */
  CmReadcharOperation* op = &request->operations[0];
  const CmReadcharResult* r = &request->results[0];
  switch (state->step) {
    case 0:
      NeuralRequest(request, "RCB", 1);
      state->step = 1;
      break;
    case 1: {
      /* Matching brings no neural score, so the best class is copied in advance to as many
         alternatives as the match may return; the 4 here and in op->count belong together. */
      for (int k = 0; k < 4; ++k) CopyClass(&state->alternatives[k], op, &r->classes[0]);
      state->alternative_count = 4;
      const char s = r->classes[0].symbol;
      op->kind = CM_READCHAR_MATCH;
      op->count = 4;
      strcpy(op->font_model_code, "RCB");
      strcpy(op->range_set, "DEFAULT_RANGES");
      /* The neural model cannot tell these two apart by proportions, so both go to one set and the
         templates decide. */
      if (s == 'O' || s == '0')
        strcpy(op->character_set, "Set_O0");
      else
        snprintf(op->character_set, sizeof op->character_set, "Set_%c", s);
      /* An empty list places no limit on fonts. */
      op->font_list[0] = 0;
      request->operation_count = 1;
      state->step = 2;
      break;
    }
    case 2: {
      /* With no candidates, no alternatives remain and the output step has nothing to give. */
      const int n = r->candidate_count;
      for (int i = 0; i < n; ++i) CopyCandidate(&state->alternatives[i], op, r, i);
      state->alternative_count = n;
      for (int k = 0; k < n; ++k) {
        CmReadcharAlternative* a = &state->alternatives[k];
        a->font_index = g_slot_f1;
        /* The symbol comes from the template but the score from the neural class, so 'O' and '0'
           out of one match carry the same score. */
        a->output_symbol = a->match.symbol;
        a->output_score = a->score;
      }
      op->kind = CM_READCHAR_OUTPUT_VERIFIED;
      request->operation_count = 1;
      state->step = 3;
      break;
    }
    default:
      request->operation_count = 0;
      break;
  }
  return 0;
}

static const CmReadcharModel kReadchar = {"RCB", "fixture with templates", kFontNames, 2, kSlots, Step};
static const CmModelSet kModels = {&kCountry, NULL, &kFixtureFontModel, &kNeural, &kReadchar};

static void Build(void) {}
#endif

KORVANE_CM_EXPORT int ENTRY(Finalize)(const char* text) {
  (void)text;
  /* Clearing the flag lets a later Initialize build the tables and hand out the models again. */
  g_initialized = 0;
  return 0;
}

KORVANE_CM_EXPORT int ENTRY(Initialize)(const char* version, const CmEngineCallbacks* callbacks,
                                        const char** out_version, const CmModelSet** out_models) {
  (void)callbacks;
  /* The version must match exactly, and a null one is refused before anything is built. */
  if (!version || strcmp(version, KORVANE_CM_INTERFACE_VERSION) != 0) return 1;
  /* A repeated call succeeds without writing the outputs; the caller keeps those of the first
     call. */
  if (g_initialized) return 0;
  Build();
  *out_version = KORVANE_CM_INTERFACE_VERSION;
  *out_models = &kModels;
  g_initialized = 1;
  return 0;
}

KORVANE_CM_EXPORT const char* ENTRY(GetVersion)(const char** major, const char** minor, const char** build,
                                                const char** description) {
  /* Each output is optional, so a caller may pass null for the parts it does not need. */
  if (major) *major = "1";
  if (minor) *minor = "0";
  if (build) *build = "0";
  if (description) *description = "readchar fixture";
  return "1.0.0 (built on Dec 19 2026 10:00:00)";
}

/* The records and entry points shared by the engine and its country modules.
 * Modules include only this header; the engine reads what the modules hand back.
 * Every record is defined once here, fields in their documented order. */
#ifndef KORVANE_CM_ABI_H
#define KORVANE_CM_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORVANE_CM_INTERFACE_VERSION "5.0.0"

/* ---- Syntax (read by the syntax module) ---- */
typedef struct CmSyntaxCandidate CmSyntaxCandidate; /* layout with the syntax check */
typedef int (*CmCheckSyntax)(CmSyntaxCandidate* candidate);

typedef struct CmSyntaxTransition {
  int32_t next_state;   /* -1: no transition */
  int32_t consumes;     /* non-zero: reads one input position; 0: inserts its symbol */
  int32_t kind;         /* 2 text and ordered symbols, 3 text only, 4 ordered symbols only */
  int32_t unused[3];
  int32_t value;        /* copied into the matched position and the ordered symbol */
} CmSyntaxTransition;

typedef struct CmSyntaxModel {
  int32_t reserved0;
  int32_t reserved1;
  const int32_t* char_map;               /* 256 entries: symbol class or -1 */
  const CmSyntaxTransition* transitions; /* state-major, class_count cells per state */
  int32_t class_count;
  const int32_t* accepting;              /* state numbers ending with -1 */
  CmCheckSyntax check;
} CmSyntaxModel;

/* ---- Country record ---- */
typedef struct CmSeriesEntry {
  const char* id;
  const char* description;
} CmSeriesEntry;

typedef struct CmFontEntry {
  const char* id;
  const char* description;
} CmFontEntry;

typedef struct CmPlateImage {
  int32_t rows;
  int32_t columns;
  int32_t colour;       /* non-zero: three 8-bit planes; 0: one grey plane */
  const char* base64;   /* the planes' bytes, plane after plane, row by row */
} CmPlateImage;

typedef struct CmPlateStyle {
  const char* id;
  const char* description;
  const char* country_code;
  const char* series_id;
  const char* font_id;
  const CmPlateImage* images[3];
  const char* text_colour;
  const char* background_colour;
  const char* syntax;
  const char* mounting;
  int32_t width_mm;
  int32_t height_mm;
  int32_t rows;
  int32_t flag;
} CmPlateStyle;

typedef struct CmCountryInfo {
  const char* name;
  const char* module_code;
  const char* plate_country_code;
  int32_t series_count;
  const CmSeriesEntry* series;
  int32_t font_count;
  const CmFontEntry* fonts;
  int32_t style_count;
  const CmPlateStyle* styles;
} CmCountryInfo;

/* ---- Neural model ---- */
typedef struct CmCharContext CmCharContext; /* layout with the character recognizer */
typedef int (*CmScoreCharacter)(int32_t feature12_count, const int32_t* feature12, int32_t feature13_count,
                                const int32_t* feature13, CmCharContext* context, int32_t* scores);

typedef struct CmNeuralModel {
  const char* code;
  const char* description;
  const char* const* labels;
  const char* class_string;  /* one character per score, at most 256 */
  CmScoreCharacter score;
} CmNeuralModel;

/* ---- Readchar model ---- */
typedef struct CmReadcharState CmReadcharState;     /* layouts with the character recognizer */
typedef struct CmReadcharRequest CmReadcharRequest;
typedef int (*CmReadcharStep)(CmReadcharState* state, CmCharContext* context, CmReadcharRequest* request);

typedef struct CmReadcharModel {
  const char* code;
  const char* description;
  const char* const* font_names;
  int32_t font_count;
  int32_t* const* font_index_slots; /* one per font name; the engine writes the global index */
  CmReadcharStep step;
} CmReadcharModel;

/* ---- Font model of compiled template-match networks ---- */
typedef struct CmTemplateInfo {
  uint8_t character;
  const char* font_name;
  int32_t zero0;
  int32_t width_factor; /* percent */
  int32_t zero1[3];
  int32_t left_margin;
  int32_t right_margin;
} CmTemplateInfo;

typedef struct CmMatchDescriptor {
  const uint8_t* pixels;
  int32_t rows;
  int32_t columns;
  int32_t top;
  int32_t bottom;
  int32_t left;
  int32_t right;
  float** maps;            /* operation 1 output: per template, (bottom-top+1) x (right-left+1) */
  uint8_t levels[2];
  int32_t template_count;  /* operation 0 output from here on */
  const int32_t* widths;
  const int32_t* heights;
  const uint8_t* const* templates; /* 0 ink, 255 background, 127 don't care */
  const char* const* names;
  void* reserved;
  const CmTemplateInfo* infos;
} CmMatchDescriptor;

typedef int (*CmMatchFunction)(int32_t operation, CmMatchDescriptor* descriptor);

typedef struct CmMatchNetwork {
  CmMatchFunction entry;
  const char* name;
} CmMatchNetwork;

typedef struct CmCharacterSet {
  const char* name;
  int32_t template_count;
  const int32_t* templates;
} CmCharacterSet;

typedef struct CmTemplateLink {
  const char* name;
  int32_t template_index;
  int32_t value0;
  int32_t value1;
} CmTemplateLink;

typedef struct CmTemplateEntry {
  int32_t link_count;
  const CmTemplateLink* links;
  const int32_t* ranges; /* 4 per range set: above, below, left, right; first -1 for none */
} CmTemplateEntry;

typedef struct CmFontModel {
  const char* code;
  const char* description;
  int32_t template_count;
  const CmTemplateEntry* templates;
  int32_t network_count;
  const CmMatchNetwork* networks;
  int32_t set_count;
  const CmCharacterSet* sets;
  int32_t range_set_count;
  const char* const* range_set_names;
  int32_t normalised_height;
} CmFontModel;

/* ---- The handshake ---- */
typedef int (*CmSyntaxCheckCallback)(void* options, void* input, void* result);

typedef struct CmEngineCallbacks {
  CmSyntaxCheckCallback syntax_check;
} CmEngineCallbacks;

typedef struct CmModelSet {
  const CmCountryInfo* country;
  const CmSyntaxModel* syntax;
  const CmFontModel* font;       /* null in modules without template networks */
  const CmNeuralModel* neural;
  const CmReadcharModel* readchar;
} CmModelSet;

typedef int (*CmInitializeFunction)(const char* engine_version, const CmEngineCallbacks* callbacks,
                                    const char** module_version, const CmModelSet** models);
/* The older three-argument form. */
typedef int (*CmInitializeOldFunction)(const char* engine_version, const char** module_version,
                                       const CmModelSet** models);
typedef int (*CmFinalizeFunction)(const char* text);
typedef const char* (*CmGetVersionFunction)(const char** major, const char** minor, const char** build,
                                            const char** description);
typedef int (*CmGetLocalizedCharFunction)(uint8_t character, uint16_t* out);

/* Exports of a module are named "Cm<Function>_<CC>" and nothing else is exported. */
#define KORVANE_CM_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_CM_ABI_H */

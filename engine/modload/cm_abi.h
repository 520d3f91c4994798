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

/* One recognised character as the syntax check hands it to a module (ten words). */
typedef struct CmCharBox {
  int32_t symbol;         /* low byte */
  int32_t position_index; /* records with one value are alternatives of one position */
  int32_t font_code;
  int32_t confidence;     /* 0..1000 */
  int32_t left;           /* box in 1/100 pixel; top above bottom */
  int32_t right;
  int32_t top;
  int32_t bottom;
  int32_t extra[2];       /* copied into the position; -1 when not used */
} CmCharBox;

/* The plate area of a reading: the syntax input with its context words. */
typedef struct CmPlateArea {
  int32_t box_count;
  const CmCharBox* boxes;
  int32_t context0;
  int32_t polarity_class;        /* 1 or 2 */
  int32_t left_edge;             /* plate borders in pixels */
  int32_t right_edge;
  int32_t context1[2];
  int32_t left_edge_confidence;  /* 0..1000 */
  int32_t right_edge_confidence;
  int32_t context2[3];
  int32_t two_lines;             /* 1 two text lines, 2 one line */
} CmPlateArea;

/* One position of a candidate reading (19 words). */
typedef struct CmSyntaxPosition {
  int32_t symbol;            /* low byte */
  int32_t confidence;        /* 0..1000, -1 none */
  int32_t input_index;       /* group number, -1 inserted */
  int32_t alternative_index;
  int32_t box_index;         /* into the area's boxes; -1 inserted, -2 deleted, -3 substituted, -4 skipped */
  int32_t engine[14];        /* reserved words, matcher state, class, transition kind and value */
} CmSyntaxPosition;

enum { CM_SYNTAX_MAX_POSITIONS = 50, CM_SYNTAX_MAX_LIST = 20 };

/* One hypothesis of the syntax search, handed by address to CmCheckSyntax. */
typedef struct CmSyntaxCandidate {
  int32_t counters[4];
  const CmPlateArea* const* reading; /* the search input; its first word points to the plate area */
  int32_t country_index;
  int32_t position_count;
  CmSyntaxPosition positions[CM_SYNTAX_MAX_POSITIONS];
  int32_t list_count;                /* ordered symbols: position numbers in text order */
  int32_t list[CM_SYNTAX_MAX_LIST];
  int32_t confidence_min;
  int32_t confidence_mean;
  int32_t engine_word;               /* 1 */
  int32_t plate_box[4];              /* left, right, top, bottom, written by the module */
  int32_t engine_words[2];           /* 10, 10 */
} CmSyntaxCandidate;

typedef int (*CmCheckSyntax)(CmSyntaxCandidate* candidate);

typedef struct CmSyntaxTransition {
  int32_t next_state;   /* -1: no transition */
  int32_t consumes;     /* non-zero: reads one input position; 0: inserts its symbol */
  int32_t kind;         /* 2 text and ordered symbols, 3 text only, 4 ordered symbols only */
  int32_t unused[2];    /* -1 and 77 in the modules' tables; not read */
  int32_t value;        /* copied into the matched position and the ordered symbol */
  int32_t weight;       /* not read */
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

/* ---- The character being read ---- */
/* The engine's pixel array as modules see it: the same fields, in the same order,
 * as the engine's ImageArray (the engine checks the layout when it is built). */
typedef struct CmImageArray {
  int32_t width;   /* columns */
  int32_t height;  /* rows */
  int16_t kind;    /* 1: one 8-bit grey plane, the only kind modules meet */
  void* block;     /* owns pixels and row tables; null in an invalid array (width -1) */
  uint8_t** grey8; /* one pointer per row, row 0 first */
  uint8_t** red8;
  uint8_t** green8;
  uint8_t** blue8;
  uint16_t** grey16;
  uint16_t** red16;
  uint16_t** green16;
  uint16_t** blue16;
} CmImageArray;

/* Handed unchanged to CmReadcharStep and CmScoreCharacter; modules only read it. */
typedef struct CmCharContext {
  int32_t reference_height; /* rows; the engine's recognizer sets 0 */
  int32_t reserved[4];      /* 0 */
  const CmImageArray* image;        /* the character image: grey 8-bit, ink 0, background 255 */
  const CmImageArray* image_again;  /* the same image once more */
  const CmImageArray* empty[2];     /* invalid arrays */
} CmCharContext;

/* ---- Neural model ---- */
typedef int (*CmScoreCharacter)(int32_t feature12_count, const int32_t* feature12, int32_t feature13_count,
                                const int32_t* feature13, CmCharContext* context, int32_t* scores);

typedef struct CmNeuralModel {
  const char* code;
  const char* description;
  const char* labels;        /* comma-separated network outputs; read only by the module */
  const char* class_string;  /* one character per score, at most 256 */
  CmScoreCharacter score;
} CmNeuralModel;

/* ---- Readchar protocol ----
 * Natural alignment throughout. A character field ("char" followed by an int32)
 * occupies the low byte of a 32-bit slot; the engine never writes the other bytes.
 * Name fields are NUL-terminated in place: capacity is the width less one. */
enum {
  CM_READCHAR_MAX_ALTERNATIVES = 6,
  CM_READCHAR_MAX_OPERATIONS = 4,
  CM_READCHAR_MAX_CLASSES = 2,    /* kind-0 answers */
  CM_READCHAR_MAX_CANDIDATES = 6, /* kind-1 answers */
  CM_FONT_MODEL_CODE_SIZE = 10,
  CM_RANGE_SET_SIZE = 25,
  CM_CHARACTER_SET_SIZE = 10,
  CM_FONT_LIST_SIZE = 27
};

/* Operation kinds. */
enum {
  CM_READCHAR_NEURAL = 0,          /* neural classification */
  CM_READCHAR_MATCH = 1,           /* template match */
  CM_READCHAR_OUTPUT_VERIFIED = 2, /* output the alternatives with template verification */
  CM_READCHAR_OUTPUT = 3           /* output the alternatives as they are */
};

/* The best placement of one template over the character image, in pixels of the
 * image scaled to the font model's normalised height (inclusive; may lie outside). */
typedef struct CmMatchCandidate {
  int32_t left;  /* template column plus its left margin */
  int32_t top;
  int32_t right; /* template right column less its right margin */
  int32_t bottom;
  float score;   /* share of the template's defined pixels that agree, 0..1 */
  int32_t template_number; /* in the font model's template table */
  char symbol;
} CmMatchCandidate;

typedef struct CmReadcharAlternative {
  const char* model_code; /* neural model that produced the symbol */
  char symbol;
  int32_t score;          /* 0..1000 */
  char font_model_code[CM_FONT_MODEL_CODE_SIZE];
  char range_set[CM_RANGE_SET_SIZE];
  char character_set[CM_CHARACTER_SET_SIZE];
  char font_list[CM_FONT_LIST_SIZE];
  /* The engine reads only the fields from here on. */
  int32_t template_height;  /* the font model's normalised height, from a match result */
  int32_t font_model_index; /* from a match result */
  CmMatchCandidate match;   /* the template candidate that supports this reading */
  int32_t font_index;       /* global font index the output carries */
  char output_symbol;
  int32_t output_score;     /* 0..1000 */
} CmReadcharAlternative;

/* One per reading, owned by the engine, written by the module. */
typedef struct CmReadcharState {
  int32_t step; /* 0 before the first call, then the module's own */
  CmReadcharAlternative alternatives[CM_READCHAR_MAX_ALTERNATIVES];
  int32_t alternative_count;
} CmReadcharState;

typedef struct CmReadcharOperation {
  int32_t kind;           /* CM_READCHAR_NEURAL .. CM_READCHAR_OUTPUT */
  int32_t count;          /* kind 0: classes wanted (negative = all); kind 1: candidates wanted */
  const char* model_code; /* kind 0: neural model code */
  char font_model_code[CM_FONT_MODEL_CODE_SIZE]; /* kind 1 from here on */
  char range_set[CM_RANGE_SET_SIZE];
  char character_set[CM_CHARACTER_SET_SIZE];
  char font_list[CM_FONT_LIST_SIZE]; /* ':'-separated typeface names; empty = any */
} CmReadcharOperation;

typedef struct CmNeuralCandidate {
  char symbol;
  int32_t score; /* 0..1000 */
} CmNeuralCandidate;

typedef struct CmReadcharResult {
  CmNeuralCandidate classes[CM_READCHAR_MAX_CLASSES]; /* kind 0, best first */
  int32_t class_count;
  CmMatchCandidate candidates[CM_READCHAR_MAX_CANDIDATES]; /* kind 1, best first */
  int32_t candidate_count;
  int32_t template_height;  /* kind 1: normalised height of the font model */
  int32_t font_model_index; /* kind 1: the engine's index of the font model */
} CmReadcharResult;

/* One per reading, owned by the engine; the module fills operations, the engine results. */
typedef struct CmReadcharRequest {
  int32_t operation_count; /* 0 or less ends the reading; at most 4 */
  CmReadcharOperation operations[CM_READCHAR_MAX_OPERATIONS];
  CmReadcharResult results[CM_READCHAR_MAX_OPERATIONS]; /* result i answers operation i */
} CmReadcharRequest;

/* Returns 0; anything else abandons the reading. */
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
  int32_t character;    /* low byte */
  const char* font_name;
  int32_t zero0;
  int32_t width_factor; /* percent */
  int32_t zero1[2];
  int32_t b_value;
  int32_t left_margin;
  int32_t right_margin;
} CmTemplateInfo;

/* What a network entry works on. The caller sets the window (pixels .. right)
 * before a run; the entry writes the rest. */
typedef struct CmMatchDescriptor {
  const uint8_t* pixels;   /* rows stored one after the other, columns bytes apart */
  int32_t rows;
  int32_t columns;
  int32_t top;             /* search region in image coordinates; may lie outside */
  int32_t bottom;
  int32_t left;
  int32_t right;
  /* Run output: K tables of row pointers; map k has (window rows - height k + 1) rows of
   * (window columns - width k + 1) floats; element [r][c] places the template's top-left
   * pixel at image row top + r, column left + c. */
  float*** maps;
  int32_t first_level;     /* describe output from here on: 15 */
  int32_t second_level;    /* 240 */
  int32_t template_count;  /* K */
  const int32_t* widths;
  const int32_t* heights;
  const uint8_t* const* templates; /* allocated by describe: 0 ink, 255 background, 127 don't care */
  const char* const* names;
  int32_t reserved;
  const CmTemplateInfo* infos;
} CmMatchDescriptor;

/* Network operations. */
enum { CM_MATCH_DESCRIBE = 0, CM_MATCH_RUN = 1, CM_MATCH_FREE_MAPS = 2, CM_MATCH_FREE_TEMPLATES = 3 };
typedef void (*CmMatchFunction)(uint32_t operation, CmMatchDescriptor* descriptor);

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
/* Only the low 8 bits of the character count. */
typedef int (*CmGetLocalizedCharFunction)(int32_t character, uint16_t* out);

/* Exports of a module are named "Cm<Function>_<CC>" and nothing else is exported. */
#define KORVANE_CM_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_CM_ABI_H */

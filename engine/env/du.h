// DU utilities: module start-up, the environment store, containers, base64, MD5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Module ----
const char* DuGetVersion(const char** major, const char** minor, const char** build, const char** name);
int DuInitialize(const char* major, const char* minor);
int DuFinalize();
int DuIsInitialized();

// ---- Environment store ----
enum DuEnvKind { kDuByte = 1, kDuInt = 2, kDuLong = 3, kDuFloat = 4, kDuDouble = 5, kDuString = 6 };

// Result codes of the store and its file.
enum DuCode {
  kDuOk = 0,
  kDuNoMemory = 1,
  kDuNoFileName = 2,
  kDuCannotOpen = 3,
  kDuBadName = 4,
  kDuUndefined = 5,
  kDuWrongKind = 6,
  kDuFormat = 7,
  kDuVersion = 8,
  kDuNoStream = 10,
  kDuTooSmall = 11,  // the caller's buffer cannot hold the text
};

int DuEnvCheckName(const char* name);  // 1 when every character is allowed
int DuEnvFind(const char* name);       // table index or -1
int DuEnvSet(const char* name, int kind, const void* value);
int DuEnvSetByte(const char* name, uint8_t value);
int DuEnvSetInt(const char* name, int32_t value);
int DuEnvSetLong(const char* name, int32_t value);
int DuEnvSetFloat(const char* name, float value);
int DuEnvSetDouble(const char* name, double value);
int DuEnvSetString(const char* name, const char* value);
int DuEnvGetInt(const char* name, int32_t* value);
int DuEnvGetLong(const char* name, int32_t* value);
// The text stays owned by the store and valid until the store is cleared.
int DuEnvGetString(const char* name, const char** value);
// Copies a string variable into `buffer` (`capacity` bytes); `needed` receives the text's
// size with its terminator. A null buffer only asks for the size.
int DuEnvCopyString(const char* name, char* buffer, size_t capacity, size_t* needed);
int DuEnvPrint(FILE* stream);
int DuEnvSave(const char* file_name);
void DuEnvClear();
int DuEnvCount();
int DuEnvLoad(const char* file_name, int allow_plain);

// Reads a tuning variable with a default for absent or other-kind variables.
int32_t DuEnvIntOr(const char* name, int32_t fallback);

// ---- Encoded environment form (shared by the loader and the encoder tool) ----
constexpr const char* kDuEncodedHeader = "KORVANE_CONFIG_FILE 1.0";
int DuEnvCodeNumber(const char* code32, uint32_t* number);  // 0, or kDuFormat for a bad code
void DuEnvNumberCode(uint32_t number, char code32[33]);     // a code whose number is `number`
void DuEnvUnscramble(const char* in, char* out, size_t length);
void DuEnvScramble(const char* in, char* out, size_t length);
// Encodes a body of "kind name value" triples (already in text form) into an encoded file's text.
int DuEnvEncodeText(const char* const* kinds, const char* const* names, const char* const* values,
                    int count, char** out_text);

// ---- Containers ----
struct DuArray {
  void* items;
  int32_t count;
  int32_t capacity;  // bytes
};

struct ElementBuffer {
  void* data;
  int32_t count;
  int32_t capacity;  // bytes
  int32_t element_size;
};

// DuArray holds pointer-sized values on this platform.
typedef intptr_t DuValue;

int DuArrayCreate(DuArray** out);
int DuArraySetLength(DuArray* array, int32_t count);
int DuArrayAppend(DuArray* array, DuValue value);
int DuArrayRemove(DuArray* array, DuValue value);
int DuArrayFind(const DuArray* array, DuValue value, int32_t* index);
int DuArrayCreateSized(int32_t count, DuArray** out);
int DuArrayCopy(const DuArray* source, DuArray** out);
int DuArrayConcat(const DuArray* first, const DuArray* second, DuArray** out);
inline DuValue* DuArrayItems(const DuArray* a) { return static_cast<DuValue*>(a->items); }

int ElementBufferCreate(int32_t element_size, ElementBuffer** out);
int ElementBufferSetLength(ElementBuffer* buffer, int32_t count);
int ElementBufferAppend(ElementBuffer* buffer, const void* element);
int ElementBufferCreateSized(int32_t element_size, int32_t count, ElementBuffer** out);

void ArrayFree(void* array_or_buffer);

struct GraphNode;
struct GraphEdge;
struct Graph {
  DuArray* nodes;
  DuArray* edges;
};
struct GraphNode {
  Graph* graph;
  DuArray* predecessors;
  DuArray* successors;
  DuArray* incoming;
  DuArray* outgoing;
  int32_t mark;
  void* user;
};
struct GraphEdge {
  Graph* graph;
  GraphNode* from;
  GraphNode* to;
  void* user;
};

typedef int (*GraphEdgeCallback)(GraphEdge* edge, void* user);
typedef int (*GraphPathCallback)(int32_t edge_count, GraphEdge** edges, void* user);

int GraphCreate(Graph** out);
void GraphFree(Graph* graph);
int GraphAddNode(Graph* graph, void* user, GraphNode** out);
int GraphAddEdge(GraphNode* from, GraphNode* to, void* user, GraphEdge** out);
int GraphFindEdge(GraphNode* from, GraphNode* to, GraphEdge** out);
int GraphGetNodes(Graph* graph, int32_t* count, GraphNode*** table);
int GraphGetEdges(Graph* graph, int32_t* count, GraphEdge*** table);
int GraphNodeData(GraphNode* node, void** user);
int GraphEdgeData(GraphEdge* edge, void** user);
int GraphOutEdges(GraphNode* node, int32_t* count, GraphNode*** successors, GraphEdge*** edges);
int GraphMarkReaching(GraphNode* target);
int GraphForEachPath(GraphNode* start, GraphNode* target, GraphEdgeCallback enter, GraphEdgeCallback leave,
                     GraphPathCallback path, void* user);

// ---- Texts, base64, MD5 ----
char* DuConcat(const char* first, ...);  // further texts end with a null
int EncBase64Decode(const char* text, unsigned char* out, size_t* length);  // error 1
int DuBase64Decode(const char* text, unsigned char* out, size_t* length);   // error 24
char* DuBase64Encode(const unsigned char* bytes, size_t length);           // caller frees
int DuMd5(const void* bytes, size_t length, uint32_t* check);
void DuMd5Digest(const void* bytes, size_t length, unsigned char digest[16]);

const char* EncGetVersion(const char** major, const char** minor, const char** build, const char** name);
int EncFinalize();

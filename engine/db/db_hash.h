// The hash table behind a plate database: chains of nodes in 2^n buckets, grown by doubling
// at an average of three entries per bucket.
#pragma once

#include <cstddef>
#include <cstdint>

// Codes of the hash table operations.
enum DbHashCode {
  kDbHashOk = 0,
  kDbHashNoMemory = 1,
  kDbHashNoUtilities = 9,  // the DU utilities are not initialised
  kDbHashNullOutput = 10,
  kDbHashBadTable = 11,
  kDbHashBadKey = 12,  // null key or zero key length
};

// One chain node; the key bytes (terminator included) follow the node in the same block.
struct DbHashNode {
  DbHashNode* previous;
  DbHashNode* next;
  uint32_t hash;
  uint32_t value;
  size_t length;
  char key[1];
};

struct DbHashTable {
  DbHashTable* self;
  int32_t exponent;  // 2^exponent buckets
  int32_t count;
  DbHashNode** buckets;
};

// Bob Jenkins' lookup2 hash of 1996 over `length` bytes.
uint32_t DbHashBytes(const void* key, size_t length, uint32_t initial);

int DbHashCreate(DbHashTable** out);
void DbHashFree(DbHashTable* table);
int DbHashSet(DbHashTable* table, const char* key, size_t length, uint32_t value);
int DbHashGet(const DbHashTable* table, const char* key, size_t length, int32_t* found, uint32_t* value);
int DbHashRemove(DbHashTable* table, const char* key, size_t length);
int DbHashCount(const DbHashTable* table, int32_t* count);
// The entry after `key` in iteration order (the first without a key); none gives a null key,
// length 0 and value 0.
int DbHashNext(const DbHashTable* table, const char* key, size_t length, const char** next_key,
               size_t* next_length, uint32_t* value);
int DbHashExport(const DbHashTable* table, const char** keys, uint32_t* values);
// A new table with each key set in turn; values null sets 0.
int DbHashImport(const char* const* keys, const size_t* lengths, const uint32_t* values, int32_t count,
                 DbHashTable** out);

inline int32_t DbHashBucketCount(const DbHashTable* table) { return int32_t{1} << table->exponent; }

// Plate database workers: the store over the hash table, the key-character check, and the
// text format ("key,value" lines) of files and serialized texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db_hash.h"

// Worker codes; the exports turn them into return codes.
enum DbCode {
  kDbOk = 0,
  kDbVersion = 1,
  kDbNotInitialized = 2,
  kDbNoMemory = 3,
  kDbNoFileName = 4,
  kDbCannotOpen = 5,
  kDbFileFormat = 6,
  kDbBadStore = 7,
  kDbNullArgument = 8,
  kDbBadKey = 9,
  kDbTextFormat = 10,
  kDbTableFailed = 11,
  kDbWriteFailed = 12,  // writing, closing or renaming the saved file failed
  kDbBufferTooSmall = 13,
};

struct DbStore {
  DbStore* self;
  DbHashTable* table;
};

// The exported handle.
struct KorvaneDb {
  KorvaneDb* self;
  DbStore* store;
};

int DbCreate(DbStore** out);
int DbFree(DbStore* store);
int DbAdd(DbStore* store, const char* key, uint32_t value);
int DbRemove(DbStore* store, const char* key);
int DbCheck(const DbStore* store, const char* key, int32_t* found, uint32_t* value);
int DbCount(const DbStore* store, int32_t* count);
int DbNext(const DbStore* store, const char* key, const char** next_key, uint32_t* value);
int DbExport(const DbStore* store, const char** keys, uint32_t* values);
int DbImport(const char* const* keys, const uint32_t* values, int32_t count, DbStore** out);

// Text form. DbTextSize is the length of the text without its terminator; a buffer needs one
// byte more. DbSerialize refuses a capacity below that with kDbBufferTooSmall.
int DbTextSize(const DbStore* store, size_t* size);
int DbSerialize(const DbStore* store, char* buffer, size_t capacity, size_t* length);
int DbDeserialize(const char* text, DbStore** out);

// Files: a save writes a temporary file beside the target and renames it into place, so a
// failed save leaves the previous file as it was.
int DbSave(const DbStore* store, const char* file_name);
int DbLoad(const char* file_name, DbStore** out);

// Key bytes all from the key set (a byte outside it, the terminator included, refuses it).
bool DbKeyValid(const char* key, size_t length);

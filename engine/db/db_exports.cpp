// The plate-database exports: handle checks, the frame's entry line and common exit, and
// the worker codes turned into return codes.
#include <climits>
#include <cstdlib>

#include "../api/frame.h"
#include "db_store.h"

namespace {

// Level handed to the frame's entry and exit calls by each export below.
constexpr int kLevel = 4;

// Turns a worker code into an API code. The two file and buffer cases are settled here; the rest,
// kDbOk included, go through the shared mapping in KorvaneDbReturnCode.
KorvaneReturnCode Code(int rc) {
  switch (rc) {
    case kDbWriteFailed: return KORVANE_RETURN_FILE_SAVE_ERROR;
    case kDbBufferTooSmall: return KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL;
    default: return KorvaneDbReturnCode(rc);
  }
}

// Leave is for a worker's result, which still has to pass through Code. LeaveWith is for a code
// that is already in API terms.
KorvaneReturnCode Leave(int rc, const char* name) { return KorvaneLeave(0, Code(rc), name, kLevel); }
KorvaneReturnCode LeaveWith(KorvaneReturnCode code, const char* name) { return KorvaneLeave(0, code, name, kLevel); }

// Wraps a store made by a worker into a new handle; on any failure the out handle is null.
KorvaneReturnCode HandOut(int rc, DbStore* store, KorvaneDb** out, const char* name) {
  *out = nullptr;
  // A worker that fails frees what it built and leaves no store behind, so there is nothing to
  // release here.
  if (rc != kDbOk) return Leave(rc, name);
  auto* db = static_cast<KorvaneDb*>(std::malloc(sizeof(KorvaneDb)));
  if (!db) {
    // Without a handle the store would have no owner left to free it.
    DbFree(store);
    return LeaveWith(KORVANE_RETURN_OUT_OF_MEMORY, name);
  }
  // The self pointer marks a live handle; KorvaneDestroyDb clears it before the memory goes back.
  db->self = db;
  db->store = store;
  *out = db;
  return LeaveWith(KORVANE_RETURN_OK, name);
}

}  // namespace

extern "C" KORVANE_API KorvaneReturnCode KorvaneCreateDb(KorvaneDb** db) {
  static const char* const kName = "KorvaneCreateDb";
  KORVANE_ENTER(0, kName, kLevel);
  // This test has to come first, since HandOut writes through the pointer unchecked.
  if (!db) return LeaveWith(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  DbStore* store = nullptr;
  const int rc = DbCreate(&store);
  return HandOut(rc, store, db, kName);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneDestroyDb(KorvaneDb* db) {
  static const char* const kName = "KorvaneDestroyDb";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  // The mark is cleared first, and the store is freed before the handle because its address is
  // read from the handle.
  db->self = nullptr;
  const int rc = DbFree(db->store);
  std::free(db);
  return Leave(rc, kName);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneLoadDb(const char* file_name, KorvaneDb** db) {
  static const char* const kName = "KorvaneLoadDb";
  KORVANE_ENTER(0, kName, kLevel);
  if (!db) return LeaveWith(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  *db = nullptr;
  if (!file_name || !*file_name) return LeaveWith(KORVANE_RETURN_ILLEGAL_FILENAME, kName);
  DbStore* store = nullptr;
  const int rc = DbLoad(file_name, &store);
  return HandOut(rc, store, db, kName);
}

// The handle is checked before the file name, so a call with both wrong reports the handle. The
// reserved argument has no effect.
extern "C" KORVANE_API KorvaneReturnCode KorvaneSaveDb(const char* file_name, int32_t reserved, KorvaneDb* db) {
  static const char* const kName = "KorvaneSaveDb";
  KORVANE_ENTER(0, kName, kLevel);
  (void)reserved;
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  if (!file_name || !*file_name) return LeaveWith(KORVANE_RETURN_ILLEGAL_FILENAME, kName);
  return Leave(DbSave(db->store, file_name), kName);
}

// With a null buffer the call reports the text length; with a buffer it writes the text. The
// length leaves out the terminator, so the buffer and the capacity given in *size must be at least
// one byte larger. A single entry "AB" with value 12 becomes "AB,12" and a line feed: the first
// call sets *size to 6, the second needs 7.
extern "C" KORVANE_API KorvaneReturnCode KorvaneSerializeDb(KorvaneDb* db, char* buffer, int32_t* size) {
  static const char* const kName = "KorvaneSerializeDb";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  if (!size) return LeaveWith(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  size_t needed = 0;
  if (int rc = DbTextSize(db->store, &needed)) return Leave(rc, kName);
  // The text and its terminator must be countable in the size word.
  if (needed >= static_cast<size_t>(INT32_MAX)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB_USAGE, kName);
  if (!buffer) {
    *size = static_cast<int32_t>(needed);
    return LeaveWith(KORVANE_RETURN_OK, kName);
  }
  // A negative capacity counts as 0; cast directly, it would become a huge size_t and pass the
  // room check in DbSerialize.
  const size_t capacity = *size > 0 ? static_cast<size_t>(*size) : 0;
  size_t length = 0;
  const int rc = DbSerialize(db->store, buffer, capacity, &length);
  // Both results carry a length, so a caller whose buffer was too small learns the size of the
  // text. After other failures *size keeps its old value.
  if (rc == kDbOk || rc == kDbBufferTooSmall) *size = static_cast<int32_t>(length);
  return Leave(rc, kName);
}

// An empty text is accepted and gives an empty database.
extern "C" KORVANE_API KorvaneReturnCode KorvaneDeserializeDb(const char* text, KorvaneDb** db) {
  static const char* const kName = "KorvaneDeserializeDb";
  KORVANE_ENTER(0, kName, kLevel);
  if (!db) return LeaveWith(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  *db = nullptr;
  if (!text) return LeaveWith(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  DbStore* store = nullptr;
  const int rc = DbDeserialize(text, &store);
  return HandOut(rc, store, db, kName);
}

// The arrays run in parallel. A repeated key ends with its last value, null values store 0 for
// each key, and count 0 gives an empty database even when keys is null.
extern "C" KORVANE_API KorvaneReturnCode KorvaneImportDb(KorvaneDb** db, const char* const* keys,
                                                         const uint32_t* values, int32_t count) {
  static const char* const kName = "KorvaneImportDb";
  KORVANE_ENTER(0, kName, kLevel);
  if (!db) return LeaveWith(KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName);
  *db = nullptr;
  if (count < 0) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB_USAGE, kName);
  DbStore* store = nullptr;
  const int rc = DbImport(keys, values, count, &store);
  return HandOut(rc, store, db, kName);
}

// No array length is passed, so each non-null array needs room for as many entries as
// KorvaneGetNumberOfDbElements reports. The key pointers lead into the table's own nodes and end
// with the entry or the database.
extern "C" KORVANE_API KorvaneReturnCode KorvaneExportDb(KorvaneDb* db, const char** keys, uint32_t* values) {
  static const char* const kName = "KorvaneExportDb";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  return Leave(DbExport(db->store, keys, values), kName);
}

// A key that is already present gets the new value, and the number of entries stays the same.
extern "C" KORVANE_API KorvaneReturnCode KorvaneAddDbEntry(KorvaneDb* db, const char* key, uint32_t value) {
  static const char* const kName = "KorvaneAddDbEntry";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  // DbKeyValid accepts a key of length 0, so the empty key has to be turned away here.
  if (!key || !*key) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB_ENTRY, kName);
  return Leave(DbAdd(db->store, key, value), kName);
}

// Removing a key that is not in the database counts as success.
extern "C" KORVANE_API KorvaneReturnCode KorvaneRemoveDbEntry(KorvaneDb* db, const char* key) {
  static const char* const kName = "KorvaneRemoveDbEntry";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  if (!key || !*key) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB_ENTRY, kName);
  return Leave(DbRemove(db->store, key), kName);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneGetNumberOfDbElements(KorvaneDb* db, int32_t* count) {
  static const char* const kName = "KorvaneGetNumberOfDbElements";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  return Leave(DbCount(db->store, count), kName);
}

// An absent key is not a failure: the worker succeeds with *found and *value both 0.
extern "C" KORVANE_API KorvaneReturnCode KorvaneCheckDbEntry(KorvaneDb* db, const char* key, int32_t* found,
                                                             uint32_t* value) {
  static const char* const kName = "KorvaneCheckDbEntry";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  return Leave(DbCheck(db->store, key, found, value), kName);
}

// A walk starts with a null key and passes each returned key back in until *next_key is null. A
// key that has been removed ends the walk, so fetch the successor before removing an entry. Adding
// entries meanwhile can double the table and change the order.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetNextDbEntry(KorvaneDb* db, const char* key,
                                                               const char** next_key, uint32_t* value) {
  static const char* const kName = "KorvaneGetNextDbEntry";
  KORVANE_ENTER(0, kName, kLevel);
  if (!KorvaneHandleValid(db)) return LeaveWith(KORVANE_RETURN_ILLEGAL_DB, kName);
  return Leave(DbNext(db->store, key, next_key, value), kName);
}

// Chained hash table of the plate database.
#include "db_hash.h"

#include <cstdlib>
#include <cstring>

#include "../env/du.h"

namespace {

constexpr int32_t kInitialExponent = 4;  // 16 buckets
// Average chain length that DbHashSet tolerates before it doubles the buckets.
constexpr int32_t kEntriesPerBucket = 3;

// Stirs three words into each other with unsigned arithmetic that wraps at 2^32. The shifts and
// the order of the steps fix each hash value, and so the order in which entries are listed and
// saved.
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// Reads four bytes with the lowest first, whatever the byte order or alignment rules of the
// machine: 01 02 00 00 gives 513.
inline uint32_t Word(const uint8_t* k) {
  return k[0] + (uint32_t{k[1]} << 8) + (uint32_t{k[2]} << 16) + (uint32_t{k[3]} << 24);
}

// The self pointer is set once a table is fully built and cleared before it is freed.
bool Valid(const DbHashTable* t) { return t && t->self == t && t->buckets; }

// Keeps the low bits of the hash: with exponent 4, hash 53 falls into bucket 5.
inline size_t BucketOf(uint32_t hash, int32_t exponent) {
  return hash & ((uint32_t{1} << exponent) - 1);
}

// Hash and length are compared before the bytes. The equal length also keeps memcmp within the
// node's key.
DbHashNode* Find(const DbHashTable* t, const char* key, size_t length, uint32_t hash) {
  for (DbHashNode* n = t->buckets[BucketOf(hash, t->exponent)]; n; n = n->next)
    if (n->hash == hash && n->length == length && std::memcmp(n->key, key, length) == 0) return n;
  return nullptr;
}

// Doubles the buckets. Nodes that move to the new upper half are pushed at the head of their
// new chain, so they end there in reverse order; the others keep theirs.
bool Grow(DbHashTable* t) {
  const size_t old_count = size_t{1} << t->exponent;
  // With at most 2^30 buckets, the shift in DbHashBucketCount still fits an int32_t.
  if (t->exponent >= 30) return false;
  auto* buckets = static_cast<DbHashNode**>(std::realloc(t->buckets, sizeof(DbHashNode*) * old_count * 2));
  // A failed realloc leaves the old block alone, so the table stays whole at its former size.
  if (!buckets) return false;
  // realloc does not clear the added half, and its heads must be null before nodes are pushed onto
  // them.
  std::memset(buckets + old_count, 0, sizeof(DbHashNode*) * old_count);
  t->buckets = buckets;
  t->exponent += 1;
  for (size_t i = 0; i < old_count; ++i) {
    DbHashNode* n = buckets[i];
    while (n) {
      // Taken before the move, which overwrites n->next.
      DbHashNode* next = n->next;
      // One more hash bit now counts, so the target is either i or i + old_count. Going from 16 to
      // 32 buckets, hash 53 moves from bucket 5 to 21 while hash 37 stays in 5.
      const size_t target = BucketOf(n->hash, t->exponent);
      if (target != i) {
        if (n->previous) n->previous->next = n->next;
        else buckets[i] = n->next;
        if (n->next) n->next->previous = n->previous;
        n->previous = nullptr;
        n->next = buckets[target];
        if (n->next) n->next->previous = n;
        buckets[target] = n;
      }
      n = next;
    }
  }
  return true;
}

int CheckKey(const char* key, size_t length) { return key && length ? kDbHashOk : kDbHashBadKey; }

}  // namespace

// Folds the key in blocks of 12 bytes, then the 0 to 11 bytes left over together with the total
// length. The table passes 0 as initial throughout; nodes store their hash, so another start value
// in a single caller would miss existing entries.
uint32_t DbHashBytes(const void* key, size_t length, uint32_t initial) {
  const uint8_t* k = static_cast<const uint8_t*>(key);
  uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = initial;
  size_t left = length;
  while (left >= 12) {
    a += Word(k);
    b += Word(k + 4);
    c += Word(k + 8);
    Mix(a, b, c);
    k += 12;
    left -= 12;
  }
  c += static_cast<uint32_t>(length);
  // The lowest byte of c holds the length, so the last block's bytes start one byte up.
  switch (left) {
    case 11: c += uint32_t{k[10]} << 24; [[fallthrough]];
    case 10: c += uint32_t{k[9]} << 16; [[fallthrough]];
    case 9: c += uint32_t{k[8]} << 8; [[fallthrough]];
    case 8: b += uint32_t{k[7]} << 24; [[fallthrough]];
    case 7: b += uint32_t{k[6]} << 16; [[fallthrough]];
    case 6: b += uint32_t{k[5]} << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t{k[3]} << 24; [[fallthrough]];
    case 3: a += uint32_t{k[2]} << 16; [[fallthrough]];
    case 2: a += uint32_t{k[1]} << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    // A length that is a multiple of 12 leaves no bytes, but the length itself still goes through
    // the last Mix.
    default: break;
  }
  Mix(a, b, c);
  return c;
}

int DbHashCreate(DbHashTable** out) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!out) return kDbHashNullOutput;
  auto* t = static_cast<DbHashTable*>(std::malloc(sizeof(DbHashTable)));
  if (!t) return kDbHashNoMemory;
  // Zeroed heads stand for empty chains.
  t->buckets = static_cast<DbHashNode**>(std::calloc(size_t{1} << kInitialExponent, sizeof(DbHashNode*)));
  if (!t->buckets) {
    std::free(t);
    return kDbHashNoMemory;
  }
  t->self = t;
  t->exponent = kInitialExponent;
  t->count = 0;
  *out = t;
  return kDbHashOk;
}

// Frees the nodes with their keys, so pointers given out by DbHashNext and DbHashExport end here.
// A null table is ignored.
void DbHashFree(DbHashTable* t) {
  if (!Valid(t)) return;
  const size_t buckets = size_t{1} << t->exponent;
  for (size_t i = 0; i < buckets; ++i) {
    DbHashNode* n = t->buckets[i];
    while (n) {
      DbHashNode* next = n->next;
      std::free(n);
      n = next;
    }
  }
  std::free(t->buckets);
  t->self = nullptr;
  std::free(t);
}

// Stores a value under a key, replacing the value of an existing one in place.
int DbHashSet(DbHashTable* t, const char* key, size_t length, uint32_t value) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!Valid(t)) return kDbHashBadTable;
  if (int rc = CheckKey(key, length)) return rc;
  // Growth comes before the bucket is chosen, because it changes the exponent. With 16 buckets the
  // limit is 48 entries, so the call that finds 48 present doubles to 32, even if it then only
  // replaces a value.
  if (int64_t{t->count} + 1 > int64_t{kEntriesPerBucket} * DbHashBucketCount(t) && !Grow(t))
    return kDbHashNoMemory;
  const uint32_t hash = DbHashBytes(key, length, 0);
  if (DbHashNode* n = Find(t, key, length, hash)) {
    n->value = value;
    return kDbHashOk;
  }
  if (t->count == INT32_MAX || length > SIZE_MAX - sizeof(DbHashNode)) return kDbHashNoMemory;
  // The key starts at the key member inside the node, so the block is measured from that offset
  // and not from sizeof, which also counts key[1] and padding.
  auto* node = static_cast<DbHashNode*>(std::malloc(offsetof(DbHashNode, key) + length));
  if (!node) return kDbHashNoMemory;
  std::memcpy(node->key, key, length);
  node->hash = hash;
  node->value = value;
  node->length = length;
  node->next = nullptr;
  // Appended at the end of its chain.
  DbHashNode** link = &t->buckets[BucketOf(hash, t->exponent)];
  DbHashNode* last = nullptr;
  while (*link) {
    last = *link;
    // link addresses either the bucket head or the last node's next field, so the new node is
    // hooked in the same way for empty and filled chains.
    link = &last->next;
  }
  node->previous = last;
  *link = node;
  ++t->count;
  return kDbHashOk;
}

int DbHashGet(const DbHashTable* t, const char* key, size_t length, int32_t* found, uint32_t* value) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!Valid(t)) return kDbHashBadTable;
  if (int rc = CheckKey(key, length)) return rc;
  if (!found || !value) return kDbHashNullOutput;
  // Find works on the hash of the same bytes and start value that DbHashSet used.
  const DbHashNode* n = Find(t, key, length, DbHashBytes(key, length, 0));
  *found = n ? 1 : 0;
  *value = n ? n->value : 0;
  return kDbHashOk;
}

int DbHashRemove(DbHashTable* t, const char* key, size_t length) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!Valid(t)) return kDbHashBadTable;
  if (int rc = CheckKey(key, length)) return rc;
  const uint32_t hash = DbHashBytes(key, length, 0);
  DbHashNode* n = Find(t, key, length, hash);
  if (!n) return kDbHashOk;
  // A node without a predecessor heads its chain, so the bucket itself has to move on to the next
  // node.
  if (n->previous) n->previous->next = n->next;
  else t->buckets[BucketOf(hash, t->exponent)] = n->next;
  if (n->next) n->next->previous = n->previous;
  std::free(n);
  --t->count;
  return kDbHashOk;
}

int DbHashCount(const DbHashTable* t, int32_t* count) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!Valid(t)) return kDbHashBadTable;
  if (!count) return kDbHashNullOutput;
  *count = t->count;
  return kDbHashOk;
}

// Entries come by ascending bucket and, within a bucket, from the head of the chain. The position
// is found again from the key on each call, so the table keeps no cursor.
int DbHashNext(const DbHashTable* t, const char* key, size_t length, const char** next_key, size_t* next_length,
               uint32_t* value) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!Valid(t)) return kDbHashBadTable;
  if (!next_key || !next_length || !value) return kDbHashNullOutput;
  const size_t buckets = size_t{1} << t->exponent;
  const DbHashNode* next = nullptr;
  size_t from = 0;
  bool search = true;
  if (key) {
    const uint32_t hash = DbHashBytes(key, length, 0);
    const DbHashNode* n = length ? Find(t, key, length, hash) : nullptr;
    // An unknown or empty key yields no entry instead of starting over at the first one.
    search = n != nullptr;
    if (n) {
      next = n->next;
      // If the key was the last of its chain, the scan goes on in the following bucket.
      from = BucketOf(hash, t->exponent) + 1;
    }
  }
  for (size_t i = from; search && !next && i < buckets; ++i) next = t->buckets[i];
  *next_key = next ? next->key : nullptr;
  *next_length = next ? next->length : 0;
  *value = next ? next->value : 0;
  return kDbHashOk;
}

// Uses the order of DbHashNext, and keys[k] and values[k] belong to the same entry. Either array
// may be null.
int DbHashExport(const DbHashTable* t, const char** keys, uint32_t* values) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!Valid(t)) return kDbHashBadTable;
  const size_t buckets = size_t{1} << t->exponent;
  size_t k = 0;
  for (size_t i = 0; i < buckets; ++i)
    for (const DbHashNode* n = t->buckets[i]; n; n = n->next, ++k) {
      if (keys) keys[k] = n->key;
      if (values) values[k] = n->value;
    }
  return kDbHashOk;
}

int DbHashImport(const char* const* keys, const size_t* lengths, const uint32_t* values, int32_t count,
                 DbHashTable** out) {
  if (!DuIsInitialized()) return kDbHashNoUtilities;
  if (!out) return kDbHashNullOutput;
  if (count > 0 && (!keys || !lengths)) return kDbHashBadKey;
  DbHashTable* t = nullptr;
  if (int rc = DbHashCreate(&t)) return rc;
  for (int32_t i = 0; i < count; ++i)
    if (int rc = DbHashSet(t, keys[i], lengths[i], values ? values[i] : 0)) {
      // One bad key discards the whole table, and *out is left untouched.
      DbHashFree(t);
      return rc;
    }
  *out = t;
  return kDbHashOk;
}

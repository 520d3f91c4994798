// Growable arrays: storage grows to the next power of two (at least 16 bytes).
#include <cstdlib>
#include <cstring>

#include "du.h"

namespace {

// Implements two growable arrays, DuArray for pointer-sized values and ElementBuffer for elements
// of a size fixed at creation. Setting a length and appending both go through Reserve before they
// touch the count, so a failed allocation returns 1 and leaves the record as it was. Counts are in
// elements, capacities in bytes. Slots gained by a longer length are not cleared, so the caller
// must fill them.
constexpr int kNegativeCount = 21;
constexpr int kNotFound = 16;

// Grows `*storage` to hold `needed` bytes; leaves everything unchanged on failure.
int Reserve(void** storage, int32_t* capacity, int64_t needed) {
  if (needed <= *capacity) return 0;
  // Doubling starts from 16 each time: a need of 40 bytes gives 64.
  int64_t grown = 16;
  while (grown < needed) grown *= 2;
  // The largest power of two that fits is 2^30, so a DuArray ends at 134217728 values of 8 bytes.
  if (grown > INT32_MAX) return 1;
  // The result goes to a local first, since a failed realloc leaves the old block in use.
  void* p = std::realloc(*storage, static_cast<size_t>(grown));
  if (!p) return 1;
  *storage = p;
  *capacity = static_cast<int32_t>(grown);
  return 0;
}

}  // namespace

// The zeroed record is a valid empty array; storage comes with the first growth.
int DuArrayCreate(DuArray** out) {
  *out = static_cast<DuArray*>(std::calloc(1, sizeof(DuArray)));
  return *out ? 0 : 1;
}

int DuArraySetLength(DuArray* a, int32_t count) {
  if (count < 0) return kNegativeCount;
  if (Reserve(&a->items, &a->capacity, int64_t{count} * sizeof(DuValue))) return 1;
  a->count = count;
  return 0;
}

int DuArrayAppend(DuArray* a, DuValue value) {
  if (Reserve(&a->items, &a->capacity, (int64_t{a->count} + 1) * sizeof(DuValue))) return 1;
  DuArrayItems(a)[a->count++] = value;
  return 0;
}

// Removes the first match and keeps the order of the rest; later duplicates stay. Removing index 1
// of 4 moves two values down.
int DuArrayRemove(DuArray* a, DuValue value) {
  int32_t index = -1;
  DuArrayFind(a, value, &index);
  if (index < 0) return kNotFound;
  DuValue* items = DuArrayItems(a);
  std::memmove(items + index, items + index + 1, sizeof(DuValue) * (a->count - index - 1));
  --a->count;
  return 0;
}

// An absent value is no error: the result is 0 and the index -1.
int DuArrayFind(const DuArray* a, DuValue value, int32_t* index) {
  *index = -1;
  const DuValue* items = DuArrayItems(a);
  for (int32_t i = 0; i < a->count; ++i)
    if (items[i] == value) {
      *index = i;
      break;
    }
  return 0;
}

int DuArrayCreateSized(int32_t count, DuArray** out) {
  *out = nullptr;
  if (count < 0) return kNegativeCount;
  DuArray* a = nullptr;
  if (DuArrayCreate(&a)) return 1;
  if (DuArraySetLength(a, count)) {
    ArrayFree(a);
    return 1;
  }
  *out = a;
  return 0;
}

int DuArrayCopy(const DuArray* source, DuArray** out) {
  int rc = DuArrayCreateSized(source->count, out);
  // An empty source may have null storage, which memcpy must not receive.
  if (rc == 0 && source->count) std::memcpy((*out)->items, source->items, sizeof(DuValue) * source->count);
  return rc;
}

int DuArrayConcat(const DuArray* first, const DuArray* second, DuArray** out) {
  *out = nullptr;
  int64_t total = int64_t{first->count} + second->count;
  // Keeps the total within int32_t before the cast below.
  if (total > INT32_MAX / static_cast<int64_t>(sizeof(DuValue))) return 1;
  int rc = DuArrayCreateSized(static_cast<int32_t>(total), out);
  if (rc) return rc;
  if (first->count) std::memcpy((*out)->items, first->items, sizeof(DuValue) * first->count);
  if (second->count)
    std::memcpy(DuArrayItems(*out) + first->count, second->items, sizeof(DuValue) * second->count);
  return 0;
}

int ElementBufferCreate(int32_t element_size, ElementBuffer** out) {
  *out = nullptr;
  if (element_size <= 0) return 1;
  auto* b = static_cast<ElementBuffer*>(std::calloc(1, sizeof(ElementBuffer)));
  if (!b) return 1;
  b->element_size = element_size;
  *out = b;
  return 0;
}

int ElementBufferSetLength(ElementBuffer* b, int32_t count) {
  if (count < 0) return kNegativeCount;
  if (Reserve(&b->data, &b->capacity, int64_t{count} * b->element_size)) return 1;
  b->count = count;
  return 0;
}

// The element must not lie in this buffer's own storage, because growing may move that storage
// before the copy.
int ElementBufferAppend(ElementBuffer* b, const void* element) {
  if (Reserve(&b->data, &b->capacity, (int64_t{b->count} + 1) * b->element_size)) return 1;
  std::memcpy(static_cast<char*>(b->data) + static_cast<size_t>(b->count) * b->element_size, element,
              b->element_size);
  ++b->count;
  return 0;
}

int ElementBufferCreateSized(int32_t element_size, int32_t count, ElementBuffer** out) {
  *out = nullptr;
  if (count < 0) return kNegativeCount;
  ElementBuffer* b = nullptr;
  if (ElementBufferCreate(element_size, &b)) return 1;
  if (ElementBufferSetLength(b, count)) {
    ArrayFree(b);
    return 1;
  }
  *out = b;
  return 0;
}

// Frees the record and its storage, not what stored pointers refer to.
void ArrayFree(void* record) {
  if (!record) return;
  // Both records begin with their storage pointer.
  std::free(*static_cast<void**>(record));
  std::free(record);
}

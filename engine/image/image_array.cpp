/*
 * Builds, copies, converts, fills and frees pixel arrays, and does the same memory work for
 * integer and real matrices and component lists. An array's samples lie plane by plane without row
 * padding, so the bulk loops walk width times height samples from row 0 instead of going row by
 * row. The kind number drives everything: it picks the sample size, the bit depth and which of the
 * row tables are set. Creation goes through ImAllocArrayMemory, and copies and conversions start
 * from a newly created array unless a destination is given. Failures come back as the invalid
 * array or an empty matrix, which callers test before touching samples.
 */
#include "image_array.h"

#include <cstdlib>
#include <cstring>

namespace {

// Kinds 3 to 6 take two bytes per sample, so 12-bit samples occupy whole 16-bit words.
int SampleBytes(int kind) { return kind <= 2 ? 1 : 2; }
int KindBits(int kind) { return kind <= 2 ? 8 : kind <= 4 ? 12 : 16; }

// Logical shift by the depth difference: left when widening, truncating right when narrowing.
inline uint32_t Shift(uint32_t v, int s) { return s >= 0 ? v << s : v >> -s; }

// S and T are deduced from the tables passed in, so the caller must pick 8-bit or 16-bit tables to
// match each array's kind. Unused tables may be null, because only those that the colour flags
// select are dereferenced.
template <class S, class T>
void ConvertPlanes(const ImageArray& src, S** sg, S** sr, S** sgr, S** sb, const ImageArray& dst, T** tg,
                   T** tr, T** tgr, T** tb, int shift) {
  const int64_t n = int64_t{src.width} * src.height;
  const bool src_colour = ImKindIsColour(src.kind);
  const bool dst_colour = ImKindIsColour(dst.kind);
  if (!src_colour) {
    const S* g = sg[0];
    if (!dst_colour) {
      T* o = tg[0];
      for (int64_t i = 0; i < n; ++i) o[i] = static_cast<T>(Shift(g[i], shift));
    } else {
      T *r = tr[0], *gg = tgr[0], *b = tb[0];
      // Grey to colour writes the same shifted value to all three planes, which keeps the result
      // neutral.
      for (int64_t i = 0; i < n; ++i) r[i] = gg[i] = b[i] = static_cast<T>(Shift(g[i], shift));
    }
    return;
  }
  const S *r = sr[0], *g = sgr[0], *b = sb[0];
  if (!dst_colour) {
    T* o = tg[0];
    // Grey is weighed at the source depth and shifted afterwards. The weights add up to 65536, so
    // equal samples come through unchanged, and even three samples of 65535 keep the sum within 32
    // bits.
    for (int64_t i = 0; i < n; ++i) o[i] = static_cast<T>(Shift(ImGreyOf(r[i], g[i], b[i]), shift));
  } else {
    T *orr = tr[0], *og = tgr[0], *ob = tb[0];
    for (int64_t i = 0; i < n; ++i) {
      orr[i] = static_cast<T>(Shift(r[i], shift));
      og[i] = static_cast<T>(Shift(g[i], shift));
      ob[i] = static_cast<T>(Shift(b[i], shift));
    }
  }
}

template <class T>
void FillPlane(T** table, int64_t n, uint32_t value) {
  T* p = table[0];
  for (int64_t i = 0; i < n; ++i) p[i] = static_cast<T>(value);
}

}  // namespace

bool ImSizeAcceptable(int64_t height, int64_t width) {
  // Both sides are bounded before they are multiplied, so the product cannot overflow 64 bits. A
  // size of 65536 by 4096 is exactly the sample limit and passes.
  return height >= 1 && width >= 1 && height <= kImMaxSide && width <= kImMaxSide &&
         height * width <= kImMaxSamples;
}

// One block: planes green, red, blue (or the single grey plane), then the row tables
// at the next pointer-aligned address.
int ImAllocArrayMemory(ImageArray* a) {
  // On failure only block is reset. Width stays as it was, so ImArrayValid would still say true,
  // and callers must go by the return value.
  if (!a) return 0;
  a->block = nullptr;
  if (!ImKindValid(a->kind) || !ImSizeAcceptable(a->height, a->width)) return 0;
  const int kind = a->kind;
  const int64_t height = a->height, width = a->width;
  const int planes = ImKindIsColour(kind) ? 3 : 1;
  const int64_t plane_bytes = height * width * SampleBytes(kind);
  // Rounds up so that the row pointers are aligned. With 8-byte pointers, a 5 by 5 grey8 array has
  // 25 sample bytes and its table starts at 32, for a total of 72 bytes.
  const int64_t table_offset = (plane_bytes * planes + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  const int64_t total = table_offset + planes * height * static_cast<int64_t>(sizeof(void*));
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(total)));
  if (!block) return 0;
  a->block = block;
  void** tables = reinterpret_cast<void**>(block + table_offset);
  for (int p = 0; p < planes; ++p) {
    char* plane = block + p * plane_bytes;
    void** table = tables + p * height;
    for (int64_t r = 0; r < height; ++r) table[r] = plane + r * width * SampleBytes(kind);
  }
  // Grey and green share the first table, so the grey table of a colour array gives its green
  // plane.
  if (kind <= 2) {
    a->grey8 = reinterpret_cast<uint8_t**>(tables);
    if (planes == 3) {
      a->green8 = a->grey8;
      a->red8 = reinterpret_cast<uint8_t**>(tables + height);
      a->blue8 = reinterpret_cast<uint8_t**>(tables + 2 * height);
    }
  } else {
    a->grey16 = reinterpret_cast<uint16_t**>(tables);
    if (planes == 3) {
      a->green16 = a->grey16;
      a->red16 = reinterpret_cast<uint16_t**>(tables + height);
      a->blue16 = reinterpret_cast<uint16_t**>(tables + 2 * height);
    }
  }
  return 1;
}

ImageArray ImCreateArray(int32_t height, int32_t width, int kind) {
  if (height < 1 || width < 1 || !ImKindValid(kind)) return kImInvalidArray;
  // Starting from the invalid array leaves the tables that the kind does not use null. The samples
  // themselves are uninitialised.
  ImageArray a = kImInvalidArray;
  a.width = width;
  a.height = height;
  a.kind = static_cast<int16_t>(kind);
  if (!ImAllocArrayMemory(&a)) return kImInvalidArray;
  return a;
}

ImageArray ImCreateClearedArray(int32_t height, int32_t width, int kind) {
  ImageArray a = ImCreateArray(height, width, kind);
  if (ImArrayValid(a)) ImClearArray(a);
  return a;
}

ImageArray ImCopyArray(const ImageArray& source) { return ImCopyArray(nullptr, source); }

// With a destination, the returned record is a plain copy of *destination and shares its block, so
// only one of the two may be freed.
ImageArray ImCopyArray(const ImageArray* destination, const ImageArray& source) {
  if (!ImArrayValid(source) || !ImKindValid(source.kind)) return kImInvalidArray;
  ImageArray copy;
  if (destination) {
    if (destination->kind != source.kind || destination->width != source.width ||
        destination->height != source.height)
      return kImInvalidArray;
    copy = *destination;
  } else {
    copy = ImCreateArray(source.height, source.width, source.kind);
    if (!ImArrayValid(copy)) return copy;
  }
  // One memmove per plane relies on the rows being contiguous. Unlike memcpy, it also allows the
  // destination to be the source itself or to overlap it.
  const size_t plane = static_cast<size_t>(source.height) * source.width * SampleBytes(source.kind);
  if (source.kind <= 2) {
    if (ImKindIsColour(source.kind)) {
      std::memmove(copy.red8[0], source.red8[0], plane);
      std::memmove(copy.green8[0], source.green8[0], plane);
      std::memmove(copy.blue8[0], source.blue8[0], plane);
    } else {
      std::memmove(copy.grey8[0], source.grey8[0], plane);
    }
  } else {
    if (ImKindIsColour(source.kind)) {
      std::memmove(copy.red16[0], source.red16[0], plane);
      std::memmove(copy.green16[0], source.green16[0], plane);
      std::memmove(copy.blue16[0], source.blue16[0], plane);
    } else {
      std::memmove(copy.grey16[0], source.grey16[0], plane);
    }
  }
  return copy;
}

void ImFreeArray(ImageArray* array) {
  if (!array) return;
  // The tables live inside the block, so one free releases everything. Over caller memory the
  // block is null and free does nothing; separately allocated row tables must then be released by
  // their owner before this call wipes the pointers.
  std::free(array->block);
  *array = kImInvalidArray;
}

ImageArray ImConvertArray(const ImageArray& source, int kind) {
  if (!ImArrayValid(source) || !ImKindValid(source.kind) || !ImKindValid(kind)) return kImInvalidArray;
  ImageArray t = ImCreateArray(source.height, source.width, kind);
  if (!ImArrayValid(t)) return t;
  // From 12 to 8 bits the shift is -4, so 4095 becomes 255; from 8 to 12 it is 4, so 255 becomes
  // 4080. Within one depth it is 0 and samples pass unchanged.
  const int shift = KindBits(kind) - KindBits(source.kind);
  const ImageArray& s = source;
  if (s.kind <= 2) {
    if (kind <= 2)
      ConvertPlanes(s, s.grey8, s.red8, s.green8, s.blue8, t, t.grey8, t.red8, t.green8, t.blue8, shift);
    else
      ConvertPlanes(s, s.grey8, s.red8, s.green8, s.blue8, t, t.grey16, t.red16, t.green16, t.blue16, shift);
  } else {
    if (kind <= 2)
      ConvertPlanes(s, s.grey16, s.red16, s.green16, s.blue16, t, t.grey8, t.red8, t.green8, t.blue8, shift);
    else
      ConvertPlanes(s, s.grey16, s.red16, s.green16, s.blue16, t, t.grey16, t.red16, t.green16, t.blue16,
                    shift);
  }
  return t;
}

// Keeps grey as grey and colour as colour. An 8-bit source is copied, not returned as is, so the
// result has its own block to free in each case.
ImageArray ImConvertTo8Bit(const ImageArray& source) {
  switch (source.kind) {
    case 1:
    case 2:
      return ImCopyArray(source);
    case 3:
    case 5:
      return ImConvertArray(source, 1);
    case 4:
    case 6:
      return ImConvertArray(source, 2);
    default:
      return kImInvalidArray;
  }
}

ImageArray ImConvertToGrey(const ImageArray& source) {
  switch (source.kind) {
    case 1:
    case 3:
    case 5:
      return ImCopyArray(source);
    case 2:
    case 4:
    case 6:
      // Each colour kind is one above the grey kind of the same depth, so subtracting 1 drops the
      // colour and keeps the depth.
      return ImConvertArray(source, source.kind - 1);
    default:
      return kImInvalidArray;
  }
}

void ImClearArray(const ImageArray& a) { ImFillArray(a, 0); }

void ImFillArray(const ImageArray& a, uint32_t colour) {
  if (!ImArrayValid(a) || !ImKindValid(a.kind) || a.width < 1 || a.height < 1) return;
  const int64_t n = int64_t{a.width} * a.height;
  // The colour has 8 bits per channel, so it is moved up to the kind's depth: 0xFF becomes 0xFF0
  // in a 12-bit kind. Bits above the low 24 are ignored.
  const int shift = KindBits(a.kind) - 8;
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  if (!ImKindIsColour(a.kind)) {
    const uint32_t v = ImGreyOf(r, g, b) << shift;
    if (a.kind == 1) {
      // memset sets bytes, so it serves only the one-byte kinds; wider samples go through
      // FillPlane.
      std::memset(a.grey8[0], static_cast<int>(v), static_cast<size_t>(n));
    } else {
      FillPlane(a.grey16, n, v);
    }
  } else if (a.kind == 2) {
    std::memset(a.red8[0], static_cast<int>(r), static_cast<size_t>(n));
    std::memset(a.green8[0], static_cast<int>(g), static_cast<size_t>(n));
    std::memset(a.blue8[0], static_cast<int>(b), static_cast<size_t>(n));
  } else {
    FillPlane(a.red16, n, r << shift);
    FillPlane(a.green16, n, g << shift);
    FillPlane(a.blue16, n, b << shift);
  }
}

namespace {

template <class M, class E>
M AllocMatrix(int32_t rows, int32_t columns, bool zero) {
  M m{0, 0, nullptr};
  if (rows < 1 || columns < 1 || int64_t{rows} * columns > kImMaxSamples) return m;
  const size_t n = static_cast<size_t>(rows) * columns;
  // Elements and row table are two allocations, and row[0] is the only record of the first.
  // Without zero, the elements must be written before they are read.
  E* elements = static_cast<E*>(zero ? std::calloc(n, sizeof(E)) : std::malloc(n * sizeof(E)));
  E** table = static_cast<E**>(std::malloc(sizeof(E*) * rows));
  // Either allocation may have succeeded alone, so both are freed; free accepts the null one.
  if (!elements || !table) {
    std::free(elements);
    std::free(table);
    return m;
  }
  for (int32_t r = 0; r < rows; ++r) table[r] = elements + static_cast<size_t>(r) * columns;
  m.rows = rows;
  m.columns = columns;
  m.row = table;
  return m;
}

template <class M>
void FreeMatrix(M* m) {
  if (!m) return;
  if (m->row) {
    // row[0] has to be read before the table holding it is freed. The reset below makes a second
    // call harmless.
    std::free(m->row[0]);
    std::free(m->row);
  }
  m->rows = m->columns = 0;
  m->row = nullptr;
}

}  // namespace

ImIntMatrix ImAllocIntMatrix(int32_t rows, int32_t columns) {
  return AllocMatrix<ImIntMatrix, int32_t>(rows, columns, false);
}
ImIntMatrix ImAllocIntMatrixZero(int32_t rows, int32_t columns) {
  return AllocMatrix<ImIntMatrix, int32_t>(rows, columns, true);
}
ImRealMatrix ImAllocRealMatrix(int32_t rows, int32_t columns) {
  return AllocMatrix<ImRealMatrix, double>(rows, columns, false);
}
void ImFreeMatrix(ImIntMatrix* m) { FreeMatrix(m); }
void ImFreeMatrix(ImRealMatrix* m) { FreeMatrix(m); }

ImComponentList ImEmptyList() { return ImComponentList{0, nullptr}; }

void FreeImageComponents(int32_t count, ImageComponent* components) {
  // A count of -1 from a failed labelling stops here, before the loop.
  if (count <= 0 || !components) return;
  for (int32_t i = 0; i < count; ++i) std::free(components[i].pixels);
  std::free(components);
}

// The image handle record and the transfer layouts between caller memory and arrays.
#include "image_handle.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// How a transfer layout arranges its samples.
struct Layout {
  bool wide;    // 16-bit words instead of bytes
  bool colour;  // three samples a pixel
  bool planar;  // three planes instead of interleaved triples
  int red, green, blue;  // index of each plane (planar) or byte of the triple (interleaved)
};

// Layouts 4 to 6 repeat the arrangements of 1 to 3 with 16-bit words, and 7 and 8 are 2 and 3 with
// the red and blue indexes swapped. On false `out` is left unset, so callers must test the result
// before they read it.
bool LayoutOf(int32_t layout, Layout* out) {
  switch (layout) {
    case 1: *out = {false, false, false, 0, 0, 0}; return true;
    case 2: *out = {false, true, true, 0, 1, 2}; return true;
    case 3: *out = {false, true, false, 0, 1, 2}; return true;
    case 4: *out = {true, false, false, 0, 0, 0}; return true;
    case 5: *out = {true, true, true, 0, 1, 2}; return true;
    case 6: *out = {true, true, false, 0, 1, 2}; return true;
    case 7: *out = {false, true, true, 2, 1, 0}; return true;
    case 8: *out = {false, true, false, 2, 1, 0}; return true;
    default: return false;
  }
}

// Start and step of one colour component in caller memory.
template <class T>
struct Channel {
  T* start;
  int64_t step;
};

// With n = 6 pixels and index 2, a planar layout starts at base + 12 and steps by 1, while an
// interleaved one starts at base + 2 and steps by 3. Sample i is then start[i * step] in both
// cases, so the copying loops need no branch on the arrangement.
template <class T>
Channel<T> ChannelOf(T* base, const Layout& l, int index, int64_t n) {
  if (l.planar) return {base + index * n, 1};
  return {base + index, 3};
}

// T selects the 8-bit or 16-bit row tables, so `a` must have been created with the matching sample
// width, and as a grey array when `grey` is set.
template <class T>
bool Import(const T* pixels, const Layout& l, bool grey, ImageArray* a, int64_t n) {
  T* const* g = nullptr;
  T* const* r = nullptr;
  T* const* gr = nullptr;
  T* const* b = nullptr;
  if constexpr (sizeof(T) == 1) {
    g = a->grey8; r = a->red8; gr = a->green8; b = a->blue8;
  } else {
    g = a->grey16; r = a->red16; gr = a->green16; b = a->blue16;
  }
  if (!l.colour) {
    // Row 0 stands for the whole plane: the rows of an array follow each other without gaps, so
    // one copy of n samples fills them all.
    std::memcpy(g[0], pixels, static_cast<size_t>(n) * sizeof(T));
    return true;
  }
  const auto cr = ChannelOf(pixels, l, l.red, n);
  const auto cg = ChannelOf(pixels, l, l.green, n);
  const auto cb = ChannelOf(pixels, l, l.blue, n);
  if (grey) {
    T* o = g[0];
    for (int64_t i = 0; i < n; ++i)
      o[i] = static_cast<T>(ImGreyOf(cr.start[i * cr.step], cg.start[i * cg.step], cb.start[i * cb.step]));
    return true;
  }
  T *orr = r[0], *og = gr[0], *ob = b[0];
  for (int64_t i = 0; i < n; ++i) {
    orr[i] = cr.start[i * cr.step];
    og[i] = cg.start[i * cg.step];
    ob[i] = cb.start[i * cb.step];
  }
  return true;
}

// The mirror of Import. The caller passes the tables of the width that T names, and `colour_array`
// tells whether the red, green and blue tables or the grey one hold the samples.
template <class T>
void Export(T* const* g, T* const* r, T* const* gr, T* const* b, bool colour_array, const Layout& l, T* out,
            int64_t n) {
  if (!l.colour) {
    if (!colour_array) {
      std::memcpy(out, g[0], static_cast<size_t>(n) * sizeof(T));
    } else {
      const T *pr = r[0], *pg = gr[0], *pb = b[0];
      for (int64_t i = 0; i < n; ++i) out[i] = static_cast<T>(ImGreyOf(pr[i], pg[i], pb[i]));
    }
    return;
  }
  const auto cr = ChannelOf(out, l, l.red, n);
  const auto cg = ChannelOf(out, l, l.green, n);
  const auto cb = ChannelOf(out, l, l.blue, n);
  // A grey array written to a colour layout uses its one plane as the source of all three
  // components, so each pixel comes out with equal red, green and blue.
  const T* pr = colour_array ? r[0] : g[0];
  const T* pg = colour_array ? gr[0] : g[0];
  const T* pb = colour_array ? b[0] : g[0];
  for (int64_t i = 0; i < n; ++i) {
    cr.start[i * cr.step] = pr[i];
    cg.start[i * cg.step] = pg[i];
    cb.start[i * cb.step] = pb[i];
  }
}

// Frees an array the handle holds: the whole block when owned, else only the row tables
// (one allocation headed by the grey table, which is the green table of a colour array).
void ReleaseArray(ImageArray* a, int owned) {
  // An invalid array has nothing to release, which is the normal state of array16 in the handle of
  // an 8-bit image.
  if (!ImArrayValid(*a)) return;
  if (owned) {
    ImFreeArray(a);
    return;
  }
  std::free(ImKindIs8Bit(a->kind) ? static_cast<void*>(a->grey8) : static_cast<void*>(a->grey16));
  *a = kImInvalidArray;
}

}  // namespace

int64_t ImLayoutSamples(int32_t layout, int32_t height, int32_t width) {
  Layout l;
  if (!LayoutOf(layout, &l) || height < 1 || width < 1) return 0;
  // Height is widened before the multiplication, so the product is formed in 64 bits. Layout 3 at
  // 2 x 5 gives 2 * 5 * 3 = 30 samples.
  return int64_t{height} * width * (l.colour ? 3 : 1);
}

ImageArray ImImportPixels(const void* pixels, int32_t height, int32_t width, int32_t layout, int32_t grey) {
  Layout l;
  if (!pixels || !LayoutOf(layout, &l)) return kImInvalidArray;
  // A grey layout has no colour to keep, so it gives a grey array whatever the flag says. Layout 6
  // gives kind 4 without the flag and kind 3 with it.
  const bool as_grey = grey || !l.colour;
  const int kind = l.wide ? (as_grey ? 3 : 4) : (as_grey ? 1 : 2);
  ImageArray a = ImCreateArray(height, width, kind);
  if (!ImArrayValid(a)) return a;
  const int64_t n = int64_t{height} * width;
  if (l.wide)
    Import(static_cast<const uint16_t*>(pixels), l, as_grey, &a, n);
  else
    Import(static_cast<const uint8_t*>(pixels), l, as_grey, &a, n);
  return a;
}

int ImExportPixels(const ImageArray& a, int32_t layout, void* buffer) {
  Layout l;
  if (!buffer || !LayoutOf(layout, &l) || !ImArrayValid(a)) return 0;
  const int64_t n = int64_t{a.height} * a.width;
  if (!l.wide) {
    // Samples are not rescaled between widths, so the array's kind must match the layout's word
    // size before its tables are used.
    if (a.kind != 1 && a.kind != 2) return 0;
    Export(a.grey8, a.red8, a.green8, a.blue8, a.kind == 2, l, static_cast<uint8_t*>(buffer), n);
  } else {
    if (a.kind != 3 && a.kind != 4) return 0;
    Export(a.grey16, a.red16, a.green16, a.blue16, a.kind == 4, l, static_cast<uint16_t*>(buffer), n);
  }
  return 1;
}

namespace {

// Live handles with a serial number each, so holders of a handle they do not own
// (data handles) can tell a destroyed one, or a new one at the same address.
std::mutex live_mutex;
// Guarded by live_mutex. The map is created by the first registration and is not deleted, so no
// destructor can take it away from handles that are released late in program exit.
std::unordered_map<const KorvaneImage*, uint64_t>* live_handles;
// Incremented before use, so the first handle gets 1 and 0 stays free to mean "not alive".
uint64_t last_serial;

// Creating the map or inserting into it can throw when memory runs out. The exception is turned
// into false here, so callers have a plain result to test.
bool Register(const KorvaneImage* h) {
  std::lock_guard<std::mutex> lock(live_mutex);
  try {
    if (!live_handles) live_handles = new std::unordered_map<const KorvaneImage*, uint64_t>();
    (*live_handles)[h] = ++last_serial;
  } catch (...) {
    return false;
  }
  return true;
}

void Unregister(const KorvaneImage* h) {
  std::lock_guard<std::mutex> lock(live_mutex);
  if (live_handles) live_handles->erase(h);
}

}  // namespace

// The pointer is used as a key and is not dereferenced, so a handle that has already been freed
// can be asked about.
uint64_t ImImageHandleSerial(const KorvaneImage* h) {
  std::lock_guard<std::mutex> lock(live_mutex);
  if (!h || !live_handles) return 0;
  auto it = live_handles->find(h);
  return it == live_handles->end() ? 0 : it->second;
}

// The record comes from malloc, so no constructor runs: every field must be set here, and the
// record must be released with std::free.
KorvaneImage* ImAllocImageHandle() {
  auto* h = static_cast<KorvaneImage*>(std::malloc(sizeof(KorvaneImage)));
  if (!h) return nullptr;
  if (!Register(h)) {
    std::free(h);
    return nullptr;
  }
  h->ownsArray8 = 0;
  h->array8 = kImInvalidArray;
  h->ownsArray16 = 0;
  h->array16 = kImInvalidArray;
  h->self = h;
  return h;
}

KorvaneImage* ImNewImageHandle(ImageArray array8, ImageArray array16) {
  if (!ImArrayValid(array8) && ImArrayValid(array16)) array8 = ImConvertTo8Bit(array16);
  KorvaneImage* h = ImArrayValid(array8) ? ImAllocImageHandle() : nullptr;
  // Covers both failures, no usable array8 and no memory for the handle. An array8 derived just
  // above is freed along with the arrays passed in.
  if (!h) {
    ImFreeArray(&array8);
    ImFreeArray(&array16);
    return nullptr;
  }
  h->array8 = array8;
  h->ownsArray8 = 1;
  h->array16 = array16;
  h->ownsArray16 = ImArrayValid(array16) ? 1 : 0;
  return h;
}

void ImFreeImageHandle(KorvaneImage* h) {
  if (!h) return;
  ReleaseArray(&h->array8, h->ownsArray8);
  ReleaseArray(&h->array16, h->ownsArray16);
  h->self = nullptr;
  // The entry must go before the memory does. After the free, another thread could be given the
  // same address and register it, and a late erase would then remove the new handle's entry.
  Unregister(h);
  std::free(h);
}

// The network input of a character: resampled to 40 x 25 and centred on its ink in 40 x 32.
#include <cstring>

#include "../image/im_components.h"
#include "../image/im_resample.h"
#include "neural_library.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kRows = kNeuralInputRows;  // 40
constexpr int32_t kColumns = 25;             // resampled width, before centring
constexpr int32_t kStride = 32;              // padded row of the working buffers
constexpr int32_t kCw = kColumns - 1, kCh = kRows - 1;

// The integer bilinear mapping of the resampler for a 40 x 25 target: target column j reads
// source column c = j (Ws - 1) div 24 weighted 24 - r and its neighbour weighted r (r the
// remainder), rows likewise over 39; every value is (sum of weights x samples) div (24 x 39).
// Columns 0..23 always have c + 1 as neighbour; column 24 is the last source column alone.
struct Columns {
  int32_t first[kColumns];
  alignas(16) int16_t pairs[2 * kStride];  // (left, right) weights of columns 0..31, zero from 25
};

void MakeColumns(int32_t source, Columns* c) {
  std::memset(c->pairs, 0, sizeof(c->pairs));
  for (int32_t j = 0; j < kColumns; ++j) {
    const int32_t sx = j * (source - 1);
    c->first[j] = sx / kCw;
    c->pairs[2 * j] = static_cast<int16_t>(kCw - sx % kCw);
    c->pairs[2 * j + 1] = static_cast<int16_t>(sx % kCw);
  }
}

// One source row along the columns: 32 sums (at most 24 x 255) of which 25 are used.
void Horizontal(const uint8_t* in, const Columns& c, int32_t source, uint16_t* out) {
  int32_t j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; j + 8 <= kCw; j += 8) {
    __m128i v = zero;
    // Byte pairs (s(c), s(c + 1)) of eight columns, one pair per 16-bit lane.
    auto pair = [&](int k) {
      uint16_t p;
      std::memcpy(&p, in + c.first[j + k], 2);
      return static_cast<int>(p);
    };
    v = _mm_insert_epi16(v, pair(0), 0);
    v = _mm_insert_epi16(v, pair(1), 1);
    v = _mm_insert_epi16(v, pair(2), 2);
    v = _mm_insert_epi16(v, pair(3), 3);
    v = _mm_insert_epi16(v, pair(4), 4);
    v = _mm_insert_epi16(v, pair(5), 5);
    v = _mm_insert_epi16(v, pair(6), 6);
    v = _mm_insert_epi16(v, pair(7), 7);
    const __m128i w0 = _mm_load_si128(reinterpret_cast<const __m128i*>(c.pairs + 2 * j));
    const __m128i w1 = _mm_load_si128(reinterpret_cast<const __m128i*>(c.pairs + 2 * j + 8));
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), w0);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), w1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi32(lo, hi));
  }
  static_assert(kCw % 8 == 0, "the vector steps cover the paired columns");
#else
  for (; j < kCw; ++j)
    out[j] = static_cast<uint16_t>(c.pairs[2 * j] * in[c.first[j]] + c.pairs[2 * j + 1] * in[c.first[j] + 1]);
#endif
  out[kCw] = static_cast<uint16_t>(kCw * in[source - 1]);
  for (j = kColumns; j < kStride; ++j) out[j] = 0;
}

// Between two horizontal rows: the 25 values (tw top + bw bottom) div 936, then 255 up to
// 32 bytes. The sum stays below 2^18; a division by 8 and then by 117 through a 16-bit
// reciprocal (35849 / 2^22) is exact for every quotient below 2^15, so eight values go
// through each step.
void Vertical(const uint16_t* top, const uint16_t* bottom, int32_t tw, int32_t bw, uint8_t* out) {
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(bw) << 16) | static_cast<uint32_t>(tw)));
  const __m128i m = _mm_set1_epi16(static_cast<int16_t>(35849));
  auto eight = [&](int32_t k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
    const __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), w), 3);
    const __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), w), 3);
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_packs_epi32(lo, hi), m), 6);
  };
  // Bytes 9..15 of the second half are columns 25..31.
  const __m128i beyond = _mm_set_epi8(-1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight(0), eight(8)));
  _mm_store_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_packus_epi16(eight(16), eight(24)), beyond));
#else
  for (int32_t j = 0; j < kStride; ++j)
    out[j] = j < kColumns ? static_cast<uint8_t>((static_cast<uint32_t>(tw) * top[j] + static_cast<uint32_t>(bw) * bottom[j]) /
                                                 (kCw * kCh))
                          : 255;
#endif
}

// The two horizontal rows last made; consecutive target rows mostly share theirs.
class RowPair {
 public:
  RowPair(const ImageArray& image, const Columns& c) : image_(image), c_(c) {}
  const uint16_t* Get(int32_t row, int32_t keep) {
    for (int k = 0; k < 2; ++k)
      if (tag_[k] == row) return rows_[k];
    const int k = tag_[0] == keep ? 1 : 0;
    tag_[k] = row;
    Horizontal(image_.grey8[row], c_, image_.width, rows_[k]);
    return rows_[k];
  }

 private:
  const ImageArray& image_;
  const Columns& c_;
  alignas(16) uint16_t rows_[2][kStride];
  int32_t tag_[2] = {-1, -1};
};

// The source sides the direct path takes; others go through the general resampler.
bool Direct(const ImageArray& image) {
  return image.kind == 1 && image.grey8 && image.width >= 2 && image.height >= 2 && image.width <= (1 << 16) &&
         image.height <= (1 << 16);
}

// The resampler's 40 x 25 integer bilinear image of `image`, then the ink centring of the
// image library (shift rounded half away from zero, background 255) into rows of 32 bytes.
// Each resampled row lies amid 255s (32 before, 39 after), so that the centred row is the
// 32 bytes at the shift, whatever it is.
void PrepareDirect(const ImageArray& image, uint8_t* const* out) {
  Columns c;
  MakeColumns(image.width, &c);
  RowPair rows(image, c);
  constexpr int32_t kPadded = 3 * kStride;
  alignas(16) uint8_t padded[kRows][kPadded];
  for (int32_t i = 0; i < kRows; ++i) {
    const int32_t sy = i * (image.height - 1);
    const int32_t first = sy / kCh;
    const int32_t second = first == image.height - 1 ? first - 1 : first + 1;
    const uint16_t* top = rows.Get(first, second);
    const uint16_t* bottom = rows.Get(second, first);
    std::memset(padded[i], 255, kStride);
    Vertical(top, bottom, kCh - sy % kCh, sy % kCh, padded[i] + kStride);
    std::memset(padded[i] + 2 * kStride, 255, kStride);
  }
  // Column totals (at most 40 x 255, so 16 bits hold them); only the first 25 are used.
  alignas(16) uint16_t columns[kStride];
#if defined(__SSE2__)
  {
    const __m128i zero = _mm_setzero_si128();
    __m128i sum[4] = {zero, zero, zero, zero};
    for (int32_t i = 0; i < kRows; ++i) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(padded[i] + kStride));
      const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(padded[i] + kStride + 16));
      sum[0] = _mm_add_epi16(sum[0], _mm_unpacklo_epi8(a, zero));
      sum[1] = _mm_add_epi16(sum[1], _mm_unpackhi_epi8(a, zero));
      sum[2] = _mm_add_epi16(sum[2], _mm_unpacklo_epi8(b, zero));
      sum[3] = _mm_add_epi16(sum[3], _mm_unpackhi_epi8(b, zero));
    }
    for (int k = 0; k < 4; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(columns + 8 * k), sum[k]);
  }
#else
  for (int32_t x = 0; x < kStride; ++x) {
    uint32_t total = 0;
    for (int32_t i = 0; i < kRows; ++i) total += padded[i][kStride + x];
    columns[x] = static_cast<uint16_t>(total);
  }
#endif
  int64_t d = 0, t = 0;
  for (int64_t x = 0; x < kColumns; ++x) {
    const int64_t k = 255 * kRows - int64_t{columns[x]};
    d += k;
    t += (2 * x + 1) * k;
  }
  int64_t s = 0;
  if (d != 0) {
    const int64_t f = kNeuralInputColumns * d - t;
    s = f >= 0 ? (f + d) / (2 * d) : (d - f) / (-2 * d);
  }
  // Beyond a shift of 32 either way nothing of the row is left: 32 serves for all.
  const int64_t shift = s < -kStride ? -kStride : s > kStride ? kStride : s;
  for (int32_t i = 0; i < kRows; ++i) {
    const uint8_t* from = padded[i] + kStride - shift;
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[i]), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[i] + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
#else
    std::memcpy(out[i], from, kNeuralInputColumns);
#endif
  }
}

}  // namespace

ImageArray NeuralPrepareInput(const ImageArray& image) {
  if (ImArrayValid(image) && Direct(image)) {
    ImageArray input = ImCreateArray(kNeuralInputRows, kNeuralInputColumns, 1);
    if (ImArrayValid(input)) PrepareDirect(image, input.grey8);
    return input;
  }
  ImageArray resampled = ImResampleArray(image, kNeuralInputRows, kColumns, kImBilinearInt);
  if (!ImArrayValid(resampled)) return resampled;
  ImageArray input = ImInkCentroid(resampled, kNeuralInputColumns, 255);
  ImFreeArray(&resampled);
  return input;
}

bool NeuralPrepareInputInto(const ImageArray& image, uint8_t* const* rows) {
  if (!ImArrayValid(image) || !Direct(image)) return false;
  PrepareDirect(image, rows);
  return true;
}

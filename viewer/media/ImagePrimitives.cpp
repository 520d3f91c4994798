/*
 * Pixel loops over raw memory: copying, mirroring, channel reordering, rotation, resizing and
 * conversion between YCbCr 4:2:0 and three-byte pixels. Each entry point checks its pointers and
 * sizes, then works row by row with steps given in bytes, and reports the outcome as a status
 * code. Steps and buffer lengths are taken as given, so the caller must supply memory that fits
 * the size. The colour conversions handle two rows at a time and choose between AVX2 and scalar
 * loops through one process-wide switch.
 */
#include "media/ImagePrimitives.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace NmMediaProcessing::NmPrimitives {

const char* StatusText(std::int32_t status) {
    switch (status) {
        case kStatusOk: return "No errors";
        case kStatusNullPointer: return "Null pointer error";
        case kStatusSize: return "Incorrect value for data size";
        case kStatusStep: return "Step value is not valid";
        case kStatusNoMemory: return "Not enough memory for the operation";
        case kStatusBadArgument: return "Bad argument";
        // Codes without a text of their own are told apart by sign: negative is an error, anything
        // else a warning.
        default: return status < 0 ? "Unknown error" : "Unknown warning";
    }
}

namespace {

inline std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Callers write "if (s = CheckArgs(...)) return s", which works only while kStatusOk is zero and
// the other codes are not.
std::int32_t CheckArgs(const void* a, const void* b, SmSize size) {
    if (!a || !b) return kStatusNullPointer;
    if (size.m_Width <= 0 || size.m_Height <= 0) return kStatusSize;
    return kStatusOk;
}

}  // namespace

std::int32_t CopyRows(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst, std::int32_t dstStep,
                      SmSize size) {
    if (std::int32_t s = CheckArgs(src, dst, size)) return s;
    for (std::int32_t y = 0; y < size.m_Height; ++y) {
        // There is no channel count here, so the width is in bytes. The memmove allows for overlap
        // within one row only: rows go from top to bottom, and a destination starting further down
        // the same buffer can overwrite source rows not yet read.
        std::memmove(dst + static_cast<std::ptrdiff_t>(y) * dstStep, src + static_cast<std::ptrdiff_t>(y) * srcStep,
                     static_cast<std::size_t>(size.m_Width));
    }
    return kStatusOk;
}

// Axis 0 reverses the order of the rows, 1 the pixels within each row, and 2 does both. The rows
// are copied with memcpy, so source and destination must not overlap; MirrorInPlace serves the
// case of one buffer.
std::int32_t Mirror(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst, std::int32_t dstStep,
                    SmSize size, std::int32_t channels, std::int32_t axis) {
    if (std::int32_t s = CheckArgs(src, dst, size)) return s;
    if (channels < 1 || channels > 4 || axis < 0 || axis > 2) return kStatusBadArgument;
    const std::int32_t w = size.m_Width, h = size.m_Height, c = channels;
    for (std::int32_t y = 0; y < h; ++y) {
        // With four rows and axis 0 or 2, output row 0 reads source row 3; axis 1 keeps the row
        // number.
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(axis == 1 ? y : h - 1 - y) * srcStep;
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dstStep;
        if (axis == 0) {
            std::memcpy(d, s, static_cast<std::size_t>(w) * c);
        } else {
            // Whole pixels of c bytes move, so the channel order inside a pixel is kept.
            for (std::int32_t x = 0; x < w; ++x) std::memcpy(d + x * c, s + (w - 1 - x) * c, c);
        }
    }
    return kStatusOk;
}

// Exchanges rows or pixels in pairs from both ends towards the middle, so no second buffer is
// needed. With five rows, 0 and 4 swap, then 1 and 3, and row 2 stays. Only w * c bytes of a row
// move, so any padding keeps its content.
std::int32_t MirrorInPlace(std::uint8_t* data, std::int32_t step, SmSize size, std::int32_t channels,
                           std::int32_t axis) {
    if (std::int32_t s = CheckArgs(data, data, size)) return s;
    if (channels < 1 || channels > 4 || axis < 0 || axis > 2) return kStatusBadArgument;
    const std::int32_t w = size.m_Width, h = size.m_Height, c = channels;
    auto reverseRow = [&](std::uint8_t* row) {
        for (std::int32_t a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + a * c, row + a * c + c, row + b * c);
    };
    if (axis == 0 || axis == 2) {
        for (std::int32_t a = 0, b = h - 1; a < b; ++a, --b) {
            std::uint8_t* ra = data + static_cast<std::ptrdiff_t>(a) * step;
            std::uint8_t* rb = data + static_cast<std::ptrdiff_t>(b) * step;
            std::swap_ranges(ra, ra + static_cast<std::ptrdiff_t>(w) * c, rb);
        }
    }
    if (axis == 1 || axis == 2) {
        for (std::int32_t y = 0; y < h; ++y) reverseRow(data + static_cast<std::ptrdiff_t>(y) * step);
    }
    return kStatusOk;
}

// Output byte i of a pixel comes from source byte order[i]. Source and destination may be the same
// memory when their channel counts and steps are equal, which is how ReorderInPlace uses it.
std::int32_t Reorder(const std::uint8_t* src, std::int32_t srcStep, std::int32_t srcChannels, std::uint8_t* dst,
                     std::int32_t dstStep, std::int32_t dstChannels, SmSize size, const int order[4],
                     std::uint8_t fill) {
    if (std::int32_t s = CheckArgs(src, dst, size)) return s;
    if ((srcChannels != 3 && srcChannels != 4) || (dstChannels != 3 && dstChannels != 4)) return kStatusBadArgument;
    // The first three entries are used as indexes and must lie inside the source pixel. The fourth
    // is only compared with 3, so a value such as 4 is accepted and means "use the fill".
    for (int i = 0; i < 3; ++i) {
        if (order[i] < 0 || order[i] >= srcChannels) return kStatusBadArgument;
    }
    const int o0 = order[0], o1 = order[1], o2 = order[2];
    const bool fourthFromSource = dstChannels == 4 && srcChannels == 4 && order[3] == 3;
    for (std::int32_t y = 0; y < size.m_Height; ++y) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * srcStep;
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dstStep;
        if (dstChannels == 3) {
            for (std::int32_t x = 0; x < size.m_Width; ++x, s += srcChannels, d += 3) {
                // All source bytes are read before the first write. In place with order 2,1,0,
                // writing d[0] at once would destroy the byte that d[2] still needs.
                std::uint8_t a = s[o0], b = s[o1], e = s[o2];
                d[0] = a; d[1] = b; d[2] = e;
            }
        } else {
            for (std::int32_t x = 0; x < size.m_Width; ++x, s += srcChannels, d += 4) {
                std::uint8_t a = s[o0], b = s[o1], e = s[o2];
                std::uint8_t f = fourthFromSource ? s[3] : fill;
                d[0] = a; d[1] = b; d[2] = e; d[3] = f;
            }
        }
    }
    return kStatusOk;
}

std::int32_t ReorderInPlace(std::uint8_t* data, std::int32_t step, std::int32_t channels, SmSize size,
                            const int order[4]) {
    // For four channels, order[3] == 3 keeps the fourth byte; any other value there sets it to 0.
    return Reorder(data, step, channels, data, step, channels, size, order, 0);
}

// Quarter turn clockwise: source pixel (x, y) lands in output row x, column h - 1 - y. The
// destination is therefore h pixels wide and w rows high, and must not overlap the source. In a
// 4x3 picture the top left pixel goes to row 0, column 2, the top right corner of the result.
std::int32_t RotateRight(const std::uint8_t* src, std::int32_t srcStep, SmSize srcSize, std::uint8_t* dst,
                         std::int32_t dstStep, std::int32_t channels) {
    if (std::int32_t s = CheckArgs(src, dst, srcSize)) return s;
    if (channels < 1 || channels > 4) return kStatusBadArgument;
    const std::int32_t w = srcSize.m_Width, h = srcSize.m_Height, c = channels;
    // Neighbouring source pixels land in different output rows. Working in 32x32 tiles limits the
    // rows in use at one time, which is kinder to the cache than walking whole source rows.
    constexpr std::int32_t kTile = 32;
    for (std::int32_t ty = 0; ty < h; ty += kTile) {
        for (std::int32_t tx = 0; tx < w; tx += kTile) {
            const std::int32_t ey = std::min(h, ty + kTile), ex = std::min(w, tx + kTile);
            for (std::int32_t y = ty; y < ey; ++y) {
                const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * srcStep;
                for (std::int32_t x = tx; x < ex; ++x) {
                    std::memcpy(dst + static_cast<std::ptrdiff_t>(x) * dstStep + (h - 1 - y) * c, s + x * c, c);
                }
            }
        }
    }
    return kStatusOk;
}

namespace {

// Taps of one output sample: first source index, count and 14-bit weights
// summing to 1 << 14.
struct SmTaps {
    // The first three vectors have one entry per output sample. m_Weights holds the runs of all
    // samples end to end: sample i multiplies source pixel m_First[i] + k by
    // m_Weights[m_WeightStart[i] + k], for k below m_Count[i].
    std::vector<std::int32_t> m_First;
    std::vector<std::int32_t> m_Count;
    std::vector<std::int32_t> m_WeightStart;
    std::vector<std::int32_t> m_Weights;
};

// A weight of 1.0 is 16384. A full sample then contributes 255 * 16384 = 4177920, which leaves
// ample room in the 32-bit sums.
constexpr int kWeightBits = 14;

double Lanczos3(double x) {
    x = std::fabs(x);
    // At zero the formula would be 0 / 0; its limit there is 1.
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Builds the weights for one axis, so Resize calls it once for columns and once for rows.
// Interpolation 1 takes the nearest pixel, 8 averages the covered span, 16 uses a six-tap Lanczos
// window, and any other value is linear. Each case produces a start index, which may lie outside
// the source, and raw weights; the common tail folds, normalises and rounds them.
SmTaps MakeTaps(std::int32_t srcN, std::int32_t dstN, std::int32_t interpolation) {
    SmTaps taps;
    const double scale = static_cast<double>(srcN) / dstN;  // source pixels per output pixel
    std::vector<double> w;
    if (interpolation == 8 && scale <= 1.0) interpolation = 2;  // averaging only shrinks
    for (std::int32_t i = 0; i < dstN; ++i) {
        w.clear();
        std::int32_t first = 0;
        if (interpolation == 1) {
            first = std::min(srcN - 1, static_cast<std::int32_t>((i + 0.5) * scale));
            w.push_back(1.0);
        } else if (interpolation == 8) {
            // The output pixel covers source positions a to b, and each source pixel weighs as
            // much as its overlap. Going from 3 to 2 pixels, output 0 covers 0 to 1.5, giving
            // overlaps 1 and 0.5, which become weights 10923 and 5461.
            const double a = i * scale, b = (i + 1) * scale;
            first = static_cast<std::int32_t>(std::floor(a));
            const std::int32_t last = std::min(srcN - 1, static_cast<std::int32_t>(std::ceil(b)) - 1);
            for (std::int32_t k = first; k <= last; ++k) {
                w.push_back(std::min<double>(b, k + 1) - std::max<double>(a, k));
            }
        } else if (interpolation == 16) {
            // Pixel centres sit at half positions, hence the two 0.5 terms. The window spans six
            // source pixels at any scale; it does not widen when shrinking.
            const double c = (i + 0.5) * scale - 0.5;
            first = static_cast<std::int32_t>(std::floor(c)) - 2;
            for (std::int32_t k = first; k < first + 6; ++k) w.push_back(Lanczos3(c - k));
        } else {
            double c = (i + 0.5) * scale - 0.5;
            // Going from 4 to 8 pixels, output 0 lies at -0.25 and is held at 0, while output 1
            // lies at 0.25 and mixes pixels 0 and 1 as 0.75 and 0.25. At the last pixel f is 0, so
            // the second tap beyond the edge adds nothing.
            c = std::clamp(c, 0.0, static_cast<double>(srcN - 1));
            first = static_cast<std::int32_t>(std::floor(c));
            const double f = c - first;
            w.push_back(1.0 - f);
            w.push_back(f);
        }
        // Taps outside the source replicate its edge pixel: fold them onto it.
        std::vector<double> folded;
        std::int32_t lo = std::max(0, first), hi = std::min(srcN - 1, first + static_cast<std::int32_t>(w.size()) - 1);
        if (hi < lo) hi = lo;
        folded.assign(static_cast<std::size_t>(hi - lo + 1), 0.0);
        for (std::size_t k = 0; k < w.size(); ++k) {
            // For a Lanczos window starting at -3, the taps -3, -2, -1 and 0 all add up on pixel
            // 0. The stored indexes therefore stay inside the source, and Resize can read without
            // bounds tests.
            std::int32_t idx = std::clamp(first + static_cast<std::int32_t>(k), lo, hi);
            folded[static_cast<std::size_t>(idx - lo)] += w[k];
        }
        double sum = 0;
        for (double v : folded) sum += v;
        if (sum == 0) sum = 1;
        taps.m_First.push_back(lo);
        taps.m_Count.push_back(static_cast<std::int32_t>(folded.size()));
        taps.m_WeightStart.push_back(static_cast<std::int32_t>(taps.m_Weights.size()));
        std::int32_t total = 0, biggest = 0;
        std::size_t biggestAt = taps.m_Weights.size();
        for (double v : folded) {
            std::int32_t q = static_cast<std::int32_t>(std::lround(v / sum * (1 << kWeightBits)));
            if (q > biggest) {
                biggest = q;
                biggestAt = taps.m_Weights.size();
            }
            taps.m_Weights.push_back(q);
            total += q;
        }
        // Rounding can leave the sum slightly off: three equal weights give 3 * 5461 = 16383. The
        // missing 1 goes to the largest weight, where it matters least. With an exact sum a flat
        // area keeps its value through both passes.
        taps.m_Weights[biggestAt] += (1 << kWeightBits) - total;  // exact unit sum
    }
    return taps;
}

}  // namespace

// Scales in two passes, first along the rows into tmp, then down the columns into the destination.
// The intermediate picture is dw pixels wide and sh rows high and holds rounded bytes. The source
// has been read completely before the first destination byte is written.
std::int32_t Resize(const std::uint8_t* src, std::int32_t srcStep, SmSize srcSize, std::uint8_t* dst,
                    std::int32_t dstStep, SmSize dstSize, std::int32_t channels, std::int32_t interpolation) {
    if (std::int32_t s = CheckArgs(src, dst, srcSize)) return s;
    if (dstSize.m_Width <= 0 || dstSize.m_Height <= 0) return kStatusSize;
    if (channels != 1 && channels != 3 && channels != 4) return kStatusBadArgument;
    const std::int32_t sw = srcSize.m_Width, sh = srcSize.m_Height, dw = dstSize.m_Width, dh = dstSize.m_Height;
    const std::int32_t c = channels, cc = channels == 4 ? 3 : channels;  // the fourth byte carries nothing
    const SmTaps hx = MakeTaps(sw, dw, interpolation);
    const SmTaps vy = MakeTaps(sh, dh, interpolation);

    // Horizontal pass over the source rows the vertical taps use.
    const std::size_t tmpStride = static_cast<std::size_t>(dw) * c;
    std::vector<std::uint8_t> tmp;
    std::vector<std::int32_t> acc;
    try {
        // Failure to get these buffers is turned into a status while the destination is still
        // untouched.
        tmp.resize(tmpStride * static_cast<std::size_t>(sh));
        acc.resize(tmpStride);
    } catch (const std::bad_alloc&) {
        return kStatusNoMemory;
    }
    for (std::int32_t y = 0; y < sh; ++y) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * srcStep;
        std::uint8_t* t = tmp.data() + tmpStride * y;
        for (std::int32_t x = 0; x < dw; ++x) {
            const std::int32_t first = hx.m_First[x], n = hx.m_Count[x];
            const std::int32_t* wt = hx.m_Weights.data() + hx.m_WeightStart[x];
            for (std::int32_t ch = 0; ch < cc; ++ch) {
                // Starting at half a unit makes the shift round to nearest. The clamp is needed
                // because Lanczos weights can be negative and push a sum below 0 or above 255.
                std::int32_t sum = 1 << (kWeightBits - 1);
                for (std::int32_t k = 0; k < n; ++k) sum += wt[k] * s[(first + k) * c + ch];
                t[x * c + ch] = Clamp(sum >> kWeightBits);
            }
            if (c == 4) t[x * c + 3] = 0;
        }
    }
    for (std::int32_t y = 0; y < dh; ++y) {
        const std::int32_t first = vy.m_First[y], n = vy.m_Count[y];
        const std::int32_t* wt = vy.m_Weights.data() + vy.m_WeightStart[y];
        // acc collects one whole output row, so tmp is read along its rows and not down its
        // columns. It must be set back to the rounding half for every output row.
        std::fill(acc.begin(), acc.end(), 1 << (kWeightBits - 1));
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint8_t* t = tmp.data() + tmpStride * (first + k);
            const std::int32_t wk = wt[k];
            for (std::size_t i = 0; i < tmpStride; ++i) acc[i] += wk * t[i];
        }
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dstStep;
        for (std::size_t i = 0; i < tmpStride; ++i) d[i] = Clamp(acc[i] >> kWeightBits);
        if (c == 4) {
            for (std::int32_t x = 0; x < dw; ++x) d[x * 4 + 3] = 0;
        }
    }
    return kStatusOk;
}

namespace {

// BT.601 with nominal ranges, 16 fraction bits.
constexpr int kYScale = 76284;     // 1.164
// Each constant is its factor times 65536; 1.596 * 65536 is about 104595. The largest sums stay
// near 35 million, well within an int.
constexpr int kCrToR = 104595;     // 1.596
constexpr int kCbToG = 25690;      // 0.392
constexpr int kCrToG = 53281;      // 0.813
constexpr int kCbToB = 132186;     // 2.017

// The chroma terms are passed in ready-made because neighbouring pixels share them. Luma 16 with
// neutral chroma gives 0 in all three channels, and luma 235 gives 219 * 76284 + 32768, which
// shifts down to 255. Values outside the nominal range are clamped.
inline void DecodePixel(int y, int cbTerm, int gTerm, int crTerm, std::uint8_t* d, bool bgr) {
    const int yy = (y - 16) * kYScale + 32768;
    const std::uint8_t r = Clamp((yy + crTerm) >> 16);
    const std::uint8_t g = Clamp((yy - gTerm) >> 16);
    const std::uint8_t b = Clamp((yy + cbTerm) >> 16);
    if (bgr) {
        d[0] = b; d[1] = g; d[2] = r;
    } else {
        d[0] = r; d[1] = g; d[2] = b;
    }
}


// Eight pixels at a time with AVX2, where the processor has it. The
// arithmetic is the scalar code's, lane by lane (32-bit products, the same
// shifts, saturation equal to the clamp), so both give identical bytes.
std::atomic<bool> g_VectorCode{true};

bool HasAvx2() {
    // The processor is asked once, while the switch is read on each call. Relaxed order is enough
    // because the flag protects no other data. The functions marked for AVX2 may be entered only
    // after this test has passed, as their instructions do not exist on other processors.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has && g_VectorCode.load(std::memory_order_relaxed);
}

// Output bytes 0..15 and 16..23 of eight 3-byte pixels from the vectors
// first = [c0 x8, c1 x8] and third = [c2 x8, ...].
__attribute__((target("avx2"))) inline void Interleave8(__m128i first, __m128i third, std::uint8_t* out) {
    // A shuffle index of -1 yields a zero byte, so the two shuffled halves can be merged with OR.
    // Output bytes 0, 1 and 2 come from first[0], first[8] and third[0], the three channels of
    // pixel 0.
    const __m128i a0 = _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
    const __m128i b0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i a1 = _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_shuffle_epi8(first, a0), _mm_shuffle_epi8(third, b0)));
    // Storing 16 and then 8 bytes writes exactly the 24 bytes of eight pixels and nothing past
    // them, which matters at the end of a row.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16),
                     _mm_or_si128(_mm_shuffle_epi8(first, a1), _mm_shuffle_epi8(third, b1)));
}

__attribute__((target("avx2"))) inline __m128i Pack16(__m256i v) {
    // The two halves are packed as 128-bit vectors because the 256-bit pack works per lane and
    // would mix up the pixel order. This saturates to signed 16 bits and the later packus to
    // 0..255, which together equal Clamp: 300 becomes 255 and -20 becomes 0.
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// One row of eight pixels from Y bytes y and four chroma samples.
__attribute__((target("avx2"))) inline void Decode8(const std::uint8_t* y, const std::uint8_t* cb,
                                                     const std::uint8_t* cr, std::uint8_t* d, bool bgr) {
    std::int32_t cb4, cr4;
    // Exactly four bytes are copied from each chroma row, with no demand on alignment and no read
    // beyond the samples these eight pixels use.
    std::memcpy(&cb4, cb, 4);
    std::memcpy(&cr4, cr, 4);
    const __m128i cbBytes = _mm_cvtsi32_si128(cb4), crBytes = _mm_cvtsi32_si128(cr4);
    const __m256i k128 = _mm256_set1_epi32(128);
    // Unpacking a register with itself doubles each sample, a b c d to a a b b c c d d, so that
    // each one serves two neighbouring pixels.
    const __m256i u = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_unpacklo_epi8(cbBytes, cbBytes)), k128);
    const __m256i v = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_unpacklo_epi8(crBytes, crBytes)), k128);
    const __m256i yv = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)));
    const __m256i yy = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(yv, _mm256_set1_epi32(16)),
                                                           _mm256_set1_epi32(kYScale)),
                                        _mm256_set1_epi32(32768));
    const __m256i crTerm = _mm256_mullo_epi32(v, _mm256_set1_epi32(kCrToR));
    const __m256i cbTerm = _mm256_mullo_epi32(u, _mm256_set1_epi32(kCbToB));
    const __m256i gTerm = _mm256_add_epi32(_mm256_mullo_epi32(u, _mm256_set1_epi32(kCbToG)),
                                           _mm256_mullo_epi32(v, _mm256_set1_epi32(kCrToG)));
    const __m128i r = Pack16(_mm256_srai_epi32(_mm256_add_epi32(yy, crTerm), 16));
    const __m128i g = Pack16(_mm256_srai_epi32(_mm256_sub_epi32(yy, gTerm), 16));
    const __m128i b = Pack16(_mm256_srai_epi32(_mm256_add_epi32(yy, cbTerm), 16));
    // Interleave8 expects the first two output channels in one register and the third in the
    // other, so the byte order is chosen here by which channels are passed first.
    if (bgr) Interleave8(_mm_packus_epi16(b, g), _mm_packus_epi16(r, r), d);
    else Interleave8(_mm_packus_epi16(r, g), _mm_packus_epi16(b, b), d);
}

// Channel c of eight 3-byte pixels as 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i Channel8(__m128i low, __m128i high, int c) {
    // low holds bytes 0..15 of the 24 and high holds bytes 16..23. Channel 0 of pixel 6 is byte
    // 18, so it is taken from high at index 2. Each mask leaves zeros where the other one
    // delivers, and OR joins them.
    __m128i lo, hi;
    switch (c) {
        case 0:
            lo = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
            hi = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1);
            break;
        case 1:
            lo = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
            hi = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, -1, -1, -1, -1, -1, -1, -1, -1);
            break;
        default:
            lo = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
            hi = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1);
            break;
    }
    return _mm256_cvtepu8_epi32(_mm_or_si128(_mm_shuffle_epi8(low, lo), _mm_shuffle_epi8(high, hi)));
}

// Decodes one or two luma rows that share a chroma row; y1 and d1 are null together when the
// picture has an odd last row. A width of 11 is split into pixels 0 to 7 in one vector step, 8 and
// 9 as a pair, and 10 alone with chroma sample 5. The chroma rows must therefore hold (w + 1) / 2
// samples.
template <bool kBgr>
void DecodeRows(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* cb, const std::uint8_t* cr,
                std::uint8_t* d0, std::uint8_t* d1, std::int32_t w) {
    std::int32_t x = 0;
    if (HasAvx2()) {
        for (; x + 8 <= w; x += 8) {
            // x is a multiple of eight here, so x / 2 is the exact index of the first of the four
            // chroma samples.
            Decode8(y0 + x, cb + x / 2, cr + x / 2, d0 + x * 3, kBgr);
            if (d1) Decode8(y1 + x, cb + x / 2, cr + x / 2, d1 + x * 3, kBgr);
        }
    }
    for (; x + 1 < w; x += 2) {
        const int u = cb[x >> 1] - 128, v = cr[x >> 1] - 128;
        const int cbTerm = kCbToB * u, gTerm = kCbToG * u + kCrToG * v, crTerm = kCrToR * v;
        DecodePixel(y0[x], cbTerm, gTerm, crTerm, d0 + x * 3, kBgr);
        DecodePixel(y0[x + 1], cbTerm, gTerm, crTerm, d0 + x * 3 + 3, kBgr);
        if (d1) {
            DecodePixel(y1[x], cbTerm, gTerm, crTerm, d1 + x * 3, kBgr);
            DecodePixel(y1[x + 1], cbTerm, gTerm, crTerm, d1 + x * 3 + 3, kBgr);
        }
    }
    if (x < w) {
        const int u = cb[x >> 1] - 128, v = cr[x >> 1] - 128;
        const int cbTerm = kCbToB * u, gTerm = kCbToG * u + kCrToG * v, crTerm = kCrToR * v;
        DecodePixel(y0[x], cbTerm, gTerm, crTerm, d0 + x * 3, kBgr);
        if (d1) DecodePixel(y1[x], cbTerm, gTerm, crTerm, d1 + x * 3, kBgr);
    }
}

}  // namespace

// Acts on the whole process. A pair of rows that has already passed its HasAvx2 test finishes on
// the path it chose, which does not show, since both paths give the same bytes.
void EnableVectorCode(bool enabled) { g_VectorCode = enabled; }

std::int32_t YCbCr420ToPacked(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                              std::int32_t cbStep, const std::uint8_t* cr, std::int32_t crStep, std::uint8_t* dst,
                              std::int32_t dstStep, SmSize size, bool bgr) {
    if (std::int32_t s = CheckArgs(y, dst, size)) return s;
    // CheckArgs takes two pointers, so the chroma planes are tested separately.
    if (!cb || !cr) return kStatusNullPointer;
    const std::int32_t w = size.m_Width, h = size.m_Height;
    // With height 5, r takes 0, 2 and 4. The last pass uses chroma row 2 for luma row 4 alone, so
    // the chroma planes need (h + 1) / 2 rows.
    for (std::int32_t r = 0; r < h; r += 2) {
        const std::uint8_t* y0 = y + static_cast<std::ptrdiff_t>(r) * yStep;
        const std::uint8_t* y1 = r + 1 < h ? y0 + yStep : nullptr;
        std::uint8_t* d0 = dst + static_cast<std::ptrdiff_t>(r) * dstStep;
        std::uint8_t* d1 = r + 1 < h ? d0 + dstStep : nullptr;
        const std::uint8_t* cbr = cb + static_cast<std::ptrdiff_t>(r / 2) * cbStep;
        const std::uint8_t* crr = cr + static_cast<std::ptrdiff_t>(r / 2) * crStep;
        if (bgr) DecodeRows<true>(y0, y1, cbr, crr, d0, d1, w);
        else DecodeRows<false>(y0, y1, cbr, crr, d0, d1, w);
    }
    return kStatusOk;
}

namespace {

constexpr int kRY = 16843, kGY = 33030, kBY = 6423;          // 0.257, 0.504, 0.098
// The three factors of each chroma line add up to exactly 0, so any grey pixel gives 128 for both
// Cb and Cr with no rounding drift.
constexpr int kRCb = -9699, kGCb = -19071, kBCb = 28770;     // -0.148, -0.291, 0.439
constexpr int kRCr = 28770, kGCr = -24117, kBCr = -4653;     // 0.439, -0.368, -0.071

inline std::uint8_t LumaOf(int r, int g, int b) {
    // No clamp is needed: the factors are positive, black gives 16 and white gives 235, so the
    // result always fits a byte.
    return static_cast<std::uint8_t>((kRY * r + kGY * g + kBY * b + (16 << 16) + 32768) >> 16);
}

// Chroma from the sums of 2^shift pixels.
inline std::uint8_t ChromaOf(int cr, int cg, int cb, int sr, int sg, int sb, int shift) {
    // The division by the pixel count is part of the final shift, which is why the offset 128 and
    // the rounding half are scaled by shift as well. Four pure blue pixels have a blue sum of
    // 1020, and Cb becomes 240.
    const int v = cr * sr + cg * sg + cb * sb + (128 << (16 + shift)) + (1 << (15 + shift));
    return Clamp(v >> (16 + shift));
}


// Two rows of eight pixels: their luma, and the chroma of their four blocks.
template <bool kBgr>
__attribute__((target("avx2"))) void Encode8(const std::uint8_t* s0, const std::uint8_t* s1, std::uint8_t* y0,
                                             std::uint8_t* y1, std::uint8_t* cb, std::uint8_t* cr) {
    // Green is byte 1 in both orders; only red and blue change places.
    constexpr int ri = kBgr ? 2 : 0, bi = kBgr ? 0 : 2;
    __m256i sum[3];
    const std::uint8_t* rows[2] = {s0, s1};
    std::uint8_t* outs[2] = {y0, y1};
    for (int k = 0; k < 2; ++k) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k]));
        // Loading 16 and then 8 bytes reads the 24 bytes of eight pixels and no more, so the last
        // step of a row stays inside it.
        const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k] + 16));
        const __m256i r = Channel8(low, high, ri), g = Channel8(low, high, 1), b = Channel8(low, high, bi);
        const __m256i luma = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(kRY)),
                                              _mm256_mullo_epi32(g, _mm256_set1_epi32(kGY))),
                             _mm256_add_epi32(_mm256_mullo_epi32(b, _mm256_set1_epi32(kBY)),
                                              _mm256_set1_epi32((16 << 16) + 32768))),
            16);
        const __m128i packed = _mm_packus_epi16(Pack16(luma), Pack16(luma));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outs[k]), packed);
        // The first row starts the column sums and the second is added to them, so each lane ends
        // up with the sum of two pixels, one above the other.
        if (k == 0) {
            sum[0] = r, sum[1] = g, sum[2] = b;
        } else {
            sum[0] = _mm256_add_epi32(sum[0], r), sum[1] = _mm256_add_epi32(sum[1], g), sum[2] = _mm256_add_epi32(sum[2], b);
        }
    }
    alignas(32) std::int32_t sr[8], sg[8], sb[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sr), sum[0]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(sg), sum[1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(sb), sum[2]);
    for (int i = 0; i < 4; ++i) {
        // Lanes 2i and 2i + 1 are neighbouring columns, so adding them completes a 2x2 block of
        // four pixels, hence shift 2. ChromaOf is the function the scalar loop uses, which keeps
        // both paths identical.
        const int r = sr[2 * i] + sr[2 * i + 1], g = sg[2 * i] + sg[2 * i + 1], b = sb[2 * i] + sb[2 * i + 1];
        cb[i] = ChromaOf(kRCb, kGCb, kBCb, r, g, b, 2);
        cr[i] = ChromaOf(kRCr, kGCr, kBCr, r, g, b, 2);
    }
}

// Encodes one or two pixel rows into their luma rows and one chroma row. s1 and y1 are null
// together for the last row of an odd height. The vector loop handles complete groups of eight
// columns, and the scalar loop takes over at start, which is even, so the 2x2 blocks stay in step.
template <bool kBgr>
void EncodeRows(const std::uint8_t* s0, const std::uint8_t* s1, std::uint8_t* y0, std::uint8_t* y1,
                std::uint8_t* cb, std::uint8_t* cr, std::int32_t w) {
    constexpr int ri = kBgr ? 2 : 0, bi = kBgr ? 0 : 2;
    std::int32_t start = 0;
    // Encode8 always reads two rows, so a single last row has to take the scalar loop.
    if (s1 && HasAvx2()) {
        for (; start + 8 <= w; start += 8) {
            Encode8<kBgr>(s0 + start * 3, s1 + start * 3, y0 + start, y1 + start, cb + start / 2, cr + start / 2);
        }
    }
    for (std::int32_t x = start; x < w; x += 2) {
        const bool two = x + 1 < w;
        int sr = 0, sg = 0, sb = 0, n = 0;
        // Writes the luma of one pixel and adds its channels to the block sums, counting in n how
        // many pixels the block really has.
        auto take = [&](const std::uint8_t* p, std::uint8_t* yo) {
            const int r = p[ri], g = p[1], b = p[bi];
            *yo = LumaOf(r, g, b);
            sr += r; sg += g; sb += b; ++n;
        };
        take(s0 + x * 3, y0 + x);
        if (two) take(s0 + x * 3 + 3, y0 + x + 1);
        if (s1) {
            take(s1 + x * 3, y1 + x);
            if (two) take(s1 + x * 3 + 3, y1 + x + 1);
        }
        // A block has 4, 2 or 1 pixels, never 3, because a missing row or column removes whole
        // pairs. In a 5x3 picture the bottom right block is one pixel with shift 0, and the other
        // blocks on the right and bottom edges have two pixels with shift 1. Edge chroma is thus a
        // true average of the pixels present.
        const int shift = n == 4 ? 2 : (n == 2 ? 1 : 0);
        cb[x >> 1] = ChromaOf(kRCb, kGCb, kBCb, sr, sg, sb, shift);
        cr[x >> 1] = ChromaOf(kRCr, kGCr, kBCr, sr, sg, sb, shift);
    }
}

}  // namespace

// Expects three bytes per source pixel; Execute brings four-byte pixels to that form first. The
// luma plane receives w by h bytes, and each chroma plane needs room for (w + 1) / 2 by (h + 1) /
// 2 samples.
std::int32_t PackedToYCbCr420(const std::uint8_t* src, std::int32_t srcStep, bool bgr, std::uint8_t* y,
                              std::int32_t yStep, std::uint8_t* cb, std::int32_t cbStep, std::uint8_t* cr,
                              std::int32_t crStep, SmSize size) {
    if (std::int32_t s = CheckArgs(src, y, size)) return s;
    if (!cb || !cr) return kStatusNullPointer;
    const std::int32_t w = size.m_Width, h = size.m_Height;
    for (std::int32_t r = 0; r < h; r += 2) {
        const std::uint8_t* s0 = src + static_cast<std::ptrdiff_t>(r) * srcStep;
        // The null row pointer tells EncodeRows that this chroma row is averaged from one pixel
        // row, so nothing is read below the picture.
        const std::uint8_t* s1 = r + 1 < h ? s0 + srcStep : nullptr;
        std::uint8_t* y0 = y + static_cast<std::ptrdiff_t>(r) * yStep;
        std::uint8_t* y1 = r + 1 < h ? y0 + yStep : nullptr;
        std::uint8_t* cbr = cb + static_cast<std::ptrdiff_t>(r / 2) * cbStep;
        std::uint8_t* crr = cr + static_cast<std::ptrdiff_t>(r / 2) * crStep;
        if (bgr) EncodeRows<true>(s0, s1, y0, y1, cbr, crr, w);
        else EncodeRows<false>(s0, s1, y0, y1, cbr, crr, w);
    }
    return kStatusOk;
}

}  // namespace NmMediaProcessing::NmPrimitives

// Text concatenation, base64 (RFC 4648) and MD5 (RFC 1321).
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "du.h"

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Serves both public decoders, which differ only in the error code they pass in. The whole text is
// checked before anything is written, so malformed input leaves *length and out as they were. With
// a null out only the length is reported, which lets a caller size its buffer first.
int Base64Decode(const char* text, unsigned char* out, size_t* length, int error) {
  if (!text || !length) return error;
  size_t n = std::strlen(text);
  if (n == 0) {
    *length = 0;
    // Empty text still writes one byte, so out needs room for it although the length is 0. Decoded
    // bytes of other texts get no terminator.
    if (out) out[0] = 0;
    return 0;
  }
  if (n % 4 != 0) return error;
  size_t padding = 0;
  while (padding < n && text[n - 1 - padding] == '=') ++padding;
  // Three signs would leave one character in the last group, and its 6 bits can't fill a byte;
  // "Q===" is refused here.
  if (padding > 2) return error;
  size_t data = n - padding;
  // This also catches a '=' in the middle, as in "Q=JD": only trailing signs were taken off, and
  // the sign has no value of its own.
  for (size_t i = 0; i < data; ++i)
    if (Base64Value(static_cast<unsigned char>(text[i])) < 0) return error;
  *length = data * 3 / 4;
  // For "QUJDRA==" the 8 characters less 2 signs leave 6, and 6 * 3 / 4 gives the 4 bytes of
  // "ABCD".
  if (!out) return 0;
  size_t o = 0;
  for (size_t i = 0; i < data; i += 4) {
    uint32_t group = 0;
    int chars = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Shifts for absent characters too, so a short last group is still aligned to 24 bits and
      // its first byte sits in bits 16 to 23.
      group <<= 6;
      if (i + k < data) {
        group |= static_cast<uint32_t>(Base64Value(static_cast<unsigned char>(text[i + k])));
        ++chars;
      }
    }
    int bytes = chars - 1;  // 4 chars give 3 bytes, 3 give 2, 2 give 1
    for (int b = 0; b < bytes; ++b) out[o++] = static_cast<unsigned char>(group >> (16 - 8 * b));
  }
  return 0;
}

// ---- MD5 ----
struct Md5 {
  uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
};

constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                        14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

void Md5Block(Md5* s, const unsigned char* p) {
  uint32_t m[16];
  // MD5 reads its words low byte first; building them by shifts gives the same result on hosts of
  // either byte order.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t{p[4 * i]} | uint32_t{p[4 * i + 1]} << 8 | uint32_t{p[4 * i + 2]} << 16 | uint32_t{p[4 * i + 3]} << 24;
  uint32_t a = s->a, b = s->b, c = s->c, d = s->d;
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t t = d;
    d = c;
    c = b;
    uint32_t x = a + f + kK[i] + m[g];
    // Rotates x left. The amounts in kS run from 4 to 23, so neither shift reaches 32, which would
    // be undefined.
    b = b + ((x << kS[i]) | (x >> (32 - kS[i])));
    a = t;
  }
  s->a += a;
  s->b += b;
  s->c += c;
  s->d += d;
}

}  // namespace

// Joins its arguments up to the first null into one malloc'd text that the caller must free. The
// list has to end in a null pointer, since nothing else stops the two passes over it. A null first
// argument returns null without reading the others.
char* DuConcat(const char* first, ...) {
  if (!first) return nullptr;
  size_t total = std::strlen(first);
  va_list args;
  va_start(args, first);
  for (const char* t = va_arg(args, const char*); t; t = va_arg(args, const char*)) total += std::strlen(t);
  va_end(args);
  char* out = static_cast<char*>(std::malloc(total + 1));
  if (!out) return nullptr;
  char* p = out;
  size_t n = std::strlen(first);
  std::memcpy(p, first, n);
  p += n;
  // The first pass used the list up while measuring, so it is started again for copying.
  va_start(args, first);
  for (const char* t = va_arg(args, const char*); t; t = va_arg(args, const char*)) {
    n = std::strlen(t);
    std::memcpy(p, t, n);
    p += n;
  }
  va_end(args);
  *p = '\0';
  return out;
}

int EncBase64Decode(const char* text, unsigned char* out, size_t* length) { return Base64Decode(text, out, length, 1); }
int DuBase64Decode(const char* text, unsigned char* out, size_t* length) { return Base64Decode(text, out, length, 24); }

char* DuBase64Encode(const unsigned char* bytes, size_t length) {
  // Rounds up to whole groups: 4 bytes make (4 + 2) / 3 = 2 groups, thus 8 characters plus the
  // terminator.
  size_t n = (length + 2) / 3 * 4;
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) return nullptr;
  size_t o = 0;
  for (size_t i = 0; i < length; i += 3) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (i + 1 < length) group |= uint32_t{bytes[i + 1]} << 8;
    if (i + 2 < length) group |= bytes[i + 2];
    out[o++] = kBase64[group >> 18 & 63];
    out[o++] = kBase64[group >> 12 & 63];
    out[o++] = i + 1 < length ? kBase64[group >> 6 & 63] : '=';
    out[o++] = i + 2 < length ? kBase64[group & 63] : '=';
  }
  out[o] = '\0';
  return out;
}

void DuMd5Digest(const void* bytes, size_t length, unsigned char digest[16]) {
  Md5 s;
  const auto* p = static_cast<const unsigned char*>(bytes);
  size_t full = length / 64 * 64;
  for (size_t i = 0; i < full; i += 64) Md5Block(&s, p + i);
  unsigned char tail[128] = {};
  size_t rest = length - full;
  // With nothing left over the copy is skipped, so a null pointer with length 0 never reaches
  // memcpy.
  if (rest) std::memcpy(tail, p + full, rest);
  tail[rest] = 0x80;
  // The tail must hold the rest, the 0x80 byte and 8 length bytes. With 55 left that is exactly
  // 64; with 56 it is 65, so a second block is needed.
  size_t tail_size = rest < 56 ? 64 : 128;
  uint64_t bits = static_cast<uint64_t>(length) * 8;
  for (int i = 0; i < 8; ++i) tail[tail_size - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  for (size_t i = 0; i < tail_size; i += 64) Md5Block(&s, tail + i);
  uint32_t words[4] = {s.a, s.b, s.c, s.d};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) digest[4 * w + i] = static_cast<unsigned char>(words[w] >> (8 * i));
}

int DuMd5(const void* bytes, size_t length, uint32_t* check) {
  unsigned char d[16];
  DuMd5Digest(bytes, length, d);
  // The check number packs digest bytes 3, 14, 9 and 4, the first as the high byte.
  *check = uint32_t{d[3]} << 24 | uint32_t{d[14]} << 16 | uint32_t{d[9]} << 8 | d[4];
  return 0;
}

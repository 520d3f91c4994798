// Tables and routines of the encoded environment form.
//
// The tables are fixed permutations drawn once from a fixed-seed generator, so
// the loader and the encoder tool always agree without a table of magic numbers.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "du.h"

namespace {

constexpr int kPrintableFirst = 32;
constexpr int kPrintableSize = 95;  // ' ' .. '~'
// RunningOffset multiplies by this step and starts again after kScrambleWrap positions. Both
// values are part of the stored form, so changing either makes existing encoded bodies come out
// differently and fail the check in ReadEncoded.
constexpr int kScrambleStep = 37;
constexpr int kScrambleWrap = 29;
constexpr uint32_t kBitMask = 0x5A3C96E1u;
// The parity of a character's position carries one bit: odd stands for 1, even for 0, which leaves
// 16 characters to choose from for a given bit. The characters must stay distinct, because
// alphabet_index maps a byte back to a single position.
constexpr char kAlphabet[] = "Q7mZp2VxK9cTfR4wLhB8yNs3GdJ6uXa5";  // 32 characters

// A row of char_perm is picked by a code's character sum modulo 11, and a row of bit_perm by a
// count of set bits modulo 7; the array sizes and those moduli must change together.
struct Tables {
  std::array<std::array<int, 32>, 11> char_perm;
  std::array<std::array<int, 32>, 7> bit_perm;
  std::array<int, kPrintableSize> substitution;
  std::array<int, kPrintableSize> substitution_inverse;
  std::array<int, 256> alphabet_index;
};

// Linear congruential step that relies on unsigned wraparound at 32 bits. The low eight bits,
// which repeat with short periods in such a generator, are dropped before Shuffle takes a modulo.
uint32_t NextRandom(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

template <size_t N>
void Shuffle(std::array<int, N>* perm, uint32_t* state) {
  // Starting from the identity and then only swapping (Fisher-Yates, from the end down) guarantees
  // a permutation of 0..N-1, so an inverse exists.
  for (size_t i = 0; i < N; ++i) (*perm)[i] = static_cast<int>(i);
  for (size_t i = N - 1; i > 0; --i) std::swap((*perm)[i], (*perm)[NextRandom(state) % (i + 1)]);
}

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t{};
    uint32_t state = 0x4B4F5256u;  // "KORV"
    // One state runs through the whole setup, so the order of the shuffles is part of the format.
    // The 18 shuffles of 32 entries take 31 draws each, so substitution starts at draw 559;
    // inserting a shuffle earlier would change the tables after it.
    for (auto& p : t.char_perm) Shuffle(&p, &state);
    for (auto& p : t.bit_perm) Shuffle(&p, &state);
    Shuffle(&t.substitution, &state);
    for (int i = 0; i < kPrintableSize; ++i) t.substitution_inverse[t.substitution[i]] = i;
    t.alphabet_index.fill(-1);
    for (int i = 0; i < 32; ++i) t.alphabet_index[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
  }();
  return tables;
}

uint32_t PermuteBits(uint32_t bits, const std::array<int, 32>& perm) {
  // Bit 31 is the first bit; output bit i takes input bit perm[i].
  uint32_t out = 0;
  for (int i = 0; i < 32; ++i)
    if (bits & (1u << (31 - perm[i]))) out |= 1u << (31 - i);
  return out;
}

// Inverse of PermuteBits for the same perm. With perm[0] = 5, PermuteBits moves bit 26 to bit 31,
// and this moves bit 31 back to bit 26.
uint32_t UnpermuteBits(uint32_t bits, const std::array<int, 32>& perm) {
  uint32_t out = 0;
  for (int i = 0; i < 32; ++i)
    if (bits & (1u << (31 - i))) out |= 1u << (31 - perm[i]);
  return out;
}

// Gives 37 for index 0, 74 for index 1 and 16 for index 2 (111 - 95), then repeats from index 29
// on. The result lies in 0..94.
int RunningOffset(size_t index) {
  return static_cast<int>((kScrambleStep * (index % kScrambleWrap + 1)) % kPrintableSize);
}

}  // namespace

// Needs 32 readable characters; no terminator is looked for. A character outside the alphabet
// gives kDuFormat and leaves *number untouched.
int DuEnvCodeNumber(const char* code, uint32_t* number) {
  const Tables& t = GetTables();
  unsigned sum = 0;
  for (int i = 0; i < 32; ++i) sum += static_cast<unsigned char>(code[i]);
  const auto& perm = t.char_perm[sum % 11];
  uint32_t bits = 0;
  for (int i = 0; i < 32; ++i) {
    int index = t.alphabet_index[static_cast<unsigned char>(code[perm[i]])];
    if (index < 0) return kDuFormat;
    if (index & 1) bits |= 1u << (31 - i);
  }
  bits = PermuteBits(bits, t.bit_perm[__builtin_popcount(bits) % 7]);
  // The xor can change the number of set bits, so the row for the second permutation is counted
  // afresh. DuEnvNumberCode runs these three steps backwards.
  bits ^= kBitMask;
  bits = PermuteBits(bits, t.bit_perm[__builtin_popcount(bits) % 7]);
  *number = bits;
  return kDuOk;
}

void DuEnvNumberCode(uint32_t number, char code[33]) {
  const Tables& t = GetTables();
  // Permutations keep the bit count, so each step can be undone by the count it preserved.
  uint32_t bits = UnpermuteBits(number, t.bit_perm[__builtin_popcount(number) % 7]);
  bits ^= kBitMask;
  bits = UnpermuteBits(bits, t.bit_perm[__builtin_popcount(bits) % 7]);
  char ordered[32];
  unsigned sum = 0;
  for (int i = 0; i < 32; ++i) {
    int bit = (bits >> (31 - i)) & 1;
    // Any alphabet character of the right parity will do; vary it so codes look irregular.
    int index = static_cast<int>((static_cast<unsigned>(i) * 7u + (number >> (i % 24))) % 16u) * 2 + bit;
    // index is in 0..31 with the bit as its lowest binary digit. For number 0 and i = 3, 21 % 16 =
    // 5 gives 10 for a 0 bit and 11 for a 1 bit.
    ordered[i] = kAlphabet[index];
    sum += static_cast<unsigned char>(ordered[i]);
  }
  const auto& perm = t.char_perm[sum % 11];  // the sum does not depend on the order
  // Writes to perm[i], the place from which DuEnvCodeNumber picks up character i.
  for (int i = 0; i < 32; ++i) code[perm[i]] = ordered[i];
  code[32] = '\0';
}

// Undoes DuEnvScramble in reverse order: first the offset, then the substitution. Bytes outside
// the printable range pass through unchanged but still count as a position, so both directions
// stay in step.
void DuEnvUnscramble(const char* in, char* out, size_t length) {
  const Tables& t = GetTables();
  for (size_t i = 0; i < length; ++i) {
    int c = static_cast<unsigned char>(in[i]);
    if (c < kPrintableFirst || c >= kPrintableFirst + kPrintableSize) {
      out[i] = in[i];
      continue;
    }
    // The remainder of a negative number is negative in C++, hence the second modulo: for c - 32 =
    // 5 and offset 37, -32 becomes 63.
    int shifted = ((c - kPrintableFirst - RunningOffset(i)) % kPrintableSize + kPrintableSize) % kPrintableSize;
    out[i] = static_cast<char>(kPrintableFirst + t.substitution[shifted]);
  }
}

void DuEnvScramble(const char* in, char* out, size_t length) {
  const Tables& t = GetTables();
  for (size_t i = 0; i < length; ++i) {
    int c = static_cast<unsigned char>(in[i]);
    if (c < kPrintableFirst || c >= kPrintableFirst + kPrintableSize) {
      out[i] = in[i];
      continue;
    }
    int shifted = t.substitution_inverse[c - kPrintableFirst];
    out[i] = static_cast<char>(kPrintableFirst + (shifted + RunningOffset(i)) % kPrintableSize);
  }
}

// Joins the triples as kind|name|value with '|' between them too. On success the caller owns
// *out_text, which comes from malloc; on failure it is null.
int DuEnvEncodeText(const char* const* kinds, const char* const* names, const char* const* values, int count,
                    char** out_text) {
  *out_text = nullptr;
  if (count <= 0) return kDuFormat;
  std::string body;
  for (int i = 0; i < count; ++i) {
    for (const char* part : {kinds[i], names[i], values[i]}) {
      // ReadEncoded splits the body at blanks and '|', so a part containing one would shift the
      // tokens that follow it.
      if (!part || !*part || std::strpbrk(part, " |\t\r\n")) return kDuFormat;
      if (!body.empty()) body += '|';
      body += part;
    }
  }
  std::string scrambled(body.size(), '\0');
  DuEnvScramble(body.data(), scrambled.data(), body.size());
  uint32_t check = 0;
  // The check covers the body before scrambling; ReadEncoded compares it after unscrambling.
  DuMd5(body.data(), body.size(), &check);

  std::string text = std::string(kDuEncodedHeader) + "\n";
  for (uint32_t number : {static_cast<uint32_t>(count), check}) {
    char code[33];
    DuEnvNumberCode(number, code);
    char* b64 = DuBase64Encode(reinterpret_cast<unsigned char*>(code), 32);
    if (!b64) return kDuNoMemory;
    text += b64;
    text += '\n';
    std::free(b64);
  }
  char* b64 = DuBase64Encode(reinterpret_cast<const unsigned char*>(scrambled.data()), scrambled.size());
  if (!b64) return kDuNoMemory;
  std::string body64 = b64;
  std::free(b64);
  // Wraps at 76 characters, so 100 characters become lines of 76 and 24, which ReadEncoded joins
  // again.
  for (size_t i = 0; i < body64.size(); i += 76) text += body64.substr(i, 76) + "\n";

  *out_text = static_cast<char*>(std::malloc(text.size() + 1));
  if (!*out_text) return kDuNoMemory;
  std::memcpy(*out_text, text.c_str(), text.size() + 1);
  return kDuOk;
}

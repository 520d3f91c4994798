/*
 * Turns a request for labelled characters into feature vectors by drawing each glyph, spoiling it,
 * cutting it out and measuring it. MakeSamples lists the work by font, character and index, and
 * its threads pass each entry through MakePiece and Features. Each entry has a seed of its own, so
 * the threads share no random state. In MakePiece the order of the draws is part of the result: a
 * new draw among the old ones would change later values for the same seed.
 */
#include "sample_set.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "image/image_array.h"
#include "neural/neural_library.h"

namespace training {

// Fields not set here keep the defaults of Variation: the width factor still runs from 0.8 to 1.3,
// and JPEG, smear and padding stay off until a caller adds them.
Variation TrainingVariation(bool degraded) {
  Variation v;
  v.max_slant = 0.08;
  v.min_stroke = -0.02;
  v.max_stroke = 0.05;
  if (!degraded) {
    v.min_height = 14;
    v.max_height = 44;
    v.max_blur = 0.4;
    v.max_noise = 4;
    v.min_contrast = 150;
  } else {
    v.min_height = 9;
    v.max_height = 30;
    v.min_blur = 0.3;
    v.max_blur = 1.3;
    v.max_noise = 18;
    v.min_contrast = 70;
  }
  return v;
}

Variation CleanVariation() {
  Variation v;
  v.min_height = 20;
  v.max_height = 40;
  v.min_width_factor = 0.9;
  v.max_width_factor = 1.2;
  return v;
}

Variation DegradedVariation() {
  Variation v;
  // Equal ends fix the height at 10 rows. MakePiece scales blur by height over 20, so the range
  // 0.6 to 1.0 below reaches the picture as 0.3 to 0.5.
  v.min_height = v.max_height = 10;
  v.min_width_factor = 0.9;
  v.max_width_factor = 1.2;
  v.min_blur = 0.6;
  v.max_blur = 1.0;
  v.min_noise = 6;
  v.max_noise = 12;
  v.min_contrast = 100;
  v.min_jpeg = v.max_jpeg = 40;
  return v;
}

glyphs::Grey MakePiece(glyphs::Renderer& renderer, const glyphs::FontFace& font, uint32_t character,
                       const Variation& v, uint64_t seed) {
  std::mt19937_64 random(seed);
  // Takes a number from the stream even when a equals b, so narrowing a range leaves the later
  // draws in place.
  auto uniform = [&](double a, double b) { return a + (b - a) * std::uniform_real_distribution<double>(0, 1)(random); };
  const int height = std::uniform_int_distribution<int>(v.min_height, v.max_height)(random);
  glyphs::GlyphStyle style;
  style.width_factor = uniform(v.min_width_factor, v.max_width_factor);
  style.slant = uniform(-v.max_slant, v.max_slant);
  style.stroke = uniform(v.min_stroke, v.max_stroke);
  if (v.phase) {
    style.phase_x = uniform(0.0, 1.0);
    style.phase_y = uniform(0.0, 1.0);
  }
  // A stream of its own, so sets without smear keep their pieces.
  std::mt19937_64 smear(seed ^ 0xc2b2ae3d27d4eb4full);
  double motion = 0.0, motion_angle = 0.0;
  if (v.motion_percent > 0 && std::uniform_int_distribution<int>(0, 99)(smear) < v.motion_percent) {
    motion = std::uniform_real_distribution<double>(0.1, 1.0)(smear) * v.max_motion * height;
    motion_angle = std::uniform_real_distribution<double>(0.0, M_PI)(smear);
  }
  // Room for the smear beyond the ink, which the cut then keeps.
  const int pad = 4 + static_cast<int>(std::ceil(motion / 2));
  // The pad grows by half the smear's length: a smear of 10 gives 4 + 5 = 9 on all four sides.
  glyphs::Coverage glyph = glyphs::Pad(renderer.Render(font, character, height, style), pad, pad, pad, pad);
  // Draws of their own, so sets without these keep their pieces.
  std::mt19937_64 further(seed ^ 0x9e3779b97f4a7c15ull);
  const auto further_uniform = [&](double a, double b) {
    return a + (b - a) * std::uniform_real_distribution<double>(0, 1)(further);
  };
  if (v.hollow_percent > 0 && std::uniform_int_distribution<int>(0, 99)(further) < v.hollow_percent) {
    // The rim follows the glyph's height but stays at least 1: a draw of 1.3 at 44 rows gives 2.6,
    // rounded to 3, while 0.6 at 10 rows gives 0.27, which rounds to 0 and is raised.
    const int rim = std::max(1, static_cast<int>(std::lround(further_uniform(0.6, 1.3) * height / 22.0)));
    glyph = glyphs::HollowStrokes(glyph, rim, further_uniform(0.5, 0.95));
  }
  const double level = further_uniform(v.min_threshold, v.max_threshold);
  glyphs::Degradation d;
  // Contrast comes first because it limits the ink: at 150 the ink lies in 0 to 105 and the
  // background in 150 to 255. This needs min_contrast to be at most 250.
  const int contrast = std::uniform_int_distribution<int>(v.min_contrast, 250)(random);
  d.ink = std::uniform_int_distribution<int>(0, 255 - contrast)(random);
  d.background = d.ink + contrast;
  d.blur = uniform(v.min_blur, v.max_blur) * height / 20.0;
  d.noise = uniform(v.min_noise, v.max_noise);
  d.motion = motion;
  d.motion_angle = motion_angle;
  // The noise has a generator of its own, seeded by one draw, so however many numbers the
  // degradation takes, the JPEG and padding draws below stay the same.
  std::mt19937 noise(static_cast<uint32_t>(random()));
  glyphs::Grey grey = glyphs::Degrade(glyph, d, noise);
  if (v.max_jpeg > 0) {
    // Drawn after every other draw, so sets without JPEG keep their pieces.
    const int quality = std::uniform_int_distribution<int>(v.min_jpeg, v.max_jpeg)(random);
    grey = glyphs::JpegRoundTrip(grey, quality);
  }
  // The level lies between this piece's own two greys: ink 40 and background 191 give 116 at the
  // default middle, and 40 + 0.6 * 151 = 130.6, so 131, at level 0.6.
  const int threshold = v.min_threshold == 0.5 && v.max_threshold == 0.5
                            ? (d.ink + d.background + 1) / 2
                            : static_cast<int>(std::lround(d.ink + level * (d.background - d.ink)));
  glyphs::Grey piece = glyphs::CutPiece(grey, threshold);
  if (v.max_pad_rows > 0 && piece.width > 0) {
    // Drawn last, so sets without padding keep their pieces.
    const int top = std::uniform_int_distribution<int>(v.min_pad_rows, v.max_pad_rows)(random);
    const int bottom = std::uniform_int_distribution<int>(v.min_pad_rows - 1, v.max_pad_rows - 1)(random);
    glyphs::Grey padded;
    padded.width = piece.width;
    padded.height = piece.height + top + bottom;
    padded.pixels.assign(static_cast<size_t>(padded.width) * padded.height, 255);
    std::copy(piece.pixels.begin(), piece.pixels.end(), padded.pixels.begin() + static_cast<size_t>(top) * piece.width);
    piece = padded;
  }
  return piece;
}

bool Features(const glyphs::Grey& piece, int32_t* f12, int32_t* f13) {
  if (piece.width < 1 || piece.height < 1) return false;
  ImageArray image = ImCreateArray(piece.height, piece.width, 1);
  if (!ImArrayValid(image)) return false;
  for (int y = 0; y < piece.height; ++y) std::memcpy(image.grey8[y], &piece.pixels[static_cast<size_t>(y) * piece.width], piece.width);
  CharacterFeatures* features = nullptr;
  const int rc = NeuralComputeFeatures(image, &features);
  ImFreeArray(&image);
  // The counts are checked because the copies below take exactly 48 and 64 values into the
  // caller's arrays.
  if (rc != 0 || !features || features->feature12_count != 48 || features->feature13_count != 64) {
    NeuralFreeFeatures(features);
    return false;
  }
  std::memcpy(f12, features->feature12, sizeof(int32_t) * 48);
  std::memcpy(f13, features->feature13, sizeof(int32_t) * 64);
  NeuralFreeFeatures(features);
  return true;
}

namespace {

uint32_t CodePoint(const Request& request, int c) {
  return request.code_points.empty() ? static_cast<unsigned char>(request.characters[c]) : request.code_points[c];
}

}  // namespace

std::vector<Sample> MakeSamples(const Request& request, int threads) {
  struct Job {
    int font, character, index;
  };
  std::vector<Job> jobs;
  glyphs::Renderer lookup;
  for (int f = 0; f < static_cast<int>(request.fonts.size()); ++f)
    for (int c = 0; c < static_cast<int>(request.characters.size()); ++c)
      // A font without a glyph of its own for the character gives no samples of it.
      if (lookup.HasCharacter(glyphs::FontByName(request.fonts[f]), CodePoint(request, c)))
        for (int i = 0; i < request.per_character_and_font; ++i) jobs.push_back({f, c, i});
  std::vector<Sample> samples(jobs.size());
  // Bytes and not bool, since a vector of bool packs neighbours into one word and threads setting
  // different entries would then race.
  std::vector<char> made(jobs.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&]() {
    glyphs::Renderer renderer;
    for (size_t j; (j = next++) < jobs.size();) {
      const Job& job = jobs[j];
      // Built from the job's indices and not the thread, in unsigned arithmetic that may wrap.
      // Seed 1, font 0, character 1 and index 2 give 1000003 + 104729 + 2 * 2654435761 =
      // 5309976254. Moving a font within the request therefore changes its pieces.
      const uint64_t seed = request.seed * 1000003ull + static_cast<uint64_t>(job.font) * 7919ull * 1000003ull +
                            static_cast<uint64_t>(job.character) * 104729ull + static_cast<uint64_t>(job.index) * 2654435761ull;
      const char ch = request.characters[job.character];
      const glyphs::Grey piece = MakePiece(renderer, glyphs::FontByName(request.fonts[job.font]),
                                           CodePoint(request, job.character), request.variation, seed);
      Sample& s = samples[j];
      if (!Features(piece, s.f12, s.f13)) continue;
      s.label = request.font_labels.empty() ? request.labels[job.character]
                                            : request.font_labels[job.font][job.character];
      s.character = ch;
      s.font = job.font;
      made[j] = 1;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, threads); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  std::vector<Sample> out;
  // Refused pieces are left out, not replaced, and going by job index keeps the order fixed
  // whichever thread finished first.
  for (size_t j = 0; j < jobs.size(); ++j)
    if (made[j]) out.push_back(samples[j]);
  return out;
}

}  // namespace training

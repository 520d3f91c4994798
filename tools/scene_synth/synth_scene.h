// One synthetic scene: a plate of a given style and text drawn flat, set into a street-like
// picture under a perspective view, then spoiled by the camera (blur, noise, light, JPEG).
// Everything follows from the seed; the truth is exact because the plate goes through one
// homography and every truth point goes through the same one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth_styles.h"

namespace synth {

struct Conditions {
  int min_plate_width = 60;  // pixels along the plate's top edge
  int max_plate_width = 400;
  bool good_light = false;   // daylight only, mild blur and noise, good JPEG quality
  // Every scene smeared by the camera's motion, this many pixels to the range's longest;
  // 0: half the scenes, as the range draws them.
  double min_motion_blur = 0;
};

struct Point {
  double x = 0, y = 0;
};

struct CharTruth {
  char symbol = 0;
  int line = 0;
  Point corners[4];                        // clockwise from the top-left
  int left = 0, top = 0, right = 0, bottom = 0;  // pixel box, right and bottom exclusive
};

struct Scene {
  int width = 0, height = 0;
  bool colour = false;
  std::vector<uint8_t> pixels;  // grey, or red-green-blue interleaved
  int quality = 90;             // JPEG quality to write with
  Point corners[4];             // the plate, clockwise from the top-left
  int left = 0, top = 0, right = 0, bottom = 0;  // box of the plate, right and bottom exclusive
  std::vector<CharTruth> characters;
  // What was done, for the truth file.
  double yaw = 0, pitch = 0, roll = 0;
  double plate_width = 0;
  double motion_blur = 0, focus_blur = 0, noise = 0;
  std::string light;  // "day", "overexposed", "night", "infrared"
  int interlace = 0;  // columns the second field is shifted by
  bool shadow = false, dirt = false;
  int fixings = 0;    // screws or rivets
};

// The colour drawn for a plate colour name of the modules' data and descriptions ("BLUE",
// "GOLD"; upper case); false for a name the tool does not know.
bool NamedColour(const std::string& name, double rgb[3]);
// Grey of a colour as a grey camera or JPEG conversion sees it (ITU-R BT.601 weights).
double Luma(double r, double g, double b);

// Throws std::runtime_error when the typeface cannot be loaded.
Scene Render(const Style& style, const std::string& text, const Conditions& conditions, uint64_t seed);

// The plate alone, drawn flat `width` pixels wide in good light: its characters with their
// ink boxes in the flat plate's pixels (corners unset), to check the layout on its own.
std::vector<CharTruth> FlatCharacters(const Style& style, const std::string& text, int width, uint64_t seed);

// The band of a flat plate drawn as FlatCharacters draws it: its right end and the ink
// columns and letter height of its country code (all 0 without a band).
struct BandTruth {
  double right = 0;
  double code_left = 0, code_right = 0;
  int code_height = 0;
};
BandTruth FlatBand(const Style& style, const std::string& text, int width, uint64_t seed);

// Writes the scene's pixels as a JPEG file at the scene's quality; false on failure.
bool WriteJpeg(const Scene& scene, const std::string& path);

}  // namespace synth

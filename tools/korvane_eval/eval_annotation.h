// Annotation files: NAME.txt beside an image, one tab-separated line
//   FILE  X  Y  WIDTH  HEIGHT  PLATE
#ifndef KORVANE_EVAL_ANNOTATION_H
#define KORVANE_EVAL_ANNOTATION_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval_metrics.h"

namespace korvane::eval {

struct Annotation {
  std::string file;   // the image's name inside the folder
  Box box;
  std::string plate;  // as written; compare through NormalisePlate
};

// One annotation of a text; nullopt with *error set when it is not one.
std::optional<Annotation> ParseAnnotation(std::string_view text, std::string* error);

// An annotated image of a folder, or the reason it cannot be evaluated.
struct Sample {
  std::filesystem::path annotation_path;
  std::filesystem::path image_path;  // empty when the annotation is bad
  Annotation annotation;
  std::string error;  // empty when the sample is good
};

struct FolderListing {
  std::vector<Sample> samples;        // sorted by annotation file name
  int images_without_annotation = 0;  // image files with no NAME.txt beside them
  std::string error;                  // the folder itself cannot be read
};

inline constexpr std::uintmax_t kMaxAnnotationBytes = 64 * 1024;

// Every NAME.txt of the folder, each with the image it names.
FolderListing ListFolder(const std::filesystem::path& folder);

}  // namespace korvane::eval

#endif

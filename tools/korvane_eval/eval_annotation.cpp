/*
 * Pairs the annotation texts of a folder with the images they name. ListFolder gathers the paths,
 * counts the images that share no stem with a text, then passes each text within the size limit to
 * ParseAnnotation and looks for the named image in the same folder. ParseAnnotation stops at the
 * first rule the line breaks, so its error describes one problem. Trouble with one text goes into
 * that sample's error and the loop carries on; a folder that cannot be opened yields just the
 * listing's error.
 */
#include "eval_annotation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace korvane::eval {
namespace {

// The views point into the caller's text, which must outlive them. Empty fields are kept: "a\t\tb"
// gives three and an empty line gives one, so the caller's count of fields stays exact.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Accepts a minus sign but no plus sign, blanks or decimals. The end check refuses "12px" and
// "12.5", which from_chars alone would read as 12; a number too large for int fails through ec.
bool ParseInt(std::string_view field, int* value) {
  if (field.empty()) return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), *value);
  return ec == std::errc() && end == field.data() + field.size();
}

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool IsImageName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".tif" || ext == ".tiff" || ext == ".png";
}

}  // namespace

std::optional<Annotation> ParseAnnotation(std::string_view text, std::string* error) {
  const size_t newline = text.find('\n');
  std::string_view line = text.substr(0, newline);
  // Only blanks may follow the first line break, so a final newline passes but a second annotation
  // does not.
  if (newline != std::string_view::npos && !Blank(text.substr(newline + 1))) {
    *error = "more than one line";
    return std::nullopt;
  }
  // Splitting at the line feed leaves the carriage return of a Windows line ending, which would
  // otherwise stay in the plate text.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() != 6) {
    *error = "expected 6 tab-separated fields (FILE X Y WIDTH HEIGHT PLATE), found " + std::to_string(fields.size());
    return std::nullopt;
  }
  Annotation a;
  a.file = std::string(fields[0]);
  // The name must stay inside the folder: no separators, no parent references.
  if (a.file.empty() || a.file == "." || a.file == ".." || a.file.find('/') != std::string::npos ||
      a.file.find('\0') != std::string::npos) {
    *error = "the image name \"" + a.file + "\" is not a plain file name";
    return std::nullopt;
  }
  static const char* const kNames[] = {"X", "Y", "WIDTH", "HEIGHT"};
  // Same order as kNames and as fields 1 to 4; the three must change together.
  int* const values[] = {&a.box.x, &a.box.y, &a.box.width, &a.box.height};
  for (int i = 0; i < 4; ++i) {
    if (!ParseInt(fields[1 + i], values[i])) {
      *error = std::string(kNames[i]) + " \"" + std::string(fields[1 + i]) + "\" is not a whole number";
      return std::nullopt;
    }
  }
  // A corner may lie outside the picture (a plate cut by its edge); the size may not be empty.
  if (a.box.width <= 0 || a.box.height <= 0) {
    *error = "the plate box is empty";
    return std::nullopt;
  }
  a.plate = std::string(fields[5]);
  // The normalised form is only tested here: "AB-12" is stored with its dash, while "--" is
  // refused.
  if (NormalisePlate(a.plate).empty()) {
    *error = "the plate text has no letters or digits";
    return std::nullopt;
  }
  return a;
}

FolderListing ListFolder(const std::filesystem::path& folder) {
  FolderListing listing;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    listing.error = "cannot read the folder: " + ec.message();
    return listing;
  }
  std::vector<std::filesystem::path> annotations;
  std::vector<std::filesystem::path> images;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path& path = it->path();
    if (!it->is_regular_file(ec)) continue;
    if (path.extension() == ".txt") annotations.push_back(path);
    else if (IsImageName(path)) images.push_back(path);
  }
  // Sorted, so the order of a run never depends on the file system.
  std::sort(annotations.begin(), annotations.end());
  std::set<std::string> stems;
  // Matching is by stem alone: car.txt covers car.jpg even when its line is malformed or names
  // another image.
  for (const auto& path : annotations) stems.insert(path.stem().string());
  for (const auto& path : images)
    if (!stems.count(path.stem().string())) ++listing.images_without_annotation;

  for (const auto& path : annotations) {
    Sample sample;
    sample.annotation_path = path;
    // One line is a few dozen bytes; a large .txt is some other file, not read whole.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxAnnotationBytes) {
      sample.error = "malformed annotation: longer than " + std::to_string(kMaxAnnotationBytes) + " bytes";
      listing.samples.push_back(std::move(sample));
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in.is_open()) text << in.rdbuf();
    // ec still holds the result of file_size above, so a failed size query also counts as
    // unreadable.
    if (ec || !in.is_open() || in.bad()) {
      sample.error = "cannot read the annotation";
      listing.samples.push_back(std::move(sample));
      continue;
    }
    std::string error;
    std::optional<Annotation> annotation = ParseAnnotation(text.str(), &error);
    if (!annotation) {
      sample.error = "malformed annotation: " + error;
    } else {
      sample.annotation = std::move(*annotation);
      const std::filesystem::path image = folder / sample.annotation.file;
      if (!std::filesystem::is_regular_file(image, ec))
        sample.error = "the image \"" + sample.annotation.file + "\" it names is missing";
      else
        sample.image_path = image;
    }
    listing.samples.push_back(std::move(sample));
  }
  return listing;
}

}  // namespace korvane::eval

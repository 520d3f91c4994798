// Connected components: region growing, flood fill and union-find labelling.
#include <cstdlib>
#include <cstring>

#include "im_components.h"

namespace {

// Finds connected regions in grey 8-bit arrays and returns one record per region with its pixel
// count, bounds and, where asked for, pixel list. Two of the methods grow regions with an explicit
// stack, fill a label map and hand it to Records. The third links pixels by union-find in the
// caller's buffer and builds its records itself in a second scan. Failure is a count of -1, which
// differs from the empty list returned when nothing matches.
constexpr ImComponentList kFailed = {-1, nullptr};

// Owns a scratch buffer so that each return path frees it. Copying is disabled because two owners
// would free it twice. The pointer may be null and has to be tested by the user.
struct Work {
  // Asks for at least one byte, since malloc(0) may return null and look like a lack of memory.
  explicit Work(size_t bytes) : p(std::malloc(bytes ? bytes : 1)) {}
  ~Work() { std::free(p); }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
  void* p;
};

// Records from a label map (labels 1..count, anything else unlabelled), numbered by label.
ImComponentList Records(const int32_t* labels, int64_t stride, int32_t h, int32_t w, int32_t count,
                        bool with_pixels, bool plus_one) {
  if (count == 0) return ImEmptyList();
  auto* rec = static_cast<ImageComponent*>(std::calloc(static_cast<size_t>(count), sizeof(ImageComponent)));
  if (!rec) return kFailed;
  for (int32_t k = 0; k < count; ++k) {
    // The minima start at the last column and row, while the maxima start at 0 from calloc, so the
    // first pixel of a label sets all four correctly.
    rec[k].left = w - 1;
    rec[k].top = h - 1;
  }
  for (int32_t r = 0; r < h; ++r) {
    const int32_t* row = labels + r * stride;
    for (int32_t c = 0; c < w; ++c) {
      if (row[c] < 1) continue;
      ImageComponent& e = rec[row[c] - 1];
      ++e.count;
      if (c < e.left) e.left = c;
      if (c > e.right) e.right = c;
      if (r < e.top) e.top = r;
      if (r > e.bottom) e.bottom = r;
    }
  }
  if (with_pixels) {
    for (int32_t k = 0; k < count; ++k) {
      // The first scan has counted the pixels, so each list is allocated at its exact length, two
      // integers per pixel.
      rec[k].pixels = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 2 * static_cast<size_t>(rec[k].count)));
      if (!rec[k].pixels) {
        // Records not reached yet still hold null lists from calloc.
        FreeImageComponents(count, rec);
        return kFailed;
      }
      // The count is reset to serve as the write position in the second scan, which brings it back
      // to the same total.
      rec[k].count = 0;
    }
    for (int32_t r = 0; r < h; ++r) {
      const int32_t* row = labels + r * stride;
      for (int32_t c = 0; c < w; ++c) {
        if (row[c] < 1) continue;
        ImageComponent& e = rec[row[c] - 1];
        e.pixels[2 * e.count] = c;
        e.pixels[2 * e.count + 1] = r;
        ++e.count;
      }
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    // The flag picks the size convention: left 3 and right 5 give width 3 with it and 2 without.
    rec[k].width = rec[k].right - rec[k].left + (plus_one ? 1 : 0);
    rec[k].height = rec[k].bottom - rec[k].top + (plus_one ? 1 : 0);
  }
  return ImComponentList{count, rec};
}

bool Grey8(const ImageArray& a) { return ImArrayValid(a) && a.kind == 1 && a.width > 0 && a.height > 0; }

}  // namespace

ImComponentList GetImageComponents(const ImageArray& a, int restrict_value, int connectivity, int value,
                                   int with_pixels) {
  if (!Grey8(a)) return kFailed;
  const int32_t h = a.height, w = a.width;
  const size_t n = static_cast<size_t>(h) * w;
  // A pixel is labelled before it is pushed and so enters the stack at most once; two integers per
  // pixel are enough for any image.
  Work labels_work(n * sizeof(int32_t)), stack_work(n * 2 * sizeof(int32_t));
  if (!labels_work.p || !stack_work.p) return kFailed;  // a library never ends its host on no memory
  auto* labels = static_cast<int32_t*>(labels_work.p);
  auto* stack = static_cast<int32_t*>(stack_work.p);
  std::memset(labels, 0, n * sizeof(int32_t));
  static constexpr int kDr8[8] = {-1, -1, -1, 0, 0, 1, 1, 1}, kDc8[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  static constexpr int kDr4[4] = {-1, 0, 1, 0}, kDc4[4] = {0, -1, 0, 1};
  const int* dr = connectivity == 8 ? kDr8 : kDr4;
  const int* dc = connectivity == 8 ? kDc8 : kDc4;
  // With any other connectivity the neighbour loop does not run, so each starting pixel becomes
  // its own component.
  const int neighbours = connectivity == 8 ? 8 : connectivity == 4 ? 4 : 0;
  int32_t count = 0;
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      // Scanning row by row numbers the components by their first pixel. Without the restriction
      // every unlabelled pixel starts one, whatever its value.
      if (labels[int64_t{r} * w + c] || (restrict_value && a.grey8[r][c] != value)) continue;
      const int32_t label = ++count;
      const uint8_t seed = a.grey8[r][c];
      size_t top = 0;
      labels[int64_t{r} * w + c] = label;
      stack[top++] = c;
      stack[top++] = r;
      while (top) {
        // The row was pushed last, so it comes off first.
        const int32_t pr = stack[--top], pc = stack[--top];
        for (int k = 0; k < neighbours; ++k) {
          const int32_t nr = pr + dr[k], nc = pc + dc[k];
          if (nr < 0 || nr >= h || nc < 0 || nc >= w) continue;
          int32_t& l = labels[int64_t{nr} * w + nc];
          // Growth compares with the seed's own value, so unrestricted runs separate touching
          // regions of different grey levels.
          if (l || a.grey8[nr][nc] != seed) continue;
          l = label;
          stack[top++] = nc;
          stack[top++] = nr;
        }
      }
    }
  }
  return Records(labels, w, h, w, count, with_pixels, true);
}

ImComponentList GetImageComponents4(const ImageArray& a, int restrict_value, int value, int with_pixels) {
  return GetImageComponents(a, restrict_value, 4, value, with_pixels);
}

ImComponentList GetImageComponentsFloodFill(const ImageArray& a, int value, int with_pixels) {
  if (!Grey8(a)) return kFailed;
  const int32_t h = a.height, w = a.width;
  // The map has a one-cell border of -1, which spares the fill any bounds tests. With w = 4 the
  // stride is 6, and pixel row 1, column 2 is at 2 * 6 + 3 = 15; a step of -6 reaches 9, the pixel
  // above.
  const int64_t stride = int64_t{w} + 2;
  const size_t n = static_cast<size_t>(stride) * (h + 2);
  Work labels_work(n * sizeof(int32_t)), stack_work(static_cast<size_t>(h) * w * sizeof(int64_t));
  if (!labels_work.p || !stack_work.p) return kFailed;
  auto* map = static_cast<int32_t*>(labels_work.p);
  auto* stack = static_cast<int64_t*>(stack_work.p);
  // In the map, -1 is border or another value, 0 is wanted but not visited, and a positive number
  // is a finished label.
  for (size_t i = 0; i < n; ++i) map[i] = -1;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) map[(r + 1) * stride + c + 1] = a.grey8[r][c] == value ? 0 : -1;
  int32_t count = 0;
  const int64_t steps[4] = {-stride, -1, stride, 1};
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      const int64_t start = (r + 1) * stride + c + 1;
      if (map[start] != 0) continue;
      const int32_t label = ++count;
      size_t top = 0;
      // Labelled before pushing, so no cell is stacked twice and one stack slot per pixel is
      // enough.
      map[start] = label;
      stack[top++] = start;
      while (top) {
        const int64_t p = stack[--top];
        for (int64_t step : steps) {
          if (map[p + step] != 0) continue;  // the border of -1 stops the fill
          map[p + step] = label;
          stack[top++] = p + step;
        }
      }
    }
  }
  // The pointer is moved to pixel (0, 0) inside the border while the stride stays that of the
  // bordered map. Cells of -1 are skipped there as unlabelled.
  return Records(map + stride + 1, stride, h, w, count, with_pixels, false);
}

namespace {

// Follows parent links to the pixel that is its own parent. The links lead only to smaller
// indices, so the walk ends. It must not be given a pixel labelled -1.
int32_t Root(const int32_t* labels, int32_t l) {
  while (labels[l] != l) l = labels[l];
  return l;
}

}  // namespace

// During the first scan a label is the index of a parent pixel; the second scan replaces it with
// the component number.
ImComponentList GetImageComponentBoxes(const ImageArray& a, int value, int32_t* labels) {
  if (!Grey8(a) || !labels) return kFailed;
  const int32_t h = a.height, w = a.width;
  int64_t count = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = a.grey8[y];
    const uint8_t* above = y ? a.grey8[y - 1] : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t index = y * w + x;
      if (row[x] != value) {
        labels[index] = -1;
        continue;
      }
      const bool left_equal = x > 0 && row[x - 1] == value;
      const bool above_equal = y > 0 && above[x] == value;
      if (y == 0 || x == 0) {
        // First row takes the left label, first column the label above.
        const bool joined = y == 0 ? left_equal : above_equal;
        if (joined) {
          labels[index] = y == 0 ? labels[index - 1] : labels[index - w];
        } else {
          labels[index] = index;
          // The count rises for each new root and falls for each merge, so after the scan it
          // equals the number of components.
          ++count;
        }
        continue;
      }
      int32_t label;
      if (left_equal) {
        label = Root(labels, labels[index - 1]);
      } else {
        label = index;
        labels[index] = index;
        ++count;
      }
      if (above_equal) {
        const int32_t other = Root(labels, labels[index - w]);
        if (other != label) {
          // The larger root is linked to the smaller, so a component's root is its first pixel in
          // scan order, which the second scan relies on. With rows 1 0 1 and 1 1 1 and value 1,
          // pixels 0 and 2 start as roots; pixel 5 links 2 to 0 and the count drops from 2 to 1.
          const int32_t small = other < label ? other : label, large = other < label ? label : other;
          labels[large] = small;
          label = small;
          --count;
        }
      }
      labels[index] = label;
    }
  }
  if (count == 0) return ImEmptyList();
  auto* rec = static_cast<ImageComponent*>(std::calloc(static_cast<size_t>(count), sizeof(ImageComponent)));
  if (!rec) return kFailed;
  for (int64_t k = 0; k < count; ++k) {
    rec[k].left = w;
    rec[k].top = h;
  }
  int32_t next = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t index = y * w + x;
      // Read before it is overwritten below: a label equal to its own index marks a root only
      // while it is still a parent index.
      const int32_t label = labels[index];
      if (label < 0) continue;
      int32_t number;
      if (label == index) {
        number = next++;
        // The root is the first pixel of its component in scan order, so its row is the top and
        // needs no later comparison.
        rec[number].top = y;
      } else {
        number = labels[label];  // an earlier pixel, already renumbered
      }
      labels[index] = number;
      ImageComponent& e = rec[number];
      ++e.count;
      if (x < e.left) e.left = x;
      if (x > e.right) e.right = x;
      if (y > e.bottom) e.bottom = y;
    }
  }
  for (int64_t k = 0; k < count; ++k) {
    // Right minus left without adding 1, as in the flood fill, so a component one pixel wide has
    // width 0.
    rec[k].width = rec[k].right - rec[k].left;
    rec[k].height = rec[k].bottom - rec[k].top;
  }
  return ImComponentList{static_cast<int32_t>(count), rec};
}

void SortImageComponents(int32_t count, ImageComponent* records) {
  // After outer step i the first i + 1 records are in ascending order and record i holds the
  // largest left. Lefts 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The cost is quadratic in count.
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = 0; j < count; ++j)
      if (records[i].left < records[j].left) {
        // Whole records are exchanged, so each pixel list pointer moves with its record.
        const ImageComponent t = records[i];
        records[i] = records[j];
        records[j] = t;
      }
}

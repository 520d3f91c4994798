// Writes a rendered plate scene as a JPEG file and prints the plate's corners.
//   korvane-scene OUT.jpg [--text TEXT] [--width W] [--height H] [--plate-width P]
//                 [--colour] [--seed N] [--quality Q] [--rotation DEGREES] [--perspective SHARE]
//                 [--noise SIGMA]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "plate_scene.h"

// Turns the command line into scene options, renders the scene, saves it as a JPEG and prints one
// line with the corners of the plate and of its characters. Only that success line goes to
// standard output and all messages go to standard error, so a caller can parse the output
// directly. The exit code is 2 for wrong usage, 1 when rendering or writing fails and 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvane-scene OUT.jpg [--text TEXT] [--width W] [--height H] "
                         "[--plate-width P] [--colour] [--seed N] [--quality Q]\n");
    return 2;
  }
  plate_scene::Options o;
  int quality = 60;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves the loop's own i forward, so the value is not taken for an option on the next turn.
    // Whatever follows is accepted, even if it starts with dashes.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "korvane-scene: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--text") o.text = next();
    else if (a == "--width") o.width = std::atoi(next());
    else if (a == "--height") o.height = std::atoi(next());
    else if (a == "--plate-width") o.plate_width = std::atoi(next());
    else if (a == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(next(), nullptr, 10));
    else if (a == "--quality") quality = std::atoi(next());
    else if (a == "--rotation") o.rotation = std::atof(next());
    else if (a == "--perspective") o.perspective = std::atof(next());
    else if (a == "--noise") o.noise = std::atof(next());
    else if (a == "--colour") o.colour = true;
    else {
      std::fprintf(stderr, "korvane-scene: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  try {
    plate_scene::Scene s = plate_scene::Render(o);
    const bool ok = plate_scene::WriteJpeg(s.image, argv[1], quality);
    // Freed before the result is looked at, so both the failure and the success path release the
    // image.
    ImFreeArray(&s.image);
    if (!ok) {
      std::fprintf(stderr, "korvane-scene: cannot write %s\n", argv[1]);
      return 1;
    }
    std::printf("%s: plate \"%s\" at", argv[1], o.text.c_str());
    // Pairs are row first, then column. The evaluation tests scan this exact pattern, so a change
    // here must be made there too.
    for (int i = 0; i < 4; ++i) std::printf(" (%.1f, %.1f)", s.rows[i], s.columns[i]);
    std::printf(", characters at");
    for (int i = 0; i < 4; ++i) std::printf(" (%.1f, %.1f)", s.text_rows[i], s.text_columns[i]);
    std::printf("\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-scene: %s\n", e.what());
    return 1;
  }
  return 0;
}

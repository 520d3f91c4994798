// Reads every annotated image of a folder and prints how well the engine reads them.
//   korvane-eval [--countries CC,CC] [--settings FILE] [--json] FOLDER
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "eval_run.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: korvane-eval [--countries CC,CC] [--settings FILE] [--json] FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  korvane::eval::RunOptions options;
  bool json = false;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--countries") && i + 1 < argc) options.countries = argv[++i];
    else if (!std::strcmp(argv[i], "--settings") && i + 1 < argc) options.settings_file = argv[++i];
    else if (!std::strcmp(argv[i], "--json")) json = true;
    else if (argv[i][0] == '-' || folder) return Usage();
    else folder = argv[i];
  }
  if (!folder) return Usage();

  // On a terminal the progress line rewrites itself; in a log each image gets its own line.
  const bool terminal = isatty(STDERR_FILENO);
  bool line_open = false;
  options.progress = [&](int position, int total, const std::string& name) {
    std::fprintf(stderr, terminal ? "\r\033[Kkorvane-eval: %d/%d %s" : "korvane-eval: %d/%d %s\n", position, total,
                 name.c_str());
    line_open = terminal;
  };
  options.problem = [&](const std::string& file, const std::string& why) {
    std::fprintf(stderr, "%skorvane-eval: %s: %s\n", line_open ? "\n" : "", file.c_str(), why.c_str());
    line_open = false;
  };

  korvane::eval::Report report;
  std::string error;
  const bool ran = korvane::eval::RunEvaluation(folder, options, &report, &error);
  if (line_open) std::fputc('\n', stderr);
  if (!ran) {
    std::fprintf(stderr, "korvane-eval: %s\n", error.c_str());
    return 1;
  }
  const std::string out = json ? korvane::eval::FormatJson(report) : korvane::eval::FormatTable(report.summary);
  std::fputs(out.c_str(), stdout);
  return 0;
}

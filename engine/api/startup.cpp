// Library start-up, shut-down and the version report.
#include "startup.h"

#include <dirent.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../db/db_library.h"
#include "../env/du.h"
#include "../fc/fc_library.h"
#include "../font/font_library.h"
#include "../image/im_library.h"
#include "../modload/cs.h"
#include "../neural/neural_library.h"
#include "../readimage/ri_version.h"
#include "../rwlib/rw_library.h"
#include "../segment/segment_version.h"
#include "../syntax/syntax_library.h"
#include "country_list.h"
#include "frame.h"
#include "log.h"

namespace {

constexpr const char* kLibraryVersion = "5.1.18743";
constexpr const char* kLibraryDate = "May 14 2009";
constexpr const char* kInterfaceVersion = "2.0.0 (built on May 14 2009 15:09:25)";
constexpr size_t kReportSize = 15000;
constexpr const char* kEnvFile = "korvane_env.txt";

KorvaneProgressMonitor g_monitor = nullptr;
// Registry indexes of the countries loaded by the current start; KorvaneIsLoadedCountry searches
// it.
std::vector<int32_t> g_loaded;
// Comma-separated codes of the loaded countries, allocated with malloc and owned here. Null means
// the library has not been started or was shut down.
char* g_usable = nullptr;
// KorvaneGetLibraryInfo hands out this buffer directly, so it has static lifetime and callers must
// not free it.
char g_report[kReportSize] = "";

// Appends to the report, cutting at its size rather than overrunning it.
void ReportAppend(std::string* report, const std::string& text) {
  // A piece that does not fit is left out whole. The strict comparison keeps one byte for the
  // terminator, so the report has at most 14999 characters.
  if (report->size() + text.size() < kReportSize) *report += text;
}

// Lists the country modules and then the internal libraries. It needs the loaded modules, so it
// runs after InitModules has succeeded.
void BuildVersionReport() {
  std::string report = "Country module versions:\n";
  const char* joined = nullptr;
  int32_t count = 0;
  CsGetLoadedCountries(&joined, &count);
  // A first pass finds the longest code, so that the second can line up the version texts in one
  // column.
  size_t longest = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* code = nullptr;
    if (CsCountryCode(i, &code) == 0) longest = std::max(longest, std::strlen(code));
  }
  for (int32_t i = 0; i < count; ++i) {
    const char* code = nullptr;
    CmGetVersionFunction get_version = nullptr;
    // A module that cannot name its code or its version function loses its line; the rest of the
    // report goes on.
    if (CsCountryCode(i, &code) != 0 || CsGetModuleVersion(code, &get_version) != 0 || !get_version) continue;
    std::string line = std::string("korvane_cm_") + code;
    // The prefix has 11 characters, so 12 leaves at least one space after the longest code: with a
    // longest code of 3, every name is padded to 15.
    line.resize(std::max(line.size(), longest + 12), ' ');
    const char* text = get_version(nullptr, nullptr, nullptr, nullptr);
    if (text && *text) line += text;
    char path[500];
    if (CsGetModulePath(code, path, sizeof path) == 0) line += std::string(" [") + path + "]";
    ReportAppend(&report, line + "\n");
  }
  ReportAppend(&report, "\nInternal library versions:\n");
  struct Row {
    const char* label;
    const char* text;
  };
  const Row rows[] = {
      {"crypting", EncGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"cs", CsGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"du", DuGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"ds", OsGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"fc", FcGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"feature", PreprocGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"fontmodel", FontGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"image", ImGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"interface", kInterfaceVersion},
      {"match", MatchGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"neural", NeuralGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"readchar", RcGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"readimage", RiGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"readwrite", RwGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"segment", SegmentGetVersion(nullptr, nullptr, nullptr, nullptr)},
      {"syntax", SyntaxGetVersion(nullptr, nullptr, nullptr, nullptr)},
  };
  for (const Row& row : rows) {
    char line[600];
    // Labels are right-aligned to 18 characters, and a null version text prints as nothing.
    std::snprintf(line, sizeof line, "%18s %s\n", row.label, row.text ? row.text : "");
    ReportAppend(&report, line);
  }
  // The copy includes the terminator and fits because ReportAppend kept the length below
  // kReportSize.
  std::memcpy(g_report, report.c_str(), report.size() + 1);
}

// Can be called repeatedly, since free accepts null and the pointer is reset. Strings obtained
// from KorvaneGetAvailableCountries are invalid afterwards.
void ClearStartupState() {
  g_loaded.clear();
  std::free(g_usable);
  g_usable = nullptr;
}

// Stages started by the module sequence, so a failure can undo them in reverse.
struct Started {
  bool image = false, rw = false, cs = false, syntax = false, db = false, font = false;
  // Each flag is set only after its stage succeeded, so a stage that failed is not finalized. Font
  // goes before cs because its templates come from the country modules.
  void Undo() {
    if (font) {
      FontFinalize();
      FontFreeTemplates();
    }
    if (db) DbFinalize();
    if (syntax) SyntaxFinalize();
    if (cs) CsFinalize();
    if (rw) RwFinalize();
    if (image) ImFinalize();
    ClearStartupState();
  }
};

// Starts the modules in order of dependence: the country modules first decide which countries are
// usable, and syntax, font, neural and the reader then get that list. Every early exit goes
// through fail, which undoes the finished stages. The initialized flag is set last, so a failed
// start leaves the library uninitialized.
KorvaneReturnCode InitModules(const char* startup_list) {
  ClearStartupState();
  Started started;
  auto fail = [&started](KorvaneReturnCode code) {
    started.Undo();
    return code;
  };
  if (ImInitialize("7.3.21") != 0) return fail(KORVANE_RETURN_OUT_OF_MEMORY);
  started.image = true;
  if (RwInitialize("1.0.6") != 0) return fail(KORVANE_RETURN_OUT_OF_MEMORY);
  started.rw = true;

  char* expanded = nullptr;
  if (KorvaneExpandCountryList(startup_list, &expanded) != KORVANE_RETURN_OK) return fail(KORVANE_RETURN_OUT_OF_MEMORY);
  KorvaneReportProgress("loading country modules");
  int rc = CsInitialize("3.1.7", expanded, KorvaneReportProgress);
  // Released before rc is examined, so the success and the failure path both free it.
  std::free(expanded);
  if (rc != 0) return fail(rc == 4 ? KORVANE_RETURN_OUT_OF_MEMORY : KORVANE_RETURN_INTERNAL_ERROR);
  started.cs = true;

  const char* joined = nullptr;
  int32_t count = 0;
  CsGetLoadedCountries(&joined, &count);
  // Modules may be installed and yet none loaded; that counts as a failed start.
  if (count == 0) return fail(KORVANE_RETURN_NO_USABLE_COUNTRIES);
  std::string usable;
  for (int32_t i = 0; i < count; ++i) {
    const char* code = nullptr;
    CsCountryCode(i, &code);
    g_loaded.push_back(i);
    // The comma goes in front of every code but the first, so codes X and Y give "X,Y" with no
    // trailing comma.
    if (!usable.empty()) usable += ',';
    usable += code;
  }
  g_usable = static_cast<char*>(std::malloc(usable.size() + 1));
  if (!g_usable) return fail(KORVANE_RETURN_OUT_OF_MEMORY);
  std::memcpy(g_usable, usable.c_str(), usable.size() + 1);

  KorvaneReportProgress("initializing syntax module");
  if (SyntaxInitialize("7.1.12", g_usable) != 0) return fail(KORVANE_RETURN_OUT_OF_MEMORY);
  started.syntax = true;
  KorvaneReportProgress("initializing db");
  if (DbInitialize("1.0.1") != 0) return fail(KORVANE_RETURN_OUT_OF_MEMORY);
  started.db = true;
  if (FontInitialize("2.0.0", g_usable) != 0) return fail(KORVANE_RETURN_OUT_OF_MEMORY);
  started.font = true;
  KorvaneReportProgress("initializing fc module");
  FcInitialize("8", "0");
  KorvaneReportProgress("initializing feature module");
  PreprocInitialize();
  KorvaneReportProgress("initializing neural module");
  NeuralInitialize("2.0.11", g_usable);
  RcInitialize("2", "0", g_usable);
  KorvaneReportProgress("done initializing");
  KorvaneSetInitializedFlag(1);
  return KORVANE_RETURN_OK;
}

const char* Shown(const char* text) { return text ? text : "NULL"; }

}  // namespace

// Returns 0 without a monitor, otherwise the monitor's own answer. CsInitialize receives this
// function as its callback, while InitModules ignores the result. Messages are cut at 499
// characters.
int KorvaneReportProgress(const char* format, ...) {
  if (!g_monitor) return 0;
  char message[500];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  return g_monitor(message);
}

const char* KorvaneGetAvailableCountries() { return g_usable ? g_usable : ""; }

int KorvaneIsLoadedCountry(int32_t index) {
  return std::find(g_loaded.begin(), g_loaded.end(), index) != g_loaded.end() ? 1 : 0;
}

// Builds a comma-separated list from the file names in the module folder, in the order the
// directory gives them. The caller frees the result. A folder that cannot be opened gives an empty
// string; null means only that memory ran out.
char* KorvaneInstalledCountryList() {
  const char* folder = CsModuleFolder();
  DIR* dir = ::opendir(*folder ? folder : ".");
  std::string list;
  if (dir) {
    const std::string prefix = "korvane_cm_", suffix = kOsModuleSuffix;
    while (struct dirent* entry = ::readdir(dir)) {
      // The code is what stands between prefix and suffix. The length test demands at least one
      // character there and also keeps the subtractions below from wrapping around.
      std::string name = entry->d_name;
      if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      std::string code = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
      // Files whose code is longer than 31 characters or not valid are passed over without an
      // error.
      if (code.size() > 31 || !CsValidCode(code.c_str())) continue;
      if (!list.empty()) list += ',';
      list += code;
    }
    ::closedir(dir);
  }
  char* out = static_cast<char*>(std::malloc(list.size() + 1));
  if (out) std::memcpy(out, list.c_str(), list.size() + 1);
  return out;
}

// Loads the settings, opens the log, finds the installed modules and starts them, undoing on
// failure what was done so far. The three strings are only written to the log. A second call while
// the library is running changes nothing and returns OK.
extern "C" KORVANE_API KorvaneReturnCode KorvaneInitLibrary(const char* t1, const char* t2, const char* t3) {
  static const char* const kName = "KorvaneInitLibrary";
  if (KorvaneIsInitialized()) {
    KorvaneLogMessage(1, "  library already initialized (\"%s\" \"%s\" \"%s\")\n", Shown(t1), Shown(t2), Shown(t3));
    return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 1);
  }
  if (DuInitialize("5", "0") != 0) return KorvaneLeave(0, KORVANE_RETURN_INTERNAL_ERROR2, kName, 1);
  int env = DuEnvLoad(kEnvFile, 1);
  // A failed start-up empties the store it filled, so a mended file counts at the next start.
  auto undo_utilities = [] {
    DuEnvClear();
    DuFinalize();
  };
  // A missing settings file is normal and start-up goes on with defaults; other load errors stop
  // it.
  if (env != kDuOk && env != kDuCannotOpen) {
    undo_utilities();
    return KorvaneLeave(0, env == kDuNoMemory ? KORVANE_RETURN_OUT_OF_MEMORY : KORVANE_RETURN_INTERNAL_ERROR3, kName,
                        1);
  }
  // Must follow the loading of the settings, because the log switch and path come from them. With
  // the log off this succeeds without touching a file.
  if (KorvaneLogStart() != KORVANE_RETURN_OK) {
    undo_utilities();
    return KorvaneLeave(0, KORVANE_RETURN_CANNOT_OPEN_FILE, kName, 1);
  }
  KorvaneLogMessage(1, "--> %s(\"%s\",\"%s\",\"%s\")\n", kName, Shown(t1), Shown(t2), Shown(t3));
  if (env == kDuCannotOpen) {
    KorvaneLogMessage(2, "  no korvane_env.txt found\n");
  } else {
    KorvaneLogMessage(2, "  loaded korvane_env.txt file\n");
    KorvaneLogEnvironment();
  }
  char* installed = KorvaneInstalledCountryList();
  if (!installed) {
    undo_utilities();
    return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 1);
  }
  // An empty list skips InitModules altogether. When InitModules fails it has already undone its
  // own stages, so only the store and the utilities are left to clear.
  KorvaneReturnCode rc = *installed ? InitModules(installed) : KORVANE_RETURN_NO_USABLE_COUNTRIES;
  std::free(installed);
  if (rc != KORVANE_RETURN_OK) {
    KorvaneLeave(0, rc, kName, 1);  // logged while the log switch is still in the store
    undo_utilities();
    return rc;
  }
  BuildVersionReport();
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 1);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneFinitLibrary() {
  static const char* const kName = "KorvaneFinitLibrary";
  KorvaneEnter(0, kName, 1);
  // A second shut-down stops here, so nothing is finalized twice.
  if (!KorvaneIsInitialized()) return KorvaneLeave(0, KORVANE_RETURN_LIB_NOT_INITIALIZED, kName, 1);
  // The exit line is written before the store (and with it the log switch) is emptied.
  KorvaneLeave(0, KORVANE_RETURN_OK, kName, 1);
  ClearStartupState();
  DuEnvClear();
  EncFinalize();
  // The font tables free the modules' decoded templates, so they go while the modules are loaded.
  FontFinalize();
  FontFreeTemplates();
  CsFinalize();
  RwFinalize();
  DuFinalize();
  PreprocFinalize();
  ImFinalize();
  NeuralFinalize();
  RcFinalize();
  SyntaxFinalize();
  // Lets the next KorvaneInitLibrary run the full start again instead of returning early.
  KorvaneSetInitializedFlag(0);
  return KORVANE_RETURN_OK;
}

// Set it before KorvaneInitLibrary to see the start-up messages; null switches them off. The
// setting survives a shut-down.
extern "C" KORVANE_API KorvaneReturnCode KorvaneSetStartupProgressMonitor(KorvaneProgressMonitor monitor) {
  g_monitor = monitor;
  return KORVANE_RETURN_OK;
}

// Does not ask whether the library is running: before the first successful start the report is an
// empty string, and after a shut-down it still holds the last one built.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetLibraryInfo(const char** version, const char** date,
                                                              const char** report) {
  static const char* const kName = "KorvaneGetLibraryInfo";
  KorvaneEnter(0, kName, 4);
  if (!version || !date || !report) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  *version = kLibraryVersion;
  *date = kLibraryDate;
  *report = g_report;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneGetLibraryCountries(const char** countries, int32_t* count) {
  static const char* const kName = "KorvaneGetLibraryCountries";
  KORVANE_ENTER(0, kName, 4);
  if (!countries || !count) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  CsGetLoadedCountries(countries, count);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

// Generated settings code compiles with gcc against korvane.h and, run on a copy of the
// engine, rebuilds settings whose file text equals that of the original.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "korvane.h"
#include "modload/cs.h"
#include "syntax/tests/in_process_engine.h"

namespace fs = std::filesystem;

namespace {

// Static initialization registers the environment before main runs, so gtest starts the engine
// ahead of the first test. gtest takes ownership of the object, so nothing here may delete it.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new korvane_test::InProcessEngine(KORVANE_SYNTAX_FIXTURE_DIR));

// Each step that can fail has its own exit code, 2 to 6, so a failed run tells which call refused.
// The text goes out through fputs, which adds no newline, because the test compares the output
// byte for byte.
const char kDriver[] = R"(#include <stdio.h>
#include <stdlib.h>
#include "korvane.h"

int KorvaneCreatePersonalizedSettings(KorvaneSettings *settings);

int main(void) {
  KorvaneSettings settings;
  int32_t length = 0;
  char *text;
  if (KorvaneInitLibrary("generated", "settings", "code") != KORVANE_RETURN_OK) return 2;
  if (KorvaneCreatePersonalizedSettings(&settings) != KORVANE_RETURN_OK) return 3;
  if (KorvaneGetSettings(settings, NULL, &length) != KORVANE_RETURN_OK) return 4;
  text = malloc((size_t)length);
  if (!text || KorvaneGetSettings(settings, text, &length) != KORVANE_RETURN_OK) return 5;
  fputs(text, stdout);
  free(text);
  KorvaneDestroySettings(settings);
  return KorvaneFinitLibrary() == KORVANE_RETURN_OK ? 0 : 6;
}
)";

// The first call, without a buffer, asks for the length, which counts the terminating NUL. The
// second fills the buffer, and the resize then drops that NUL.
std::string TextOf(KorvaneSettings s) {
  int32_t length = 0;
  KorvaneGetSettings(s, nullptr, &length);
  std::string text(static_cast<size_t>(length), '\0');
  KorvaneGetSettings(s, text.data(), &length);
  text.resize(static_cast<size_t>(length) - 1);
  return text;
}

// Runs a command, giving its standard output; the exit status goes to `status`.
std::string RunCommand(const std::string& command, int* status) {
  // The command goes through the shell and only its standard output is captured. If the pipe can't
  // be opened, `status` keeps the caller's value. Otherwise it gets the wait status from pclose,
  // where 0 still means a normal exit with code 0.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  *status = ::pclose(pipe);
  return out;
}

// The single quotes stop the shell from expanding the `*` in the folder name "a*". The path itself
// must not contain a single quote.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The handle has to be named "MySettings", since the generated code creates its settings under
// that fixed name and the name is part of the compared text.
TEST(SettingsCode, GeneratedCodeRebuildsEqualSettings) {
  // mkdtemp replaces the X characters in place, so it needs this writable string.
  std::string pattern = (fs::temp_directory_path() / "korvane-code-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  // A folder name with "*/" in it must not end the comment that names the file.
  fs::create_directory(dir / "a*");
  fs::copy_file(KORVANE_LIBRARY_FILE, dir / "libkorvane.so");
  for (const char* module : {"korvane_cm_D.so", "korvane_cm_XA.so"})
    fs::copy_file(fs::path(KORVANE_SYNTAX_FIXTURE_DIR) / module, dir / module);

  KorvaneSettings s = nullptr;
  ASSERT_EQ(KorvaneCreateSettings("MySettings", &s), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetCountries(s, "D[NORMAL[P1],HISTORICAL],XA"), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetImageSize(s, 480, 640), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetCameraPosition(s, KORVANE_POSITION_TRIPOD_LEFT), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetCharacterSize(s, 14, 44), KORVANE_RETURN_OK);
  uint8_t mask[3 * 75];
  // Multiples of 5 become 0 and the other cells keep their index, 1 to 224. With 75 columns the
  // 225 digits of the generated mask can't break at row ends: they fall into lines of 70, 70, 70
  // and 15.
  for (size_t i = 0; i < sizeof mask; ++i) mask[i] = (i * 7) % 5 == 0 ? 0 : static_cast<uint8_t>(i);
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s, mask, 3, 75, 1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetImageCaptureType(s, KORVANE_CAPTURE_INTERLACED_HALF), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetImageColorInversion(s, 1), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetImageOrientation(s, KORVANE_ORIENTATION_270), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetMaxNumberOfPlates(s, KORVANE_READ_ALL_PLATES), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetReferenceFrame(s, 1, 2, 3, 600, 470, 630, 460, 4, 120, 360), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetRejectConfidence(s, 333), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetStoppingCriteria(s, 1500, KORVANE_NO_CONFIDENCE_LIMIT, 0), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetVisibleVehicleSide(s, KORVANE_VISIBLE_FRONT), KORVANE_RETURN_OK);
  const fs::path code = dir / "a*" / "settings.c";
  ASSERT_EQ(KorvaneSaveSettingsAsCode(code.c_str(), s), KORVANE_RETURN_OK);
  const std::string expected = TextOf(s);
  KorvaneDestroySettings(s);

  // The temporary stream is closed at the end of this statement, so main.c is complete before gcc
  // reads it.
  std::ofstream(dir / "main.c") << kDriver;
  int status = -1;
  // A sanitized engine needs a sanitized program around it.
  const std::string compile = "gcc -std=c11 -Wall -Wextra -Werror " KORVANE_DRIVER_FLAGS " -I " + Quoted(KORVANE_API_DIR) + " " +
                              Quoted(code) + " " + Quoted(dir / "main.c") + " -L " + Quoted(dir) +
                              " -lkorvane -Wl,-rpath," + Quoted(dir) + " -o " + Quoted(dir / "driver") + " 2>&1";
  const std::string diagnostics = RunCommand(compile, &status);
  ASSERT_EQ(status, 0) << diagnostics;
  const std::string output = RunCommand("cd " + Quoted(dir) + " && ./driver", &status);
  // EXPECT rather than ASSERT lets the folder be removed even when the run or the comparison
  // fails.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, expected);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace

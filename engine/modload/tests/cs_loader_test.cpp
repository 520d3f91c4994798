// The registry and loader over the fixture modules, with the engine linked in statically.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "env/du.h"
#include "modload/cs.h"

namespace {

// The registry is global to the process and CsInitialize does nothing while it is initialised, so
// each test has to finalise it or the next one would see its countries.
class Loader : public ::testing::Test {
 protected:
  void SetUp() override { CsSetModuleFolder(KORVANE_FIXTURE_DIR); }
  void TearDown() override { CsFinalize(); }
};

// Returns a copy, so the result outlives a later reset of the registry.
std::string Joined() {
  const char* joined = nullptr;
  int32_t count = 0;
  EXPECT_EQ(CsGetLoadedCountries(&joined, &count), 0);
  return joined ? joined : "";
}

// The list names USA_TX first and twice; the parser drops the repeat and the sorted insertion puts
// D before it, which is why USA_TX has index 1.
TEST_F(Loader, RepeatedCodesLoadOnceInCodeOrder) {
  ASSERT_EQ(CsInitialize("3.1.7", "USA_TX,D,USA_TX", nullptr), 0);
  EXPECT_EQ(Joined(), "D,USA_TX");
  int32_t index = -1;
  EXPECT_EQ(CsCountryIndex("USA_TX", &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(CsCountryIndex("GB", &index), 5);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(CsCountryIndex("", &index), 6);
  EXPECT_EQ(CsInitialize("3.1.7", "XO", nullptr), 0);  // a second call changes nothing
  EXPECT_EQ(Joined(), "D,USA_TX");
}

TEST_F(Loader, ListAndVersionErrors) {
  // The whole list is checked before the first module is loaded, so the valid D in front of 9X is
  // not registered either.
  EXPECT_EQ(CsInitialize("3.1.7", "D,9X", nullptr), 6);
  // Empty items are skipped, which leaves a list of commas with no code at all: 17, the same as
  // for an empty list.
  EXPECT_EQ(CsInitialize("3.1.7", ",,,", nullptr), 17);
  EXPECT_EQ(CsInitialize("3.1.7", "", nullptr), 17);
  EXPECT_EQ(CsInitialize("3.2.0", "D", nullptr), 2);
  EXPECT_EQ(CsInitialize("3.1", "D", nullptr), 2);
  EXPECT_EQ(CsInitialize(nullptr, "D", nullptr), 2);
  EXPECT_EQ(CsIsInitialized(), 0);
  // 40 letters are well formed as a code but exceed the limit of 31 characters.
  const std::string too_long(40, 'A');
  EXPECT_EQ(CsInitialize("3.1.7", too_long.c_str(), nullptr), 6);
  EXPECT_EQ(CsInitialize("3.1.99", "D", nullptr), 0);  // any build of 3.1 is accepted
}

TEST_F(Loader, MissingAndRefusedModulesAreSkipped) {
  // A module that cannot be loaded or is refused does not stop the start-up: CsInitialize still
  // returns 0, and the registry is simply empty.
  ASSERT_EQ(CsInitialize("3.1.7", "NOFILE,XV,XP,XQ,XM,XF,XR", nullptr), 0);
  const char* joined = nullptr;
  int32_t count = -1;
  EXPECT_EQ(CsGetLoadedCountries(&joined, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Loader, OlderInterfaceIsStartedAgainWithThreeArguments) {
  ASSERT_EQ(CsInitialize("3.1.7", "XO", nullptr), 0);
  const CmCountryInfo* info = nullptr;
  ASSERT_EQ(CsGetCountryInfo("XO", &info), 0);
  // This check matters because an entry without a model set is also answered with 0, with a null
  // record; a record proves that the second start filled the model set.
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->module_code, "XO");
}

TEST_F(Loader, ModuleAlreadyStartedByAnotherUserIsStartedAgain) {
  // Another user of the process initialised the module first, so the engine's first call gives no records.
  void* other = ::dlopen(KORVANE_FIXTURE_DIR "korvane_cm_D.so", RTLD_NOW | RTLD_LOCAL);
  // A library opened twice in one process is mapped once, so the engine will meet the module state
  // left by this handle.
  ASSERT_NE(other, nullptr);
  auto initialize = reinterpret_cast<CmInitializeFunction>(::dlsym(other, "CmInitialize_D"));
  ASSERT_NE(initialize, nullptr);
  const char* version = nullptr;
  const CmModelSet* models = nullptr;
  // This is the test's own table, so the engine's callback table keeps its entry, and the loader
  // therefore takes the four-argument path after calling finalize.
  CmEngineCallbacks callbacks = {nullptr};
  ASSERT_EQ(initialize("5.0.0", &callbacks, &version, &models), 0);
  ASSERT_EQ(CsInitialize("3.1.7", "D", nullptr), 0);
  const CmCountryInfo* info = nullptr;
  ASSERT_EQ(CsGetCountryInfo("D", &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->module_code, "D");
  // Finalised before the test's own handle is closed; the call in TearDown then finds nothing to
  // do.
  CsFinalize();
  ::dlclose(other);
}

TEST_F(Loader, QueriesOfAnEntry) {
  ASSERT_EQ(CsInitialize("3.1.7", "D,USA_TX", nullptr), 0);
  const char* name = nullptr;
  EXPECT_EQ(CsCountryName(0, &name), 0);
  EXPECT_STREQ(name, "FX-D");
  EXPECT_EQ(CsCountryName(-1, &name), 7);
  // Two countries are loaded, so 2 is the first index past the end.
  EXPECT_EQ(CsCountryName(2, &name), 7);
  EXPECT_EQ(name, nullptr);

  const CmCountryInfo* info = nullptr;
  EXPECT_EQ(CsGetCountryInfo("GB", &info), 5);
  // A recognisable non-null value, so that an untouched output can be told from one set to null.
  const CmSyntaxModel* syntax = reinterpret_cast<const CmSyntaxModel*>(1);
  EXPECT_EQ(CsGetSyntaxModel("GB", &syntax), 5);
  EXPECT_EQ(syntax, reinterpret_cast<const CmSyntaxModel*>(1));  // unknown code leaves it alone
  EXPECT_EQ(CsGetSyntaxModel("D", &syntax), 0);
  EXPECT_EQ(syntax, nullptr);  // the fixture has none

  char path[500];
  ASSERT_EQ(CsGetModulePath("D", path, sizeof path), 0);
  // The loader asks for the module by a name without an extension; the reported path carries it.
  EXPECT_TRUE(std::string(path).ends_with("/korvane_cm_D.so")) << path;

  uint16_t wide = 0;
  EXPECT_EQ(CsGetLocalizedChar("D", 'a', &wide), 0);
  // The default answer would be 0x61, the character itself, so this value shows that the module's
  // entry point was called.
  EXPECT_EQ(wide, 0x0101);
  EXPECT_EQ(CsGetLocalizedChar("USA_TX", 196, &wide), 0);  // no entry: the code itself
  EXPECT_EQ(wide, 196);
  EXPECT_EQ(CsGetLocalizedChar("GB", 196, &wide), 5);
  // The query fails, yet the output holds the character, because it is stored before the lookup.
  EXPECT_EQ(wide, 196);

  CmGetVersionFunction version = nullptr;
  ASSERT_EQ(CsGetModuleVersion("D", &version), 0);
  const char* major = nullptr;
  EXPECT_STREQ(version(&major, nullptr, nullptr, nullptr), "1.2.3 (built on Dec 19 2026 10:00:00)");
  EXPECT_STREQ(major, "1");
}

TEST_F(Loader, PlateStylePicturesAreUnpacked) {
  ASSERT_EQ(CsInitialize("3.1.7", "D", nullptr), 0);
  const ImageArray *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
  const char* const* descriptions = nullptr;
  const char* const* syntaxes = nullptr;
  int32_t count = 0;
  ASSERT_EQ(CsGetPlateStyles("D", &p1, &p2, &p3, &descriptions, &syntaxes, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(descriptions[1], "fixture two-row style");
  EXPECT_STREQ(syntaxes[0], "LL DDD");
  // Style 0: a 2 x 3 grey picture of the bytes 0..5; slots 2 and 3 are empty.
  ASSERT_EQ(p1[0].kind, 1);
  EXPECT_EQ(p1[0].height, 2);
  EXPECT_EQ(p1[0].width, 3);
  // Rows follow one another in the decoded bytes: i = 4 is row 1, column 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p1[0].grey8[i / 3][i % 3], i);
  // A style without a picture in a slot keeps the invalid array the table was filled with, whose
  // width is -1.
  EXPECT_EQ(p2[0].width, -1);
  EXPECT_EQ(p3[0].width, -1);
  // Style 1: a 1 x 2 colour picture, planes red, green, blue.
  ASSERT_EQ(p1[1].kind, 2);
  EXPECT_EQ(p1[1].red8[0][0], 10);
  EXPECT_EQ(p1[1].red8[0][1], 11);
  EXPECT_EQ(p1[1].green8[0][0], 20);
  EXPECT_EQ(p1[1].blue8[0][1], 31);
  EXPECT_EQ(p2[1].kind, 1);
  // One null output is enough for 3, and it is checked before the code is looked up.
  EXPECT_EQ(CsGetPlateStyles("D", &p1, &p2, &p3, &descriptions, nullptr, &count), 3);
}

TEST(PlatePicture, TextOfTheWrongSizeIsRefused) {
  const CmPlateImage cases[] = {
      {2, 3, 0, "AAECAwQ="},   // 5 bytes for 6 pixels
      {2, 3, 0, "AAECAwQFBg=="},  // 7 bytes
      {2, 3, 0, "AAEC*wQF"},   // not base64
      {0, 3, 0, "AAECAwQF"},   // no rows
      {1, 2, 1, "CgsUFR4="},   // colour needs 6 bytes
  };
  // The first text has 7 characters before its padding, and 7 * 3 / 4 gives 5 bytes, not 6. The
  // one with the asterisk has the right length and fails only when its second group is decoded.
  for (const CmPlateImage& c : cases) EXPECT_EQ(CsUnpackPlateImage(&c).width, -1) << c.base64;
}

// A picture takes exactly what the library's base64 decoder takes: every length of padding
// and of the last group, with a foreign, a padding or a missing character in every place.
TEST(PlatePicture, AcceptsAndDecodesAsTheBase64Decoder) {
  // A fixed seed gives the same pixels on each run, so a failing text can be reproduced.
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<unsigned char>(seed >> 16);
  };
  // Lengths 1 to 14 go through each remainder modulo 3, and so through two, one and no padding
  // characters.
  for (size_t bytes = 1; bytes <= 14; ++bytes) {
    std::vector<unsigned char> pixels(bytes);
    for (unsigned char& p : pixels) p = next();
    char* encoded = DuBase64Encode(pixels.data(), pixels.size());
    ASSERT_NE(encoded, nullptr);
    const std::string text = encoded;
    std::free(encoded);
    // Besides the whole text: too much padding, one character short, and the last group missing,
    // which for up to three bytes leaves an empty text.
    std::vector<std::string> texts = {text, text + "=", text + "====", text.substr(0, text.size() - 1),
                                      text.substr(0, text.size() - 4)};
    for (size_t at = 0; at < text.size(); ++at)
      for (char c : {'*', '=', '-', '\x80'}) {
        // The byte 0x80 is negative where char is signed, so it also exercises the cast to
        // unsigned char in front of the table lookup.
        std::string t = text;
        t[at] = c;
        texts.push_back(t);
      }
    for (const std::string& t : texts)
      for (int32_t colour = 0; colour < 2; ++colour) {
        const int32_t columns = static_cast<int32_t>(colour ? bytes / 3 : bytes);
        // A colour picture needs three equal planes: 6 bytes make 2 columns, while 7 bytes can
        // only be tested as grey.
        if (columns < 1 || (colour && bytes % 3)) continue;
        const CmPlateImage picture = {1, columns, colour, t.c_str()};
        size_t length = 0;
        // The reference decoder, called without an output buffer, gives the verdict and the
        // length; the picture must be accepted exactly when the text decodes to the expected
        // number of bytes.
        const bool takes = EncBase64Decode(t.c_str(), nullptr, &length) == 0 && length == bytes;
        ImageArray a = CsUnpackPlateImage(&picture);
        if (t == text) {
          // Without this, both decoders refusing everything would pass unnoticed.
          ASSERT_TRUE(takes) << t;  // the encoder's own text is always whole
        }
        ASSERT_EQ(ImArrayValid(a), takes) << t << " colour " << colour;
        if (!takes) continue;
        std::vector<unsigned char> want(length + 1);
        ASSERT_EQ(EncBase64Decode(t.c_str(), want.data(), &length), 0);
        want.resize(length);
        std::vector<unsigned char> got;
        // The planes are stored one after the other, so red, green and blue joined must equal the
        // decoded bytes; with a single row, plane[0] covers a whole plane.
        if (colour)
          for (uint8_t** plane : {a.red8, a.green8, a.blue8}) got.insert(got.end(), plane[0], plane[0] + columns);
        else
          got.assign(a.grey8[0], a.grey8[0] + columns);
        EXPECT_EQ(got, want) << t << " colour " << colour;
        ImFreeArray(&a);
      }
  }
}

// Runs without the fixture and relies on the registry not being initialised, which holds after the
// fixture's TearDown too.
TEST(Registry, QueriesBeforeStartUp) {
  int32_t index = 0;
  EXPECT_EQ(CsCountryIndex("D", &index), 1);
  // The output pointer is checked before the initialised flag, so a null one gives 3 even now.
  EXPECT_EQ(CsCountryIndex("D", nullptr), 3);
  const char* code = nullptr;
  EXPECT_EQ(CsCountryCode(0, &code), 1);
}

}  // namespace

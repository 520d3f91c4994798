// The plate-syntax, country and plate-style exports.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../api/frame.h"
#include "../image/image_handle.h"
#include "../modload/cs.h"
#include "syntax.h"

namespace {

// Destroys the options on every way out of a function, early returns and exceptions included.
struct OptionsHolder {
  SyntaxOptions* options = nullptr;
  ~OptionsHolder() { SyntaxDestroyOptions(options); }
};

// The -1 values mark confidence and geometry as unknown. The cast to unsigned keeps codes above
// 127 from turning negative.
SyntaxInputRecord Record(char symbol, int32_t position) {
  SyntaxInputRecord r{};
  r.symbol = static_cast<uint8_t>(symbol);
  r.position_index = position;
  r.confidence = -1;
  r.extra[0] = r.extra[1] = -1;
  return r;
}

// The input borrows the vector's storage for the call and has no context words. An empty vector is
// answered with kSyntaxNoRecords.
int Check(const SyntaxOptions* options, std::vector<SyntaxInputRecord>& records, SyntaxResult* result) {
  SyntaxInput input{};
  input.box_count = static_cast<int32_t>(records.size());
  input.boxes = records.data();
  return SyntaxCheck(options, &input, result);
}

// Tests plain ASCII ranges, so the locale has no influence and bytes above 127 are not accepted.
bool IsAlnum(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); }

}  // namespace

// Sets result to 1 when the text fits at least one selected model exactly, otherwise to 0. A check
// that fails, for example on more than 50 characters, also gives 0 with the OK code, so the return
// code does not tell the two apart.
extern "C" KORVANE_API KorvaneReturnCode KorvaneCheckPlateRegistrationNumber(const char* text, const char* styles,
                                                                             int32_t* result) {
  static const char* const kName = "KorvaneCheckPlateRegistrationNumber";
  KORVANE_ENTER(0, kName, 4);
  if (!text || !result) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  *result = 0;
  try {
    std::vector<SyntaxInputRecord> records;
    // Separators are dropped before numbering: "AB-C 12" gives five records at positions 0 to 4.
    for (const char* p = text; *p; ++p)
      if (IsAlnum(*p)) records.push_back(Record(*p, static_cast<int32_t>(records.size())));
    // A text without letters or digits is simply no match, not an error.
    if (records.empty()) return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
    OptionsHolder holder;
    if (SyntaxCreateOptions(&holder.options) != kSyntaxOk) return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 4);
    // A style text the syntax module refuses leaves the usable countries selected.
    SyntaxSetStyles(holder.options, styles);
    SyntaxSetOptionFlags(holder.options, kSyntaxExact);
    SyntaxResult found{};
    if (Check(holder.options, records, &found) == kSyntaxOk && found.count > 0) *result = 1;
    // The entries belong to the caller of the check and have to be released here.
    SyntaxClearResult(&found);
  } catch (const std::bad_alloc&) {
    return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 4);
  }
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

// Takes alternative characters per position, with positions separated by tabs, and returns the
// fitting texts, each followed by its country code. "8B" tab "1" means 8 or B at the first
// position and 1 at the second.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetSyntaxOptions(const char* candidates, const char* styles,
                                                                 char* buffer, int32_t* length) {
  static const char* const kName = "KorvaneGetSyntaxOptions";
  // No entry line here, but the common exit as for every other export.
  if (!KorvaneIsInitialized()) return KorvaneLeave(0, KORVANE_RETURN_LIB_NOT_INITIALIZED, kName, 4);
  if (!candidates || !length) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  SyntaxResult found{};
  KorvaneReturnCode rc = KORVANE_RETURN_OK;
  try {
    std::vector<SyntaxInputRecord> records;
    int32_t position = 0;
    for (const char* p = candidates; *p;) {
      const char* end = std::strchr(p, '\t');
      if (!end) end = p + std::strlen(p);
      // An empty piece uses up no position, so two tabs in a row count as one.
      if (end > p) {
        for (const char* q = p; q < end; ++q) records.push_back(Record(*q, position));
        ++position;
      }
      // Steps over a tab but stays on the closing zero, which ends the loop.
      p = *end ? end + 1 : end;
    }
    OptionsHolder holder;
    if (SyntaxCreateOptions(&holder.options) != kSyntaxOk) return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 4);
    // Here a refused style text is an error, unlike in the registration number check.
    if (SyntaxSetStyles(holder.options, styles) != kSyntaxOk)
      return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_COUNTRY_LIST, kName, 4);
    SyntaxSetMaxDeletions(holder.options, 0);
    SyntaxSetOptionFlags(holder.options, kSyntaxApproximate);
    // Equal texts are merged only within a country, so one text may come back several times with
    // different codes.
    SyntaxSetResultMode(holder.options, 3);
    // Candidates without any characters end here too, because the check refuses an input without
    // records.
    if (Check(holder.options, records, &found) != kSyntaxOk) {
      SyntaxClearResult(&found);
      return KorvaneLeave(0, KORVANE_RETURN_INTERNAL_ERROR, kName, 4);
    }
    std::string text;
    for (int32_t i = 0; i < found.count; ++i) {
      const char* code = "";
      CsCountryCode(found.entries[i].country, &code);
      // Texts and codes share one separator, so the caller reads the output in pairs.
      if (i) text += '\t';
      text += std::string(found.entries[i].text) + '\t' + (code ? code : "");
    }
    // Counts the closing zero: the text AB12 with code D needs 4 + 1 + 1 + 1 = 7 bytes. Without
    // any option the size is 0.
    const int32_t needed = found.count ? static_cast<int32_t>(text.size() + 1) : 0;
    // A null buffer asks for the size only. With a buffer, length is the caller's capacity and is
    // changed only when it is too small.
    if (!buffer) {
      *length = needed;
    } else if (found.count == 0) {
      if (*length >= 1) buffer[0] = '\0';
    } else if (*length < needed) {
      *length = needed;
      rc = KORVANE_RETURN_BUFFER_SIZE_TOO_SMALL;
    } else {
      std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
  } catch (const std::bad_alloc&) {
    rc = KORVANE_RETURN_OUT_OF_MEMORY;
  }
  // The result started out zeroed, so this also holds when memory ran out before the check was
  // made.
  SyntaxClearResult(&found);
  return KorvaneLeave(0, rc, kName, 4);
}

// The description is the pointer from the module's record, not a copy, so the caller must not free
// it.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetModuleDescription(const char* country, const char** description) {
  static const char* const kName = "KorvaneGetModuleDescription";
  KORVANE_ENTER(0, kName, 4);
  if (!country || !*country) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_COUNTRY, kName, 4);
  if (!description) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  const CmCountryInfo* info = nullptr;
  if (CsGetCountryInfo(country, &info) != 0 || !info) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_COUNTRY, kName, 4);
  *description = info->name;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

extern "C" KORVANE_API KorvaneReturnCode KorvaneGetNofSupportedPlateStyles(const char* country, int32_t* count) {
  static const char* const kName = "KorvaneGetNofSupportedPlateStyles";
  KORVANE_ENTER(0, kName, 4);
  if (!country || !*country) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_COUNTRY, kName, 4);
  if (!count) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  // The lookup fills all of these, but only the count is passed on.
  const ImageArray *p1, *p2, *p3;
  const char* const* descriptions;
  const char* const* syntaxes;
  if (CsGetPlateStyles(country, &p1, &p2, &p3, &descriptions, &syntaxes, count) != 0)
    return KorvaneLeave(0, KORVANE_RETURN_COUNTRY_NOT_IN_LIBRARY, kName, 4);
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

// Each picture becomes a new handle that the caller owns, while both texts still point at the
// module's own strings. The outputs are written only after all pictures are made, so a failing
// call leaves them unchanged.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetSupportedPlateStyle(const char* country, int32_t index,
                                                                       KorvaneImage** picture1,
                                                                       KorvaneImage** picture2,
                                                                       KorvaneImage** picture3,
                                                                       const char** description,
                                                                       const char** syntax) {
  static const char* const kName = "KorvaneGetSupportedPlateStyle";
  KORVANE_ENTER(0, kName, 4);
  if (!country || !*country) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_COUNTRY, kName, 4);
  if (!picture1 || !picture2 || !picture3 || !description || !syntax)
    return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_NULL_POINTER, kName, 4);
  const ImageArray* tables[3];
  const char* const* descriptions;
  const char* const* syntaxes;
  int32_t count = 0;
  if (CsGetPlateStyles(country, &tables[0], &tables[1], &tables[2], &descriptions, &syntaxes, &count) != 0)
    return KorvaneLeave(0, KORVANE_RETURN_COUNTRY_NOT_IN_LIBRARY, kName, 4);
  // The tables are read at index below, so the range must be tested first.
  if (index < 0 || index >= count) return KorvaneLeave(0, KORVANE_RETURN_ILLEGAL_PLATE_STYLE, kName, 4);
  KorvaneImage* made[3] = {nullptr, nullptr, nullptr};
  for (int k = 0; k < 3; ++k) {
    // A style without this picture is no error; its handle stays null.
    if (!tables[k] || !ImArrayValid(tables[k][index])) continue;
    // The handle gets its own copy of the pixels, so its life is not tied to the module's table.
    ImageArray copy = ImCopyArray(tables[k][index]);
    made[k] = ImArrayValid(copy) ? ImNewImageHandle(copy, kImInvalidArray) : nullptr;
    if (!made[k]) {
      // One failed picture fails the whole call, so the handles made so far are given back first.
      for (KorvaneImage* image : made) ImFreeImageHandle(image);
      return KorvaneLeave(0, KORVANE_RETURN_OUT_OF_MEMORY, kName, 4);
    }
  }
  *picture1 = made[0];
  *picture2 = made[1];
  *picture3 = made[2];
  *description = descriptions ? descriptions[index] : nullptr;
  *syntax = syntaxes ? syntaxes[index] : nullptr;
  return KorvaneLeave(0, KORVANE_RETURN_OK, kName, 4);
}

// A null country is allowed and returns the character's own code. This export needs no initialized
// library and skips the common entry and exit.
extern "C" KORVANE_API KorvaneReturnCode KorvaneGetLocalizedChar(const char* country, char character,
                                                                 uint16_t* localized) {
  if (!localized) return KORVANE_RETURN_ILLEGAL_NULL_POINTER;
  // The unsigned cast comes first, so byte 0xE4 becomes 228; where char is signed, widening it
  // directly would give 65508.
  const uint8_t code = static_cast<uint8_t>(character);
  uint16_t value = code;
  // Only a loaded module with the entry may replace the code; every failure keeps it.
  if (country && CsGetLocalizedChar(country, code, &value) != 0) value = code;
  *localized = value;
  return KORVANE_RETURN_OK;
}

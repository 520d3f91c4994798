/*
 * Checks two helpers of the export frame: the translation of database codes into return codes, and
 * the test that accepts a handle whose first field points to itself.
 */
#include <gtest/gtest.h>

#include "frame.h"

namespace {

TEST(Frame, DbCodesMapToReturnCodes) {
  const KorvaneReturnCode expected[] = {
      KORVANE_RETURN_OK,          KORVANE_RETURN_ILLEGAL_VERSION,     KORVANE_RETURN_LIB_NOT_INITIALIZED,
      KORVANE_RETURN_OUT_OF_MEMORY, KORVANE_RETURN_ILLEGAL_FILENAME,  KORVANE_RETURN_CANNOT_OPEN_FILE,
      KORVANE_RETURN_ILLEGAL_FILE_FORMAT, KORVANE_RETURN_ILLEGAL_DB,  KORVANE_RETURN_ILLEGAL_NULL_POINTER,
      KORVANE_RETURN_ILLEGAL_DB_ENTRY, KORVANE_RETURN_ILLEGAL_SERIALIZATION};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(KorvaneDbReturnCode(i), expected[i]) << i;
  // Codes just outside 0 to 10, on either side, become the internal error.
  EXPECT_EQ(KorvaneDbReturnCode(11), KORVANE_RETURN_INTERNAL_ERROR);
  EXPECT_EQ(KorvaneDbReturnCode(-1), KORVANE_RETURN_INTERNAL_ERROR);
}

struct Handle {
  Handle* self;
};

TEST(Frame, HandleHoldsItsOwnAddress) {
  Handle h{&h};
  Handle other{&h};  // a copy of another handle's first field
  EXPECT_TRUE(KorvaneHandleValid(&h));
  EXPECT_FALSE(KorvaneHandleValid(&other));
  // The type is spelled out because nullptr gives the template nothing to deduce it from.
  EXPECT_FALSE(KorvaneHandleValid<Handle>(nullptr));
  h.self = nullptr;  // destroyed
  EXPECT_FALSE(KorvaneHandleValid(&h));
}

}  // namespace

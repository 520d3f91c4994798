// Display images over hand-built results: the area of interest, the transformed image,
// cut-outs, rectified plates, the area-and-plate overviews and the character image, with
// hostile sizes and quadrangles.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "image/im_draw.h"
#include "image/im_components.h"
#include "image/im_transform.h"
#include "readimage/sg_graph.h"
#include "readimage/sg_paths.h"
#include "sg_fixture.h"
#include "xres_fixture.h"

using xres_test::At;
using xres_test::BuiltData;
using xres_test::GreyImage;
using xres_test::Pixel;
using xres_test::Quad;

namespace {

// Released by the destructor, so a test that returns early on a failed ASSERT still frees its
// settings.
struct Settings {
  KorvaneSettings s = nullptr;
  Settings() { EXPECT_EQ(KorvaneCreateSettings("xres", &s), KORVANE_RETURN_OK); }
  ~Settings() { KorvaneDestroySettings(s); }
};

// An image handle that is destroyed with the test.
struct Made {
  // Stays null until a create call fills it in. Height() and Width() dereference it, so they may
  // be called only after that call has succeeded.
  KorvaneImage* image = nullptr;
  ~Made() { KorvaneDestroyImage(image); }
  int32_t Height() const { return image->array8.height; }
  int32_t Width() const { return image->array8.width; }
};

// The remainder by 251 fits a byte without wrapping. One row changes the value by 7 and one column
// by 3, modulo 251, so a picture shifted by a single pixel shows up as a mismatch.
uint8_t Gradient(int32_t r, int32_t c) { return static_cast<uint8_t>((r * 7 + c * 3) % 251); }

// ---- Area of interest ----

TEST(AreaOfInterestImage, WithoutAreaOrImageIsWhiteGrey) {
  Settings s;
  Made m;
  // Red is passed as the colour, yet the result is a grey image of pure white: with no area set
  // there is no outside to paint, so the colour does not make it a colour image.
  ASSERT_EQ(KorvaneCreateAreaOfInterestImage(s.s, nullptr, 30, 50, 0x0000FF, 0, &m.image), KORVANE_RETURN_OK);
  ASSERT_EQ(m.image->array8.kind, 1);
  EXPECT_EQ(m.Height(), 30);
  EXPECT_EQ(m.Width(), 50);
  for (int32_t r = 0; r < 30; ++r)
    for (int32_t c = 0; c < 50; ++c) ASSERT_EQ(m.image->array8.grey8[r][c], 255);
}

// The rectangle is given in source pixels, so scaling it needs a source size. Here neither an
// image nor the settings provide one, and the 30 x 50 passed in is only the output size.
TEST(AreaOfInterestImage, RectangleWithoutAnySizeIsMissingInformation) {
  Settings s;
  ASSERT_EQ(KorvaneSetAreaOfInterest(s.s, 10, 10, 20, 20), KORVANE_RETURN_OK);
  // A made-up non-null pointer, used only as a marker: finding nullptr afterwards proves that the
  // failing call wrote to out. It must not be dereferenced or destroyed.
  KorvaneImage* out = reinterpret_cast<KorvaneImage*>(8);
  EXPECT_EQ(KorvaneCreateAreaOfInterestImage(s.s, nullptr, 30, 50, 0, 0, &out), KORVANE_RETURN_MISSING_INFORMATION);
  EXPECT_EQ(out, nullptr);
}

// The 2 x 2 mask stretches over 20 x 40, so each cell covers 10 rows by 20 columns. Pixel (3, 30)
// falls in cell (0, 1), whose mask value 0 means outside.
TEST(AreaOfInterestImage, MaskWithoutImagePaintsOutsideOverWhite) {
  Settings s;
  const uint8_t mask[4] = {1, 0, 0, 1};  // 2 x 2: top-left and bottom-right inside
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s.s, mask, 2, 2, 0), KORVANE_RETURN_OK);
  Made m;
  ASSERT_EQ(KorvaneCreateAreaOfInterestImage(s.s, nullptr, 20, 40, 0x00000000, 50, &m.image), KORVANE_RETURN_OK);
  EXPECT_EQ(At(m.image, 3, 3), (Pixel{255, 255, 255}));
  // Black at transparency 50 over white keeps half of the white: 255 * 50 / 100 = 127.
  EXPECT_EQ(At(m.image, 3, 30), (Pixel{127, 127, 127}));
  EXPECT_EQ(At(m.image, 15, 5), (Pixel{127, 127, 127}));
  EXPECT_EQ(At(m.image, 15, 35), (Pixel{255, 255, 255}));
  // Inverted: the other two quarters.
  ASSERT_EQ(KorvaneSetComplexAreaOfInterest(s.s, mask, 2, 2, 1), KORVANE_RETURN_OK);
  Made n;
  ASSERT_EQ(KorvaneCreateAreaOfInterestImage(s.s, nullptr, 20, 40, 0x00000000, 0, &n.image), KORVANE_RETURN_OK);
  // The same pixel was inside before the inversion. At transparency 0 the colour covers the white
  // completely, hence 0 rather than 127.
  EXPECT_EQ(At(n.image, 3, 3), (Pixel{0, 0, 0}));
  EXPECT_EQ(At(n.image, 3, 30), (Pixel{255, 255, 255}));
}

// A colour whose three channels are equal can be painted on a grey image, so the kind stays 1.
// Other colours need separate planes and give kind 2.
TEST(AreaOfInterestImage, GreyColourKeepsGreyAndRedMakesColour) {
  Settings s;
  ASSERT_EQ(KorvaneSetAreaOfInterest(s.s, 0, 0, 49, 49), KORVANE_RETURN_OK);
  KorvaneImage* image = GreyImage(100, 100, Gradient);
  struct Case {
    uint32_t colour;
    int kind;
    Pixel outside;
  };
  // The colour's low byte is red and its third byte blue: 0x000000FF paints (255, 0, 0) and
  // 0x00FF0000 paints (0, 0, 255).
  const Case cases[] = {{0x00808080, 1, {128, 128, 128}}, {0x000000FF, 2, {255, 0, 0}}, {0x00FF0000, 2, {0, 0, 255}}};
  for (const Case& c : cases) {
    Made m;
    ASSERT_EQ(KorvaneCreateAreaOfInterestImage(s.s, image, 100, 100, c.colour, 0, &m.image), KORVANE_RETURN_OK);
    EXPECT_EQ(m.image->array8.kind, c.kind);
    EXPECT_EQ(At(m.image, 80, 80), c.outside);
    // Row 10, column 20 lies inside the rectangle 0..49, so the source value passes through
    // unpainted: 70 + 60 = 130.
    const int v = Gradient(10, 20);
    EXPECT_EQ(At(m.image, 10, 20), (Pixel{v, v, v}));
  }
  KorvaneDestroyImage(image);
}

// A source with a single row or column has size - 1 equal to 0, which a scale built on last
// indexes would divide by. The rectangle 0, 0, 0, 0 holds exactly one pixel.
TEST(AreaOfInterestImage, OnePixelSourceScalesWithoutDividingByZero) {
  Settings s;
  ASSERT_EQ(KorvaneSetAreaOfInterest(s.s, 0, 0, 0, 0), KORVANE_RETURN_OK);
  for (int32_t h : {1, 5}) {
    KorvaneImage* image = GreyImage(h, 1, [](int32_t, int32_t) { return 90; });
    Made m;
    ASSERT_EQ(KorvaneCreateAreaOfInterestImage(s.s, image, 10, 12, 0x000000FF, 0, &m.image), KORVANE_RETURN_OK);
    // One column: the rectangle holds it, so every row it covers shows the source.
    EXPECT_EQ(At(m.image, 0, 11), (Pixel{90, 90, 90}));
    if (h == 1) {
      EXPECT_EQ(At(m.image, 9, 11), (Pixel{90, 90, 90}));
    } else {
      // With five source rows the rectangle holds only row 0. Output row 9 shows the last source
      // row, which lies outside and is painted red.
      EXPECT_EQ(At(m.image, 9, 11), (Pixel{255, 0, 0}));
    }
    KorvaneDestroyImage(image);
  }
  // The settings' image size alone, one pixel high.
  ASSERT_EQ(KorvaneSetImageSize(s.s, 1, 1), KORVANE_RETURN_OK);
  // No image is passed, so the size from the settings serves as the source size, and the call that
  // would otherwise report missing information succeeds. The only pixel is inside the area, so the
  // picture is white.
  Made m;
  EXPECT_EQ(KorvaneCreateAreaOfInterestImage(s.s, nullptr, 4, 4, 0, 0, &m.image), KORVANE_RETURN_OK);
  EXPECT_EQ(At(m.image, 3, 3), (Pixel{255, 255, 255}));
}

TEST(DerivedImages, SizesOutsideTheRangeAreRefused) {
  Settings s;
  KorvaneImage* image = GreyImage(10, 10, Gradient);
  // 0 and 32768 sit at the edges of the range; the extreme values would overflow a size
  // computation that ran before the check.
  const int32_t bad[] = {0, -1, 32768, INT_MIN, INT_MAX};
  for (int32_t b : bad) {
    KorvaneImage* out = reinterpret_cast<KorvaneImage*>(8);
    EXPECT_EQ(KorvaneCreateAreaOfInterestImage(s.s, image, b, 10, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE) << b;
    EXPECT_EQ(out, nullptr);
    // Repeats the check for the width, this time without an image, so the refusal does not depend
    // on having one.
    EXPECT_EQ(KorvaneCreateAreaOfInterestImage(s.s, nullptr, 10, b, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
    EXPECT_EQ(KorvaneCreateTransformedImage(s.s, image, b, 10, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
    EXPECT_EQ(KorvaneCreateTransformedImage(s.s, image, 10, b, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
  }
  // From here the data fixture owns the image and destroys it at the end of the test, which is why
  // there is no destroy call below.
  BuiltData data("NL", {image});
  // 0 is left out of this list because the overview functions accept it as the image's own size.
  for (int32_t b : {-1, 32768, INT_MIN}) {
    KorvaneImage* out = nullptr;
    EXPECT_EQ(KorvaneCreateAreasAndPlatesImage(data.d, b, 10, 0, 0, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
    EXPECT_EQ(KorvaneCreateAreasAndPlatesImage2(data.d, 0, 0, 10, b, 0, 0, 0, 0, &out),
              KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
    EXPECT_EQ(KorvaneCreateCharacterImage(data.d, b, 40, 0, 0, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
  }
  KorvaneImage* out = nullptr;
  // Each kind of missing handle has its own code, even though the sizes passed along with it are
  // valid.
  EXPECT_EQ(KorvaneCreateAreaOfInterestImage(nullptr, image, 10, 10, 0, 0, &out), KORVANE_RETURN_ILLEGAL_SETTINGS);
  EXPECT_EQ(KorvaneCreateTransformedImage(s.s, nullptr, 10, 10, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(KorvaneCreateAreasAndPlatesImage(nullptr, 10, 10, 0, 0, 0, 0, &out), KORVANE_RETURN_ILLEGAL_DATA);
}

TEST(DerivedImages, DestroyedOrMissingImagesAreRefused) {
  Settings s;
  KorvaneImage* gone = GreyImage(10, 10, Gradient);
  // The handle is destroyed before it is used: both create calls must answer with the image code
  // and give no picture.
  KorvaneDestroyImage(gone);
  KorvaneImage* out = reinterpret_cast<KorvaneImage*>(8);
  EXPECT_EQ(KorvaneCreateAreaOfInterestImage(s.s, gone, 10, 10, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(KorvaneCreateTransformedImage(s.s, gone, 10, 10, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  // A data handle without images has nothing to draw on, and size 0 has no image size to fall back
  // to. The result is the image code, not the size code.
  BuiltData none("NL");
  EXPECT_EQ(KorvaneCreateAreasAndPlatesImage(none.d, 0, 0, 0, 0, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(KorvaneCreateAreasAndPlatesImage2(none.d, -1, -1, 0, 0, 0, 0, 0, 0, &out), KORVANE_RETURN_ILLEGAL_IMAGE);
  EXPECT_EQ(out, nullptr);
}

// ---- Transformed image ----

TEST(TransformedImage, OrientationAndInversionAreApplied) {
  Settings s;
  KorvaneImage* image = GreyImage(20, 30, Gradient);
  Made plain;
  ASSERT_EQ(KorvaneCreateTransformedImage(s.s, image, 20, 30, &plain.image), KORVANE_RETURN_OK);
  EXPECT_EQ(At(plain.image, 4, 7), (Pixel{Gradient(4, 7), Gradient(4, 7), Gradient(4, 7)}));
  ASSERT_EQ(KorvaneSetImageOrientation(s.s, KORVANE_ORIENTATION_180), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetImageColorInversion(s.s, 1), KORVANE_RETURN_OK);
  Made turned;
  ASSERT_EQ(KorvaneCreateTransformedImage(s.s, image, 20, 30, &turned.image), KORVANE_RETURN_OK);
  // Turning 20 x 30 by 180 degrees brings source pixel (15, 22) to (4, 7). Its value is (105 + 66)
  // % 251 = 171, which inversion turns into 84.
  const int v = 255 - Gradient(19 - 4, 29 - 7);
  EXPECT_EQ(At(turned.image, 4, 7), (Pixel{v, v, v}));
  // Now the settings claim 21 rows for an image that has 20. The call is refused for that
  // mismatch, although the requested output size is the one that worked before.
  ASSERT_EQ(KorvaneSetImageSize(s.s, 21, 30), KORVANE_RETURN_OK);
  KorvaneImage* out = nullptr;
  EXPECT_EQ(KorvaneCreateTransformedImage(s.s, image, 20, 30, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE);
  KorvaneDestroyImage(image);
}

TEST(TransformedImage, TheReferenceFrameViewIsShownInverted) {
  Settings s;
  KorvaneImage* image = GreyImage(100, 200, Gradient);
  // Equal to the real size of the image, since a differing size in the settings is refused.
  ASSERT_EQ(KorvaneSetImageSize(s.s, 100, 200), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetReferenceFrame(s.s, 10, 10, 12, 60, 40, 62, 38, 8, 20, 30), KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneSetImageColorInversion(s.s, 1), KORVANE_RETURN_OK);
  Made m;
  ASSERT_EQ(KorvaneCreateTransformedImage(s.s, image, 16, 24, &m.image), KORVANE_RETURN_OK);
  // The expected view is sampled straight at the output size of 16 x 24, not at the frame's own 20
  // x 30 and then rescaled. Both calls need the same four corners, in the same order.
  ImageArray view = ImReferenceFrameArray(image->array8, 10, 10, 12, 60, 40, 62, 38, 8, 16, 24);
  ASSERT_TRUE(ImArrayValid(view));
  ASSERT_EQ(m.Height(), 16);
  ASSERT_EQ(m.Width(), 24);
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 24; ++c) {
      const int v = 255 - view.grey8[r][c];
      ASSERT_EQ(At(m.image, r, c), (Pixel{v, v, v})) << r << "," << c;
    }
  // A bare array without a handle, so Made does not cover it and it is freed by hand.
  ImFreeArray(&view);
  KorvaneDestroyImage(image);
}

// ---- Cut-outs and rectified plates ----

// One image of a constant 77 with one plate (area 0) and one further area.
struct PlateScene {
  // The rows above 50 are a constant 77, so a pixel taken from the default plate does not depend
  // on how it was resampled. Lower rows carry the gradient, where the position of a cut can be
  // checked.
  BuiltData b;
  PlateScene(ImQuadrangle plate = Quad(20, 30, 41, 129), int32_t rows = 1)
      : b("NL", {GreyImage(100, 200, [](int32_t r, int32_t c) { return r < 50 ? 77 : Gradient(r, c); })}) {
    b.AddPass(0, 2, plate);
    b.Candidate(0, 0).rows = rows;
    // AddPass gave both candidates the plate's region. The second is moved before AddArea, which
    // copies the quadrangle into the area.
    b.Candidate(0, 1).quad = Quad(60, 10, 79, 59);
    b.Candidate(0, 1).box = xres_test::BoxOf(b.Candidate(0, 1).quad);
    b.AddArea(0, 0);
    // Two readings make alternatives 0 and 1 legal and 2 the first illegal index.
    b.AddReading(0, "AB123");
    b.AddReading(0, "AB128");
    // A confidence of 300 makes this the weak area, which the selection test expects in a lighter
    // tint.
    b.AddArea(0, 1, 300);
    b.SetPlates(1);
  }
};

TEST(RectifiedPlateImage, SizesFollowTheAspect) {
  PlateScene one;
  PlateScene two(Quad(20, 30, 41, 129), 2);
  struct Case {
    PlateScene* scene;
    bool alternative;
    int32_t size, height, width;
  };
  // A one-row plate is 11% of the size high and 52% wide, a two-row one 21% and 33%, both rounded:
  // size 5 gives 0.55 -> 1 and 2.6 -> 3. The form without an alternative keeps the one-row shape
  // even for the two-row scene.
  const Case cases[] = {{&one, false, 100, 11, 52},  {&one, false, 1000, 110, 520}, {&one, true, 100, 11, 52},
                        {&two, true, 100, 21, 33},   {&two, true, 1000, 210, 330},  {&two, false, 100, 11, 52},
                        {&one, false, 5, 1, 3}};
  for (const Case& c : cases) {
    Made m;
    const KorvaneReturnCode rc =
        c.alternative ? KorvaneCreateRectifiedAlternativePlateImage(c.scene->b.d, 0, 0, c.size, &m.image)
                      : KorvaneCreateRectifiedPlateImage(c.scene->b.d, 0, c.size, &m.image);
    ASSERT_EQ(rc, KORVANE_RETURN_OK) << c.size;
    EXPECT_EQ(m.Height(), c.height) << c.size;
    EXPECT_EQ(m.Width(), c.width) << c.size;
    // The plate lies in the constant part of the picture.
    if (c.height >= 3) {
      EXPECT_EQ(At(m.image, m.Height() / 2, m.Width() / 2), (Pixel{77, 77, 77}));
    }
  }
  KorvaneImage* out = nullptr;
  EXPECT_EQ(KorvaneCreateRectifiedAlternativePlateImage(one.b.d, 0, 2, 100, &out),
            KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX);
  EXPECT_EQ(KorvaneCreateRectifiedAlternativePlateImage(one.b.d, 0, -1, 100, &out),
            KORVANE_RETURN_ILLEGAL_ALTERNATIVE_INDEX);
  // The scene has two areas but only one plate, so index 1 is a valid area and yet an illegal
  // plate.
  EXPECT_EQ(KorvaneCreateRectifiedPlateImage(one.b.d, 1, 100, &out), KORVANE_RETURN_ILLEGAL_PLATE_INDEX);
}

TEST(RectifiedPlateImage, HostileSizesGiveTheSizeCode) {
  PlateScene p;
  // Size 2 gives 0.22 rows, which rounds to 0. Size 63015 gives 32767.8 columns, which rounds to
  // 32768, just past the range, while 63014 would still round to 32767.
  for (int32_t size : {0, -1, -1000, 2, 63015, 100000, INT_MAX, INT_MIN}) {
    KorvaneImage* out = reinterpret_cast<KorvaneImage*>(8);
    EXPECT_EQ(KorvaneCreateRectifiedPlateImage(p.b.d, 0, size, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE) << size;
    EXPECT_EQ(out, nullptr);
    // Alternative 1 exists, so the code can only come from the size.
    EXPECT_EQ(KorvaneCreateRectifiedAlternativePlateImage(p.b.d, 0, 1, size, &out), KORVANE_RETURN_ILLEGAL_IMAGE_SIZE)
        << size;
  }
  Made m;
  ASSERT_EQ(KorvaneCreateRectifiedPlateImage(p.b.d, 0, 10000, &m.image), KORVANE_RETURN_OK);
  EXPECT_EQ(m.Width(), 5200);
  EXPECT_EQ(m.Height(), 1100);
}

TEST(RectifiedPlateImage, DegenerateQuadranglesGiveTheErrorImage) {
  const ImQuadrangle degenerate[] = {{30, 40, 30, 40, 30, 40, 30, 40},    // one point
                                     {30, 40, 30, 80, 30, 120, 30, 60},  // one row
                                     {10, 40, 20, 40, 30, 40, 40, 40}};  // one column
  // Rendered with the same call for comparison. It is dark on light, so the error image shows 255
  // minus its values.
  ImageArray text = ImRenderText("ERROR", 0, 0);
  ASSERT_TRUE(ImArrayValid(text));
  for (const ImQuadrangle& q : degenerate) {
    PlateScene p(q);
    p.b.Area(0).readings[0].quad = q;
    p.b.Area(0).readings[1].quad = q;
    // Set to show that the error image ignores it; the inversion test below checks that a real
    // plate obeys it.
    p.b.r->color_inversion = 1;
    for (int alternative = 0; alternative < 2; ++alternative) {
      Made m;
      const KorvaneReturnCode rc = alternative ? KorvaneCreateRectifiedAlternativePlateImage(p.b.d, 0, 1, 1000, &m.image)
                                               : KorvaneCreateRectifiedPlateImage(p.b.d, 0, 1000, &m.image);
      ASSERT_EQ(rc, KORVANE_RETURN_OK);
      // The error image is a colour one although the source is grey, and it keeps the size a
      // proper plate would have: 110 x 520 for size 1000.
      ASSERT_EQ(m.image->array8.kind, 2);
      ASSERT_EQ(m.Height(), 110);
      ASSERT_EQ(m.Width(), 520);
      // White text on black, not inverted by the result's colour inversion.
      for (int32_t r = 0; r < m.Height(); ++r)
        for (int32_t c = 0; c < m.Width(); ++c) {
          // The text sits unscaled in the top left corner and is cut off at the image's edge; all
          // pixels beyond it are black.
          const int v = r < text.height && c < text.width ? 255 - text.grey8[r][c] : 0;
          ASSERT_EQ(At(m.image, r, c), (Pixel{v, v, v})) << r << "," << c;
        }
    }
  }
  ImFreeArray(&text);
}

TEST(RectifiedPlateImage, ColourInversionOfTheResultInvertsThePlate) {
  PlateScene p;
  p.b.r->color_inversion = 1;
  Made m;
  ASSERT_EQ(KorvaneCreateRectifiedPlateImage(p.b.d, 0, 100, &m.image), KORVANE_RETURN_OK);
  // The centre of the 11 x 52 plate: 255 - 77 = 178.
  EXPECT_EQ(At(m.image, 5, 26), (Pixel{178, 178, 178}));
}

TEST(CutOutImages, AreaAndPlateBoxes) {
  PlateScene p;
  // Made smaller than the plate's quadrangle, so that the cut shows which of the two it follows:
  // rows 22..39 and columns 35..120 give 18 x 86, where the quadrangle would give 22 x 100.
  p.b.Area(0).readings[0].location = xres_test::BoxOf(Quad(22, 35, 39, 120));
  Made area, plate;
  ASSERT_EQ(KorvaneCreateAreaImage(p.b.d, 1, &area.image), KORVANE_RETURN_OK);
  EXPECT_EQ(area.Height(), 20);
  EXPECT_EQ(area.Width(), 50);
  // The first pixel of the cut is source pixel (60, 10), in the gradient part, so a wrong origin
  // would be noticed.
  EXPECT_EQ(At(area.image, 0, 0), (Pixel{Gradient(60, 10), Gradient(60, 10), Gradient(60, 10)}));
  ASSERT_EQ(KorvaneCreatePlateImage(p.b.d, 0, &plate.image), KORVANE_RETURN_OK);
  EXPECT_EQ(plate.Height(), 18);
  EXPECT_EQ(plate.Width(), 86);
  KorvaneImage* out = nullptr;
  EXPECT_EQ(KorvaneCreateAreaImage(p.b.d, 2, &out), KORVANE_RETURN_ILLEGAL_AREA_INDEX);
  EXPECT_EQ(KorvaneCreatePlateImage(p.b.d, 1, &out), KORVANE_RETURN_ILLEGAL_PLATE_INDEX);
  // A box reaching outside the image is cut to it.
  p.b.Area(1).box = xres_test::BoxOf(Quad(-50, -50, 10, 10));
  Made clipped;
  ASSERT_EQ(KorvaneCreateAreaImage(p.b.d, 1, &clipped.image), KORVANE_RETURN_OK);
  // Rows -50..10 leave 0..10 inside the image, which is 11 rows; the columns work out the same
  // way.
  EXPECT_EQ(clipped.Height(), 11);
  EXPECT_EQ(clipped.Width(), 11);

  // A reading with a plate box gives the plate's cut, as its location getter does.
  p.b.Area(0).readings[0].plate_location = xres_test::BoxOf(Quad(15, 30, 44, 130));
  Made framed;
  ASSERT_EQ(KorvaneCreatePlateImage(p.b.d, 0, &framed.image), KORVANE_RETURN_OK);
  EXPECT_EQ(framed.Height(), 30);
  EXPECT_EQ(framed.Width(), 101);
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  ASSERT_EQ(KorvaneGetPlateLocation(p.b.d, 0, &top, &left, &bottom, &right), KORVANE_RETURN_OK);
  EXPECT_EQ(framed.Height(), bottom - top + 1);
  EXPECT_EQ(framed.Width(), right - left + 1);

  BuiltData none("NL");
  // With no areas at all the code says so, rather than calling index 0 illegal.
  EXPECT_EQ(KorvaneCreateAreaImage(none.d, 0, &out), KORVANE_RETURN_ZERO_AREAS_IN_DATA);
  EXPECT_EQ(KorvaneCreatePlateImage(none.d, 0, &out), KORVANE_RETURN_ZERO_PLATES_IN_DATA);
}

// ---- Overviews ----

TEST(AreasAndPlatesImage, FullTransparencyReproducesTheImage) {
  PlateScene p;
  Made m;
  // Size 0, 0 stands for the input image's own 100 x 200.
  ASSERT_EQ(KorvaneCreateAreasAndPlatesImage(p.b.d, 0, 0, 0x0000FF, 100, 0x00FF00, 100, &m.image), KORVANE_RETURN_OK);
  ASSERT_EQ(m.Height(), 100);
  ASSERT_EQ(m.Width(), 200);
  // Red and green force colour planes even though transparency 100 leaves no trace of them.
  ASSERT_EQ(m.image->array8.kind, 2);
  for (int32_t r = 0; r < 100; ++r)
    for (int32_t c = 0; c < 200; ++c) {
      const int v = r < 50 ? 77 : Gradient(r, c);
      ASSERT_EQ(At(m.image, r, c), (Pixel{v, v, v})) << r << "," << c;
    }
}

TEST(AreasAndPlatesImage, AreasAndPlatesArePaintedScaled) {
  PlateScene p;
  Made m;
  // Half size: the plate 20..41 x 30..129 becomes 10..20 x 15..64.
  ASSERT_EQ(KorvaneCreateAreasAndPlatesImage(p.b.d, 50, 100, 0x0000FF, 0, 0x00FF00, 0, &m.image), KORVANE_RETURN_OK);
  EXPECT_EQ(At(m.image, 15, 40), (Pixel{0, 255, 0}));
  // The further area, 60..79 x 10..59, becomes about 30..39 x 5..29 at half size, and (35, 15) is
  // inside it.
  EXPECT_EQ(At(m.image, 35, 15), (Pixel{255, 0, 0}));
  EXPECT_EQ(At(m.image, 5, 90), (Pixel{77, 77, 77}));
  // Grey colours over a grey image keep it grey.
  Made g;
  ASSERT_EQ(KorvaneCreateAreasAndPlatesImage(p.b.d, 0, 0, 0x404040, 0, 0x101010, 50, &g.image), KORVANE_RETURN_OK);
  EXPECT_EQ(g.image->array8.kind, 1);
  // The plate's grey 16 is mixed with the picture's 77, giving 46. Had the area colour 64 been
  // painted underneath first, the result would be 40, so a plate is painted in its own colour
  // only.
  EXPECT_EQ(At(g.image, 30, 60), (Pixel{(77 + 16) / 2, (77 + 16) / 2, (77 + 16) / 2}));
}

TEST(AreasAndPlatesImage, AreasOfOtherImagesStayOffThePicture) {
  KorvaneImage* first = GreyImage(100, 100, [](int32_t, int32_t) { return 50; });
  KorvaneImage* second = GreyImage(100, 100, [](int32_t, int32_t) { return 60; });
  BuiltData b("NL", {first, second});
  b.AddPass(0, 1, Quad(10, 10, 29, 49));
  b.AddPass(1, 1, Quad(60, 60, 89, 89));
  // Area 0 comes from pass 1 and so lies on the second image. It is also the plate, which checks
  // that plates are filtered by image as well as areas.
  b.AddArea(1, 0);
  b.AddReading(0, "ZZ999");
  b.AddArea(0, 0, 800);
  b.SetPlates(1);
  for (int form = 0; form < 2; ++form) {
    Made m;
    // With -1, -1 nothing is selected, and the second form must show the same pixels as the first.
    ASSERT_EQ(form ? KorvaneCreateAreasAndPlatesImage2(b.d, -1, -1, 0, 0, 0x0000FF, 0, 0x00FF00, 0, &m.image)
                   : KorvaneCreateAreasAndPlatesImage(b.d, 0, 0, 0x0000FF, 0, 0x00FF00, 0, &m.image),
              KORVANE_RETURN_OK);
    EXPECT_EQ(At(m.image, 20, 20), (Pixel{255, 0, 0})) << form;
    // Inside the second image's plate, yet it keeps the first image's value of 50.
    EXPECT_EQ(At(m.image, 75, 75), (Pixel{50, 50, 50})) << form;
  }
}

TEST(AreasAndPlatesImage2, SelectionStyles) {
  PlateScene p;
  // A second pass over the same image. Its area gets index 2 and confidence 700, and takes the
  // given transparency of 10 without lightening.
  p.b.AddPass(0, 1, Quad(85, 150, 95, 190));
  p.b.AddArea(1, 0, 700);
  const uint32_t area = 0x0000FF, plate = 0x00FF00;
  struct Case {
    int32_t selected_area, selected_alternative;
    Pixel plate_pixel, weak_area, strong_area;
  };
  const int weak_base = Gradient(70, 30);
  // The lighter tint: 10 + (300 - 30) / 4 = 77.
  auto tint = [](int v, int colour) { return (77 * v + 23 * colour) / 100; };
  const Pixel weak{tint(weak_base, 255), tint(weak_base, 0), tint(weak_base, 0)};
  const int strong_base = Gradient(90, 170);
  // The base is 1140 % 251 = 136, so red is (1360 + 22950) / 100 = 243 and the others are 13.
  const Pixel strong_painted{(10 * strong_base + 90 * 255) / 100, (10 * strong_base) / 100, (10 * strong_base) / 100};
  // Plates at transparency 30: unselected at 40, selected alternative at 30.
  const Pixel plate_unselected{(40 * 77) / 100, (40 * 77 + 60 * 255) / 100, (40 * 77) / 100};
  const Pixel plate_selected{(30 * 77) / 100, (30 * 77 + 70 * 255) / 100, (30 * 77) / 100};
  // The selected area is painted in a green of 128 instead of the area colour, at the area's
  // transparency of 10: (1360 + 11520) / 100 = 128.
  const Pixel green{(10 * strong_base) / 100, (10 * strong_base + 90 * 128) / 100, (10 * strong_base) / 100};
  // The first two numbers are the selected area and alternative. Alternative 2 does not exist on
  // area 0, so the plate is drawn as unselected. Selecting area 2 changes that area alone.
  const Case cases[] = {
      {-1, -1, plate_unselected, weak, strong_painted},
      {0, 1, plate_selected, weak, strong_painted},
      {0, 2, plate_unselected, weak, strong_painted},
      {2, 0, plate_unselected, weak, green},
  };
  for (const Case& c : cases) {
    Made m;
    ASSERT_EQ(KorvaneCreateAreasAndPlatesImage2(p.b.d, c.selected_area, c.selected_alternative, 0, 0, area, 10,
                                                plate, 30, &m.image),
              KORVANE_RETURN_OK);
    ASSERT_EQ(m.image->array8.kind, 2);
    EXPECT_EQ(At(m.image, 30, 60), c.plate_pixel) << c.selected_area << "," << c.selected_alternative;
    EXPECT_EQ(At(m.image, 70, 30), c.weak_area) << c.selected_area;
    EXPECT_EQ(At(m.image, 90, 170), c.strong_area) << c.selected_area;
  }
}

TEST(DerivedImages, HostileQuadranglesGiveImagesOrCodes) {
  const ImQuadrangle hostile[] = {
      {INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {-5, -1000000, 20, 3000000, 1000000, 40, 30, -7},
      {30, 30, 10, 140, 45, 31, 20, 150},  // crossed edges
  };
  for (const ImQuadrangle& q : hostile) {
    // The fixture computes boxes from these corners too, which is why BoxOf takes its sizes in 64
    // bits.
    PlateScene p(q);
    p.b.Area(0).readings[0].quad = q;
    p.b.Area(0).readings[1].quad = q;
    p.b.Area(1).quad = q;
    Made a, b, c, d, e;
    const KorvaneReturnCode rc = KorvaneCreateRectifiedPlateImage(p.b.d, 0, 200, &a.image);
    // For such corners either a picture or the out-of-memory code is acceptable here, whereas the
    // alternative form below must succeed.
    EXPECT_TRUE(rc == KORVANE_RETURN_OK || rc == KORVANE_RETURN_OUT_OF_MEMORY) << rc;
    ASSERT_EQ(KorvaneCreateRectifiedAlternativePlateImage(p.b.d, 0, 1, 200, &b.image), KORVANE_RETURN_OK);
    // 11% of size 200, whatever the corners are.
    EXPECT_EQ(b.Height(), 22);
    ASSERT_EQ(KorvaneCreateAreasAndPlatesImage(p.b.d, 0, 0, 0xFF, 0, 0xFF00, 0, &c.image), KORVANE_RETURN_OK);
    if (&q == &hostile[0]) {
      // Corners beyond every edge: the plate covers the whole picture.
      EXPECT_EQ(At(c.image, 50, 100), (Pixel{0, 255, 0}));
      EXPECT_EQ(At(c.image, 99, 199), (Pixel{0, 255, 0}));
    }
    // Selects alternative 1 of area 1, which has no readings at all.
    ASSERT_EQ(KorvaneCreateAreasAndPlatesImage2(p.b.d, 1, 1, 50, 50, 0xFF, 0, 0xFF00, 0, &d.image), KORVANE_RETURN_OK);
    // The candidate has no graph, since AddPass leaves that pointer null; the picture must still
    // come out in the requested size.
    ASSERT_EQ(KorvaneCreateCharacterImage2(p.b.d, 0, 0, 60, 80, 0xFF, 0xFF00, 0, 4, &e.image), KORVANE_RETURN_OK);
    EXPECT_EQ(e.Width(), 80);
  }
}

// ---- Character image ----

// A candidate over a constant 200 crop with three characters: 'A' (ink in its left half),
// '-' and 'B'; a left cut at column 40.
struct CharacterScene {
  // Builds by hand what the character image reads: the crop, the line and cut positions, and a
  // graph with one path A, '-', B. The area is added last and has no readings, so the characters
  // must come from the path.
  BuiltData b;
  CharacterScene() : b("NL", {GreyImage(20, 60, [](int32_t, int32_t) { return 200; })}) {
    b.AddPass(0, 1, Quad(0, 0, 19, 59));
    RecognitionCandidate& c = b.Candidate(0, 0);
    c.crop = ImCreateArray(20, 60, 1);
    ImFillArray(c.crop, 0xC8C8C8);
    // Comes before SgCreateRun, which refers to model 0.
    sg_test::RegisterModels();
    const int32_t ids[1] = {0};
    EXPECT_EQ(SgCreateRun(60, ids, 1, &c.graph), 0);
    SgExpertRun* run = c.graph;
    run->grey = ImCreateArray(20, 60, 1);
    // Rows 4 to 15 bound the lines within the 20-row crop and also limit how far the cut at column
    // 40 is drawn.
    run->first_line_top = 4;
    run->last_line_bottom = 15;
    run->left_cut_found = 1;
    run->left_cut_column = 40;
    SgLine* line = nullptr;
    EXPECT_EQ(SgAppendLine(run, 0, 19, &line), 0);
    SgHypothesis* a = nullptr;
    EXPECT_EQ(SgAddHypothesis(line, 0, 10, 0, 19, 0, -1, &a), 0);
    ImageArray ink = sg_test::Ink(20, 10);
    // Columns 5..9 are set to the background value 255, leaving ink only in the left half, so one
    // character shows both an ink pixel and an empty pixel of its box.
    for (int32_t r = 0; r < 20; ++r) std::memset(ink.grey8[r] + 5, 255, 5);
    EXPECT_EQ(SgAddPiece(a, ink, 0, 0, 90, 50), 0);
    sg_test::Read(a, 0, 'A', 900)->piece_index = 0;
    // Starts at column 10, where 'A' ends, and 'B' starts at 19, where this one ends. Paths need
    // these shared borders to join the three.
    SgHypothesis* dash = sg_test::Hyp(line, 10, 19);
    sg_test::Read(dash, 0, '-', 900)->piece_index = 0;
    SgHypothesis* bee = sg_test::Hyp(line, 19, 29);
    sg_test::Read(bee, 0, 'B', 900)->piece_index = 0;
    // Runs once all the readings are in place, as paths are built from them.
    EXPECT_EQ(SgEnumeratePaths(run), 0);
    b.AddArea(0, 0);
  }
};

TEST(CharacterImage, PlateAboveCharactersBelow) {
  CharacterScene s;
  // Reading index 0 with no readings: the most confident path.
  Made m;
  // With gap 0 the 40 rows split into 20 for the plate and 20 for the crop, so the crop is drawn
  // at its own size and picture row 25 is crop row 5.
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, 40, 60, 0x00FFFF00, 0x0000FF00, 0x00FF0000, 0, &m.image),
            KORVANE_RETURN_OK);
  ASSERT_EQ(m.image->array8.kind, 2);
  EXPECT_EQ(At(m.image, 5, 30), (Pixel{200, 200, 200}));  // the rectified plate
  EXPECT_EQ(At(m.image, 25, 2), (Pixel{0, 0, 0}));        // ink of 'A'
  EXPECT_EQ(At(m.image, 25, 7), (Pixel{0, 255, 255}));    // the rest of its box: colour 1
  EXPECT_EQ(At(m.image, 25, 15), (Pixel{255, 0, 0}));     // the '-' is red
  // The crop's 200 moved a fifth of the way to 255 is 211. Column 50 lies past the last character,
  // which ends at 29.
  EXPECT_EQ(At(m.image, 25, 50), (Pixel{211, 211, 211}));  // lightened, no piece
  // Red at transparency 50 over 211: (211 + 255) / 2 = 233 for red and 211 / 2 = 105 for the
  // others. At 70 the same sum gives 224 and 147.
  EXPECT_EQ(At(m.image, 30, 40), (Pixel{233, 105, 105}));  // the cut at transparency 50
  EXPECT_EQ(At(m.image, 30, 41), (Pixel{224, 147, 147}));  // and beside it at 70
  // Row 21 is crop row 1, above the first line's top at 4, while row 30 is crop row 10, within the
  // lines.
  EXPECT_EQ(At(m.image, 21, 40), (Pixel{211, 211, 211}));  // above the cut's top
  // The first form shows the first area's first reading the same way.
  Made first;
  ASSERT_EQ(KorvaneCreateCharacterImage(s.b.d, 40, 60, 0x00FFFF00, 0x0000FF00, 0x00FF0000, 0, &first.image),
            KORVANE_RETURN_OK);
  ASSERT_EQ(first.Height(), 40);
  for (int32_t r = 0; r < 40; ++r)
    for (int32_t c = 0; c < 60; ++c) ASSERT_EQ(At(first.image, r, c), At(m.image, r, c)) << r << "," << c;
}

TEST(CharacterImage, NegativeSizesAreMagnitudesOnlyTogether) {
  CharacterScene s;
  Made plus, minus;
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, 40, 60, 0xFF, 0xFF00, 0xFF0000, 4, &plus.image),
            KORVANE_RETURN_OK);
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, -40, -60, 0xFF, 0xFF00, 0xFF0000, 4, &minus.image),
            KORVANE_RETURN_OK);
  ASSERT_EQ(minus.Height(), 40);
  ASSERT_EQ(minus.Width(), 60);
  for (int32_t r = 0; r < 40; ++r)
    for (int32_t c = 0; c < 60; ++c) ASSERT_EQ(At(minus.image, r, c), At(plus.image, r, c));
  struct Case {
    int32_t height, width;
  };
  // One negative size alone is refused, as is zero. INT_MIN has no positive counterpart in 32
  // bits, and -32768 has the magnitude 32768, which is out of range.
  const Case bad[] = {{40, -60}, {-40, 60}, {0, 60}, {40, 0}, {INT_MIN, INT_MIN}, {INT_MIN, -5}, {-32768, -10}};
  for (const Case& c : bad) {
    KorvaneImage* out = reinterpret_cast<KorvaneImage*>(8);
    EXPECT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, c.height, c.width, 0, 0, 0, 0, &out),
              KORVANE_RETURN_ILLEGAL_IMAGE_SIZE)
        << c.height << "," << c.width;
    EXPECT_EQ(out, nullptr);
  }
}

TEST(CharacterImage, TooLittleRoomOrNoAreaDrawsOnlyTheBackground) {
  CharacterScene s;
  struct Case {
    int32_t area, reading, height, width, gap;
  };
  // The causes in turn: a gap of 12 leaving 8 of 20 rows for both parts, a width of 9, area 1 and
  // area -1 that do not exist, reading -1, a gap far beyond the height, and a gap equal to it.
  const Case cases[] = {{0, 0, 20, 60, 12},   {0, 0, 40, 9, 0},         {1, 0, 40, 60, 0},
                        {-1, 0, 40, 60, 0},   {0, -1, 40, 60, 0},       {0, 0, 40, 60, INT_MAX},
                        {0, 0, 40, 60, 40}};
  for (const Case& c : cases) {
    Made m;
    ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, c.area, c.reading, c.height, c.width, 0xFF, 0xFF00, 0x00FF0000,
                                           c.gap, &m.image),
              KORVANE_RETURN_OK);
    for (int32_t r = 0; r < m.Height(); ++r)
      for (int32_t col = 0; col < m.Width(); ++col)
        ASSERT_EQ(At(m.image, r, col), (Pixel{0, 0, 255})) << c.area << "," << c.gap << " at " << r << "," << col;
  }
  // A negative gap is taken as none: the same image as gap 0.
  Made none, negative;
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, 40, 60, 0xFF, 0xFF00, 0, 0, &none.image), KORVANE_RETURN_OK);
  // Subtracting INT_MIN from the height would overflow, so the gap has to be raised to 0 before it
  // is used.
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, 40, 60, 0xFF, 0xFF00, 0, INT_MIN, &negative.image),
            KORVANE_RETURN_OK);
  for (int32_t r = 0; r < 40; ++r)
    for (int32_t c = 0; c < 60; ++c) ASSERT_EQ(At(negative.image, r, c), At(none.image, r, c));
  // No result at all.
  KorvaneData empty = nullptr;
  // A fresh handle, not a BuiltData, because that fixture would create a result.
  ASSERT_EQ(KorvaneCreateData(&empty), KORVANE_RETURN_OK);
  Made blank;
  ASSERT_EQ(KorvaneCreateCharacterImage(empty, 30, 30, 0, 0, 0x00FF0000, 0, &blank.image), KORVANE_RETURN_OK);
  EXPECT_EQ(At(blank.image, 15, 15), (Pixel{0, 0, 255}));
  // The picture in blank outlives the data it was made from and is destroyed later by its own
  // guard.
  KorvaneDestroyData(empty);
}

TEST(CharacterImage, FrameScalesOfMinusOneWithATransformAreTheIdentity) {
  CharacterScene s;
  Made before;
  // Taken while the candidate's frame is still null, as the picture to compare with.
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, 40, 60, 0xFF, 0xFF00, 0, 0, &before.image), KORVANE_RETURN_OK);
  // A transform that would move everything, but no scales to use it with.
  const double x[4] = {10, 50, 50, 10}, y[4] = {2, 2, 18, 18};
  // AddPass set both frame scales to -1. With those the frame must be ignored, so the characters
  // and the cut stay where they were.
  s.b.Candidate(0, 0).frame = ImCreateTransform(x, y, 60, 20, 60, 20, 0, 0, 0, 0, kImWarpBilinear, 0);
  ASSERT_NE(s.b.Candidate(0, 0).frame, nullptr);
  Made after;
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, 40, 60, 0xFF, 0xFF00, 0, 0, &after.image), KORVANE_RETURN_OK);
  for (int32_t r = 0; r < 40; ++r)
    for (int32_t c = 0; c < 60; ++c) ASSERT_EQ(At(after.image, r, c), At(before.image, r, c)) << r << "," << c;
}

TEST(CharacterImage, AFlatRegionFittingToNoRowsIsSkipped) {
  CharacterScene s;
  RecognitionCandidate& c = s.b.Candidate(0, 0);
  // A region 60 wide and 1 high fitted into width 10: 0 rows.
  c.bottom = c.top;
  Made m;
  // 1 row * 10 / 60 is less than half a row, so nothing is left to draw. The call must still
  // succeed, with the background showing in the corner.
  ASSERT_EQ(KorvaneCreateCharacterImage2(s.b.d, 0, 0, 40, 10, 0xFF, 0xFF00, 0x00FF0000, 0, &m.image),
            KORVANE_RETURN_OK);
  EXPECT_EQ(At(m.image, 0, 0), (Pixel{0, 0, 255}));
}

}  // namespace

// Planes, field views, mirroring, turning, resizing and the status errors.
#include <gtest/gtest.h>

#include <new>
#include <thread>

#include "media/ImageBufferHelpers.h"
#include "media_test_util.h"

using namespace NmMediaProcessing;
using media_test::RandomBytes;

namespace {

// Runs the call and returns its integrity error code, or -1 if nothing was thrown, so tables can
// hold success and failure in one column. The message is left untouched when there is no error,
// and other exception types pass through to the test framework.
template <class F>
std::int32_t IntegrityCode(F&& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const CmIntegrityError& e) {
        if (message) *message = e.GetMessage();
        return e.GetErrorCode();
    }
    return -1;
}

// The plane points into the vector, which is resized here first. Resizing it again afterwards
// could move the memory and leave the plane dangling.
CmPlane PlaneOver(std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h, std::int32_t ps,
                  std::int32_t rs) {
    bytes.resize(static_cast<std::size_t>(rs) * h);
    return CmPlane(w, h, ps, rs, bytes.data());
}

}  // namespace

// Both coordinates are checked, x first, so a call with two bad arguments names x. The valid
// address is 3 * 3 bytes along the row plus 2 * 12 for the rows, which is 33.
TEST(Plane, PixelAddress_OutOfRange_NamesX_BeforeY) {
    std::vector<std::uint8_t> bytes;
    CmPlane p = PlaneOver(bytes, 4, 3, 3, 12);
    std::string message;
    EXPECT_EQ(IntegrityCode([&] { p.GetPixelAddress(4, 0); }, &message), 2);
    EXPECT_EQ(message, "Argument x out of range");
    EXPECT_EQ(IntegrityCode([&] { p.GetPixelAddress(0, 3); }, &message), 2);
    EXPECT_EQ(message, "Argument y out of range");
    EXPECT_EQ(IntegrityCode([&] { p.GetPixelAddress(4, 3); }, &message), 2);
    EXPECT_EQ(message, "Argument x out of range");
    EXPECT_EQ(p.GetPixelAddress(3, 2), bytes.data() + 9 + 24);
}

// Code 2 means an empty region and code 3 one that leaves the 10 x 10 plane. Emptiness is checked
// first, so 20, 20 with width 0 gives 2. A region that ends exactly on the edge is accepted: 2 + 8
// and 3 + 7 both make 10.
TEST(Plane, Crop_Table) {
    struct Case {
        std::uint32_t x, y, w, h;
        std::int32_t code;
    } cases[] = {
        {2, 3, 8, 7, -1}, {2, 3, 9, 7, 3}, {0, 0, 0, 5, 2}, {0, 0, 5, 0, 2}, {20, 20, 0, 1, 2},
        {0, 0, 10, 10, -1}, {9, 9, 1, 1, -1}, {9, 9, 2, 1, 3},
        // x + width wraps in 32 bits to 1: still outside.
        {0xFFFFFFFFu, 0, 2, 1, 3}, {0, 0xFFFFFFF0u, 1, 0x20, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        CmPlane p = PlaneOver(bytes, 10, 10, 1, 10);
        const std::int32_t code = IntegrityCode([&] { p.Crop(c.x, c.y, c.w, c.h); });
        EXPECT_EQ(code, c.code) << c.x << "," << c.y << "," << c.w << "," << c.h;
        if (c.code < 0) {
            // Cropping copies no pixels: it moves the start address and shrinks the size, while
            // the row stride stays that of the full plane.
            EXPECT_EQ(p.m_Data, bytes.data() + c.x + 10 * c.y);
            EXPECT_EQ(p.m_Width, c.w);
            EXPECT_EQ(p.m_RowStride, 10);
        } else {
            // A refused crop must leave the plane as it was.
            EXPECT_EQ(p.m_Data, bytes.data());
            EXPECT_EQ(p.m_Width, 10u);
        }
    }
}

// In format 1 the fields alternate by row, so a field view doubles the stride. In format 3 they
// are stacked and the stride stays. A vertically flipped image stores its first row last, so the
// start depends on the height: with 5 rows the top field still begins at row 0, with 4 rows it
// begins at row 1. Stacked and flipped, the bottom field's 2 rows come first and the top field
// starts at row 2. Formats 5, 6 and 9 give the whole plane for the field asked for here.
TEST(Plane, FieldPlane_Table) {
    struct Case {
        std::uint32_t format, height, field;
        CmImageOrientation orientation;
        std::uint32_t rows, start;
        int strideFactor;
    } cases[] = {
        {1, 5, 0, {}, 3, 0, 2},
        {1, 5, 1, {}, 2, 1, 2},
        {1, 5, 0, {0, true, false}, 3, 0, 2},
        {1, 5, 1, {0, true, false}, 2, 1, 2},
        {1, 4, 0, {0, true, false}, 2, 1, 2},
        {1, 4, 1, {0, true, false}, 2, 0, 2},
        {2, 4, 0, {2, false, false}, 2, 1, 2},  // a half turn counts as flipped both ways
        {3, 5, 0, {}, 3, 0, 1},
        {3, 5, 1, {}, 2, 3, 1},
        {3, 5, 0, {0, true, false}, 3, 2, 1},
        {3, 5, 1, {0, true, false}, 2, 0, 1},
        {5, 5, 0, {}, 5, 0, 1},
        {6, 5, 1, {}, 5, 0, 1},
        {9, 5, 1, {}, 5, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        CmPlane p = PlaneOver(bytes, 3, c.height, 1, 4);
        const CmPlane f = CmImageBufferHelpers::GetFieldPlane(p, c.format, c.orientation, c.field);
        EXPECT_EQ(f.m_Height, c.rows) << c.format << " h" << c.height << " f" << c.field;
        EXPECT_EQ(f.m_Data, bytes.data() + 4 * c.start) << c.format << " h" << c.height << " f" << c.field;
        EXPECT_EQ(f.m_RowStride, 4 * c.strideFactor);
        EXPECT_EQ(f.m_Width, 3u);
    }
    std::vector<std::uint8_t> bytes;
    CmPlane p = PlaneOver(bytes, 3, 5, 1, 4);
    std::string message;
    // Asking for a field that the format does not contain is an error with code 1, so a caller
    // cannot mistake the whole picture for that field.
    EXPECT_EQ(IntegrityCode([&] { CmImageBufferHelpers::GetFieldPlane(p, 0, {}, 0); }, &message), 1);
    EXPECT_EQ(message, "The image is progressive, and has no fields");
    EXPECT_EQ(IntegrityCode([&] { CmImageBufferHelpers::GetFieldPlane(p, 5, {}, 1); }, &message), 1);
    EXPECT_EQ(message, "The image does not contain a bottom field");
    EXPECT_EQ(IntegrityCode([&] { CmImageBufferHelpers::GetFieldPlane(p, 6, {}, 0); }, &message), 1);
    EXPECT_EQ(message, "The image does not contain a top field");
}

// Axis 0 reverses the rows, axis 1 the columns and axis 2 both, as the source coordinates computed
// below show. The copying and the in-place form are checked against the same untouched source. Odd
// sizes matter in place: with 5 rows the middle one has no partner, yet axis 2 must still reverse
// it within itself.
TEST(Plane, Flip_MatchesReference_ForEveryStrideAndAxis) {
    for (std::int32_t ps : {1, 3, 4}) {
        for (std::int32_t axis : {0, 1, 2}) {
            const std::uint32_t w = 7, h = 5;
            std::vector<std::uint8_t> src = RandomBytes(std::size_t{w} * ps * h + 64, 3), dst(src.size(), 0);
            // Three padding bytes per row make the stride differ from width times pixel size, so
            // code that confuses the two fails. The 64 spare random bytes cover the 15 bytes of
            // padding, so the resize below only shrinks the buffer.
            const std::int32_t rs = static_cast<std::int32_t>(w) * ps + 3;
            src.resize(static_cast<std::size_t>(rs) * h);
            dst.assign(src.size(), 0);
            CmPlane s(w, h, ps, rs, src.data()), d(w, h, ps, rs, dst.data());
            CmImageBufferHelpers::FlipPlaneContents(s, d, axis);
            std::vector<std::uint8_t> inPlace = src;
            CmImageBufferHelpers::FlipPlaneContents(CmPlane(w, h, ps, rs, inPlace.data()), axis);
            for (std::uint32_t y = 0; y < h; ++y) {
                for (std::uint32_t x = 0; x < w; ++x) {
                    const std::uint32_t sx = axis == 0 ? x : w - 1 - x, sy = axis == 1 ? y : h - 1 - y;
                    for (int c = 0; c < ps; ++c) {
                        const std::uint8_t want = src[sy * rs + sx * ps + c];
                        ASSERT_EQ(dst[y * rs + x * ps + c], want) << ps << " " << axis;
                        ASSERT_EQ(inPlace[y * rs + x * ps + c], want) << ps << " " << axis;
                    }
                }
            }
        }
    }
}

TEST(Plane, Flip_DegenerateShapes) {
    std::vector<std::uint8_t> one{42}, out{0};
    CmImageBufferHelpers::FlipPlaneContents(CmPlane(1, 1, 1, 1, one.data()), CmPlane(1, 1, 1, 1, out.data()), 2);
    EXPECT_EQ(out[0], 42);
    std::vector<std::uint8_t> row{1, 2, 3, 4}, rowOut(4, 0);
    // With a single row, axis 2 amounts to reversing the columns.
    CmImageBufferHelpers::FlipPlaneContents(CmPlane(4, 1, 1, 4, row.data()), CmPlane(4, 1, 1, 4, rowOut.data()), 2);
    EXPECT_EQ(rowOut, (std::vector<std::uint8_t>{4, 3, 2, 1}));
    std::string message;
    EXPECT_EQ(IntegrityCode([&] {
                  CmImageBufferHelpers::FlipPlaneContents(CmPlane(4, 1, 1, 4, row.data()),
                                                          CmPlane(3, 1, 1, 4, rowOut.data()), 0);
              }, &message), 1);
    EXPECT_EQ(message, "Source and destination planes must have the same dimensions for mirroring");
    EXPECT_EQ(IntegrityCode([&] {
                  // The plane describes 8 bytes over a vector of 4, so the unsupported pixel
                  // stride of 2 must be refused before any pixel is touched.
                  CmImageBufferHelpers::FlipPlaneContents(CmPlane(2, 2, 2, 4, row.data()), 0);
              }, &message), 1);
    EXPECT_EQ(message, "Mirroring is not supported for the given pixel stride");
}

// A clockwise quarter turn moves the pixel at x, y to column h - 1 - y and row x, so the
// destination plane is h wide and w high. In the 5 x 3 case the top left pixel lands in column 2
// of row 0. The two row strides carry different padding, so neither can stand in for the other.
TEST(Plane, Rotate_QuarterTurnClockwise) {
    for (std::int32_t ps : {1, 3, 4}) {
        for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{4, 1}, {1, 4}, {5, 3}, {33, 40}}) {
            const std::int32_t srs = static_cast<std::int32_t>(w) * ps + 1, drs = static_cast<std::int32_t>(h) * ps + 2;
            std::vector<std::uint8_t> src = RandomBytes(static_cast<std::size_t>(srs) * h, w * 31 + h), dst(static_cast<std::size_t>(drs) * w, 0);
            CmImageBufferHelpers::Rotate(CmPlane(w, h, ps, srs, src.data()), CmPlane(h, w, ps, drs, dst.data()));
            for (std::uint32_t y = 0; y < h; ++y) {
                for (std::uint32_t x = 0; x < w; ++x) {
                    for (int c = 0; c < ps; ++c) {
                        ASSERT_EQ(dst[x * drs + (h - 1 - y) * ps + c], src[y * srs + x * ps + c])
                            << ps << " " << w << "x" << h;
                    }
                }
            }
        }
    }
    std::vector<std::uint8_t> bytes(64);
    std::string message;
    EXPECT_EQ(IntegrityCode([&] {
                  // Turning a 4 x 2 plane needs a 2 x 4 destination. The second call has that
                  // shape and fails only on the pixel strides, 1 against 3.
                  CmImageBufferHelpers::Rotate(CmPlane(4, 2, 1, 4, bytes.data()), CmPlane(4, 2, 1, 4, bytes.data()));
              }, &message), 3);
    EXPECT_EQ(message, "Planes have incompatible dimensions");
    EXPECT_EQ(IntegrityCode([&] {
                  CmImageBufferHelpers::Rotate(CmPlane(4, 2, 1, 4, bytes.data()), CmPlane(2, 4, 3, 8, bytes.data()));
              }, &message), 3);
    EXPECT_EQ(message, "Planes have different pixel strides");
}

namespace {
// Bilinear sample at pixel centres, edges replicated.
double RefLinear(const std::vector<std::uint8_t>& src, std::uint32_t sw, std::uint32_t sh, int ps, int c,
                 double fx, double fy) {
    fx = std::clamp(fx, 0.0, double(sw - 1));
    fy = std::clamp(fy, 0.0, double(sh - 1));
    const std::uint32_t x0 = std::uint32_t(fx), y0 = std::uint32_t(fy);
    const std::uint32_t x1 = std::min(sw - 1, x0 + 1), y1 = std::min(sh - 1, y0 + 1);
    const double ax = fx - x0, ay = fy - y0;
    auto at = [&](std::uint32_t x, std::uint32_t y) { return double(src[(y * sw + x) * ps + c]); };
    return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
}
}  // namespace

// Our resize is not bit-exact to any outside library: it is held within 1
// of the exact formula (2 after two rounded passes for the averaging).
TEST(Plane, Resize_Linear_WithinOneOfBilinearFormula) {
    for (int ps : {1, 3, 4}) {
        const std::uint32_t sw = 37, sh = 23, dw = 81, dh = 11;
        std::vector<std::uint8_t> src = media_test::RandomBytes(std::size_t{sw} * sh * ps, 11);
        std::vector<std::uint8_t> dst(std::size_t{dw} * dh * ps, 0xEE);
        CmImageBufferHelpers::Resize(CmPlane(sw, sh, ps, sw * ps, src.data()), CmPlane(dw, dh, ps, dw * ps, dst.data()),
                                     kInterLinear);
        for (std::uint32_t y = 0; y < dh; ++y) {
            for (std::uint32_t x = 0; x < dw; ++x) {
                // The half-pixel shifts line up pixel centres. Column 0 maps to 0.5 * 37 / 81 -
                // 0.5, about -0.27, which the reference clamps to 0.
                const double fx = (x + 0.5) * sw / dw - 0.5, fy = (y + 0.5) * sh / dh - 0.5;
                for (int c = 0; c < std::min(ps, 3); ++c) {
                    ASSERT_NEAR(dst[(y * dw + x) * ps + c], RefLinear(src, sw, sh, ps, c, fx, fy), 1.01)
                        << ps << " at " << x << "," << y;
                }
                // The fourth byte is set to 0 and not interpolated. The 0xEE fill of the
                // destination shows that the zero was really written.
                if (ps == 4) ASSERT_EQ(dst[(y * dw + x) * 4 + 3], 0);
            }
        }
    }
}

// Both ratios are whole numbers, 4 across and 3 down, so each result pixel is the plain mean of 12
// source pixels and no pixel is split between blocks.
TEST(Plane, Resize_Super_AveragesWholeBlocks) {
    const std::uint32_t sw = 40, sh = 30, dw = 10, dh = 10;  // 4 x 3 blocks
    std::vector<std::uint8_t> src = media_test::RandomBytes(std::size_t{sw} * sh, 5), dst(std::size_t{dw} * dh);
    CmImageBufferHelpers::Resize(CmPlane(sw, sh, 1, sw, src.data()), CmPlane(dw, dh, 1, dw, dst.data()), kInterSuper);
    for (std::uint32_t y = 0; y < dh; ++y) {
        for (std::uint32_t x = 0; x < dw; ++x) {
            double sum = 0;
            for (std::uint32_t j = 0; j < 3; ++j)
                for (std::uint32_t i = 0; i < 4; ++i) sum += src[(y * 3 + j) * sw + x * 4 + i];
            ASSERT_NEAR(dst[y * dw + x], sum / 12, 1.01) << x << "," << y;
        }
    }
}

// The picture is 90 on the left and 250 from column 8 on. Lanczos weights can be negative and ring
// around such a step, so exact values are required just in the outermost columns, which lie far
// from it. There the weights must add up to exactly one, also where the filter reaches past the
// border.
TEST(Plane, Resize_Lanczos_KeepsFlatAreasAndEdgesInRange) {
    const std::uint32_t sw = 16, sh = 16, dw = 50, dh = 41;
    std::vector<std::uint8_t> src(sw * sh, 90), dst(dw * dh, 0);
    for (std::uint32_t y = 0; y < sh; ++y)
        for (std::uint32_t x = sw / 2; x < sw; ++x) src[y * sw + x] = 250;
    CmImageBufferHelpers::Resize(CmPlane(sw, sh, 1, sw, src.data()), CmPlane(dw, dh, 1, dw, dst.data()), kInterLanczos);
    for (std::uint32_t y = 0; y < dh; ++y) {
        EXPECT_EQ(dst[y * dw + 0], 90);
        EXPECT_EQ(dst[y * dw + dw - 1], 250);
    }
}

// Zero passes. Statuses -4 and -9 become std::bad_alloc, so callers handle them like any failed
// allocation; -5 becomes an error that keeps the original status beside error code 2.
TEST(Status, ThrowAndCheck) {
    EXPECT_NO_THROW(ThrowStatus(0));
    EXPECT_THROW(ThrowStatus(-4), std::bad_alloc);
    EXPECT_THROW(ThrowStatus(-9), std::bad_alloc);
    try {
        ThrowStatus(-5);
        FAIL();
    } catch (const CmIPPError& e) {
        EXPECT_EQ(e.GetStatus(), -5);
        EXPECT_EQ(e.GetErrorCode(), 2);
        // With a start position of 0, rfind can match only at the beginning, so this tests the
        // prefix of the message.
        EXPECT_EQ(e.GetMessage().rfind("Integrated Performance Primitives (IPP) error: ", 0), 0u);
    }
    // A positive status is not an error for CheckStatus; a negative one is thrown.
    EXPECT_NO_THROW(CheckStatus(3));
    EXPECT_THROW(CheckStatus(-14), CmIPPError);
}

// Eight threads race for the first call and a ninth call follows after the joins, yet the startup
// may run once. The count is read after the threads have ended, so none of them can still change
// it.
TEST(Startup, ManyThreadsAtOnce_RunsOnce) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([] { InitializeImagePrimitives(); });
    for (auto& t : threads) t.join();
    InitializeImagePrimitives();
    EXPECT_EQ(ImagePrimitivesStartupCount(), 1);
}

// A half turn equals flipping both ways, so Normalize takes 2 off the rotation and inverts both
// flips: 2, false, true becomes 0, true, false. The result keeps its meaning with a rotation of 0
// or 1.
TEST(Orientation, NormalizeAndQuarterTurns) {
    CmImageOrientation o{2, false, true};
    o.Normalize();
    EXPECT_EQ(o, (CmImageOrientation{0, true, false}));
    CmImageOrientation t{3, false, false};
    t.Normalize();
    EXPECT_EQ(t, (CmImageOrientation{1, true, true}));
    CmImageOrientation q{3, true, false};
    // Adding turns wraps modulo four and leaves the flips alone: 3 + 2 gives 1, and four more
    // turns change nothing.
    q.AddQuarterTurns(2);
    EXPECT_EQ(q, (CmImageOrientation{1, true, false}));
    q.AddQuarterTurns(4);
    EXPECT_EQ(q.m_Rotation, 1u);
}

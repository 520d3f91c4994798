// Fixtures shared by the media tests: synthetic pictures, reference
// formulas and the JPEG tools used as oracles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/Image.h"
#include "media/ImageBufferHelpers.h"

namespace media_test {

using namespace NmMediaProcessing;

// A photo-like picture: gradients, a few shapes and mild noise, fixed seed.
inline std::vector<std::uint8_t> MakePicture(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 7) {
    // Widening the width first makes the whole product 64-bit on 64-bit platforms, so large sizes
    // do not wrap.
    std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Red rises from left to right, green from top to bottom, and blue is a wave between
            // 28 and 228.
            double r = 40 + 180.0 * x / w, g = 30 + 190.0 * y / h, b = 128 + 100 * std::sin(x * 0.05 + y * 0.03);
            const double dx = x - w * 0.6, dy = y - h * 0.4;
            // A red disc centred at 60% of the width and 40% of the height, with a radius of 15%
            // of the width: for 64 x 48 the centre is (38.4, 19.2) and the radius 9.6.
            if (dx * dx + dy * dy < (w * 0.15) * (w * 0.15)) r = 230, g = 40, b = 50;
            // A light box, drawn after the disc. The bounds use whole-number division, so 64 x 48
            // gives x 13..20 and y 25..35, while a width of 3 leaves no x and the box vanishes.
            if (x > w / 5 && x < w / 3 && y > h / 2 && y < h * 3 / 4) r = g = b = 245;
            std::uint8_t* p = &rgb[(std::size_t{y} * w + x) * 3];
            // One draw per channel in a fixed order, so the same size and seed give the same
            // picture; CjpegPicture and its callers rely on that to compare against the source.
            p[0] = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(r) + noise(rng), 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(g) + noise(rng), 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(b) + noise(rng), 0, 255));
        }
    }
    return rgb;
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> v(n);
    std::mt19937 rng(seed);
    // Keeps the low 8 bits of each draw. Such noise compresses badly, which suits tests that need
    // a large JPEG.
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// An image of the given packed format (0..3) filled from tightly packed RGB.
inline CmImage ImageFromRgb(const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h,
                            std::uint32_t format = 0) {
    CmImage image;
    image.Allocate(w, h, format);
    CmPlane p = image.Allocator().GetWriteablePlane(0);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* s = &rgb[(std::size_t{y} * w + x) * 3];
            // Uses the plane's own strides because rows may be padded: with 12-byte rows and
            // 3-byte pixels, pixel x = 1, y = 2 starts at 27.
            std::uint8_t* d = p.m_Data + std::size_t{y} * p.m_RowStride + std::size_t{x} * p.m_PixelStride;
            // Formats 1 and 3 store blue first, 0 and 2 red first.
            const bool bgr = format == 1 || format == 3;
            d[0] = bgr ? s[2] : s[0];
            d[1] = s[1];
            d[2] = bgr ? s[0] : s[2];
            // Sets the spare fourth byte to a known value, so that comparing whole planes does not
            // depend on what the memory held.
            if (p.m_PixelStride == 4) d[3] = 0;
        }
    }
    image.Allocator().FinishWriting();
    return image;
}

// Tightly packed RGB of a packed image (formats 0..3).
inline std::vector<std::uint8_t> RgbOf(const CmImage& image) {
    const CmPlane p = image.Allocator().GetPlane(0);
    const std::uint32_t format = image.GetColorFormat();
    std::vector<std::uint8_t> rgb(std::size_t{p.m_Width} * p.m_Height * 3);
    for (std::uint32_t y = 0; y < p.m_Height; ++y) {
        for (std::uint32_t x = 0; x < p.m_Width; ++x) {
            // The reverse of ImageFromRgb: same strides, same swap for formats 1 and 3, with a
            // fourth byte dropped.
            const std::uint8_t* s = p.m_Data + std::size_t{y} * p.m_RowStride + std::size_t{x} * p.m_PixelStride;
            std::uint8_t* d = &rgb[(std::size_t{y} * p.m_Width + x) * 3];
            const bool bgr = format == 1 || format == 3;
            d[0] = bgr ? s[2] : s[0];
            d[1] = s[1];
            d[2] = bgr ? s[0] : s[2];
        }
    }
    return rgb;
}

// Takes only GetRowBytes() bytes of each row and leaves out the padding, so planes with the same
// pixels but different row strides compare equal.
inline std::vector<std::uint8_t> PlaneBytes(const CmPlane& p) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < p.m_Height; ++y) {
        const std::uint8_t* row = p.m_Data + std::size_t{y} * p.m_RowStride;
        out.insert(out.end(), row, row + p.GetRowBytes());
    }
    return out;
}

// Differences between two byte arrays: the largest, the mean, and the PSNR in decibels, where
// higher is closer.
struct SmError {
    double m_MaxAbs = 0;
    double m_MeanAbs = 0;
    double m_Psnr = 0;
};

inline SmError Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    SmError e;
    // Arrays that cannot be compared get a huge maximum and keep PSNR 0, so a test that sets a
    // limit on either one fails. It also keeps an empty input from dividing by zero.
    if (a.size() != b.size() || a.empty()) {
        e.m_MaxAbs = 1e9;
        return e;
    }
    double sum = 0, sq = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = std::fabs(double(a[i]) - double(b[i]));
        e.m_MaxAbs = std::max(e.m_MaxAbs, d);
        sum += d;
        sq += d * d;
    }
    e.m_MeanAbs = sum / a.size();
    const double mse = sq / a.size();
    // Equal arrays would divide by zero, so they get 99 instead. A mean squared error of 1 gives
    // about 48.1 dB.
    e.m_Psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    return e;
}

// BT.601 with nominal ranges, in floating point.
inline void RefToYCbCr(double r, double g, double b, double& y, double& cb, double& cr) {
    // Black gives 16 and white about 235, since the weights add up to 0.859. The weights of cb and
    // of cr each add up to 0, so every grey lands on 128.
    y = 0.257 * r + 0.504 * g + 0.098 * b + 16;
    cb = -0.148 * r - 0.291 * g + 0.439 * b + 128;
    cr = 0.439 * r - 0.368 * g - 0.071 * b + 128;
}
inline void RefToRgb(double y, double cb, double cr, double& r, double& g, double& b) {
    // 1.164 stretches 16..235 back to about 0..255. The clamp is needed because many triples in
    // the YCbCr range lie outside RGB.
    r = std::clamp(1.164 * (y - 16) + 1.596 * (cr - 128), 0.0, 255.0);
    g = std::clamp(1.164 * (y - 16) - 0.392 * (cb - 128) - 0.813 * (cr - 128), 0.0, 255.0);
    b = std::clamp(1.164 * (y - 16) + 2.017 * (cb - 128), 0.0, 255.0);
}

// The process id keeps test programs running at the same time apart. Within one process the same
// name means the same file.
inline std::string TempPath(const std::string& name) {
    return "/tmp/media_test_" + std::to_string(::getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WritePpm(const std::string& path, const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h) {
    std::ofstream out(path, std::ios::binary);
    // The single newline after 255 ends the header; the pixel bytes must follow at once.
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

// A binary PPM (P6, maxval 255) as tightly packed RGB.
inline bool ReadPpm(const std::string& path, std::vector<std::uint8_t>& rgb, std::uint32_t& w, std::uint32_t& h) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Takes the one whitespace byte after the maximum value. Left in, it would become the first
    // pixel byte and shift the picture by one.
    in.get();
    if (magic != "P6" || maxval != 255) return false;
    rgb.resize(std::size_t{w} * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // False when the file holds fewer bytes than the header promises. By then rgb, w and h have
    // been changed, so callers may use them only on success.
    return bool(in);
}

// Runs cjpeg on a synthetic picture; returns the JPEG file's bytes.
inline std::vector<std::uint8_t> CjpegPicture(std::uint32_t w, std::uint32_t h, const std::string& options,
                                              const std::string& name) {
    const std::string ppm = TempPath(name + ".ppm"), jpg = TempPath(name + ".jpg");
    WritePpm(ppm, MakePicture(w, h), w, h);
    // The options go into the command unquoted, so one string such as "-quality 85" reaches cjpeg
    // as two arguments.
    const std::string command = std::string(MEDIA_CJPEG) + " " + options + " -outfile " + jpg + " " + ppm;
    std::vector<std::uint8_t> bytes;
    // A failed run leaves the result empty, which callers can test for; both temporary files are
    // removed either way.
    if (std::system(command.c_str()) == 0) bytes = ReadFile(jpg);
    std::remove(ppm.c_str());
    std::remove(jpg.c_str());
    return bytes;
}

// djpeg's decoding of JPEG bytes as tightly packed RGB, top row first.
inline bool DjpegDecode(const std::vector<std::uint8_t>& jpeg, std::vector<std::uint8_t>& rgb, std::uint32_t& w,
                        std::uint32_t& h) {
    // Fixed names, so calls within one process must not overlap; each removes its files before it
    // returns.
    const std::string jpg = TempPath("oracle.jpg"), ppm = TempPath("oracle.ppm");
    WriteFile(jpg, jpeg);
    const std::string command = std::string(MEDIA_DJPEG) + " -ppm -outfile " + ppm + " " + jpg;
    // The output is read only if djpeg succeeded, so an old or partial file is not taken for a
    // result.
    const bool ok = std::system(command.c_str()) == 0 && ReadPpm(ppm, rgb, w, h);
    std::remove(jpg.c_str());
    std::remove(ppm.c_str());
    return ok;
}

}  // namespace media_test

// TIFF files through libtiff: any TIFF libtiff's RGBA reader understands is read as an 8-bit
// array; 8-bit grey and RGB arrays are written uncompressed.
#include <tiffio.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "im_files.h"

namespace {

// libtiff passes over a strip or tile it cannot read (a file cut short, a decoder failure)
// and reports it only through its handlers, so each file gets handlers of its own that note
// the trouble; the library-wide handlers stay silent.
struct TiffTrouble {
  int errors = 0;
};

int NoteError(TIFF*, void* user, const char*, const char*, va_list) {
  ++static_cast<TiffTrouble*>(user)->errors;
  return 1;
}

// Warnings are mostly about tags this reader does not use. Two kinds say the pixels are not
// all there: a tag or strip that lies past the end of the file, and a complaint of the JPEG
// codec inside the file.
int NoteWarning(TIFF*, void* user, const char* module, const char* format, va_list) {
  const bool missing_bytes = format && std::strstr(format, "IO error during reading of");
  const bool jpeg = module && std::strcmp(module, "JPEGLib") == 0;
  if (missing_bytes || jpeg) ++static_cast<TiffTrouble*>(user)->errors;
  return 1;
}

uint16_t DefaultPhotometric(TIFF* tif) {
  uint16_t compression = 0;
  if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression) &&
      (compression == 2 || compression == 3 || compression == 4 || compression == 32771))
    return PHOTOMETRIC_MINISWHITE;
  return PHOTOMETRIC_MINISBLACK;
}

bool PaletteIsGrey(TIFF* tif, uint16_t bits, bool* missing) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  *missing = !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue;
  if (*missing) return false;
  const uint32_t entries = uint32_t{1} << bits;
  for (uint32_t i = 0; i < entries; ++i)
    if ((red[i] >> 8) != (green[i] >> 8) || (green[i] >> 8) != (blue[i] >> 8)) return false;
  return true;
}

int ReadOpened(TIFF* tif, const TiffTrouble& trouble, int grey_flag, ImageArray* out) {
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
    return kImFileCannotDecode;
  uint16_t bits = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  uint16_t photometric = 0;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = DefaultPhotometric(tif);
  if (photometric > 8 || photometric == 7) return kImFileCannotDecode;
  if (!ImFileSizeAcceptable(height, width)) return kImFileCannotDecode;

  bool grey = photometric <= 1;
  bool grey_palette = false;
  if (photometric == PHOTOMETRIC_PALETTE) {
    bool missing = false;
    grey_palette = bits <= 16 && PaletteIsGrey(tif, bits, &missing);
    if (missing || bits > 16) return kImFileCannotDecode;
    grey = grey_palette;
  }
  const bool weighted = !grey && grey_flag;

  const size_t pixels = static_cast<size_t>(width) * height;
  // Cleared, so that no path can hand out samples the file did not supply.
  uint32_t* raster = static_cast<uint32_t*>(std::calloc(pixels, sizeof(uint32_t)));
  if (!raster) return kImFileNoMemory;
  // Stop at the first strip or tile that fails; refuse what the handlers above noted too.
  if (!TIFFReadRGBAImage(tif, width, height, raster, 1) || trouble.errors) {
    std::free(raster);
    return kImFileCannotDecode;
  }
  ImageArray a = ImCreateArray(static_cast<int32_t>(height), static_cast<int32_t>(width),
                               grey || weighted ? 1 : 2);
  if (!ImArrayValid(a)) {
    std::free(raster);
    return kImFileNoMemory;
  }
  // The raster's origin is the lower-left corner.
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t* src = raster + static_cast<size_t>(height - 1 - r) * width;
    if (grey) {
      uint8_t* o = a.grey8[r];
      for (uint32_t c = 0; c < width; ++c) o[c] = static_cast<uint8_t>(TIFFGetR(src[c]));
    } else if (weighted) {
      uint8_t* o = a.grey8[r];
      for (uint32_t c = 0; c < width; ++c)
        o[c] = static_cast<uint8_t>(ImGreyOf(TIFFGetR(src[c]), TIFFGetG(src[c]), TIFFGetB(src[c])));
    } else {
      uint8_t *pr = a.red8[r], *pg = a.green8[r], *pb = a.blue8[r];
      for (uint32_t c = 0; c < width; ++c) {
        pr[c] = static_cast<uint8_t>(TIFFGetR(src[c]));
        pg[c] = static_cast<uint8_t>(TIFFGetG(src[c]));
        pb[c] = static_cast<uint8_t>(TIFFGetB(src[c]));
      }
    }
  }
  std::free(raster);
  *out = a;
  return kImFileOk;
}

bool WriteOpened(TIFF* tif, const ImageArray& a, const char* description) {
  const bool grey = a.kind == 1;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(a.width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(a.height)) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (ok && description && *description) ok = TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description);
  ok = ok && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
       TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
       TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
       TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(a.height)) &&
       TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) && TIFFSetField(tif, TIFFTAG_XRESOLUTION, 1200.0) &&
       TIFFSetField(tif, TIFFTAG_YRESOLUTION, 1200.0) &&
       TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
       TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  if (!ok) return false;
  if (grey) {
    const tmsize_t bytes = static_cast<tmsize_t>(a.width) * a.height;
    return TIFFWriteEncodedStrip(tif, 0, a.grey8[0], bytes) == bytes;
  }
  std::vector<uint8_t> row(static_cast<size_t>(a.width) * 3);
  for (int32_t r = 0; r < a.height; ++r) {
    const uint8_t *pr = a.red8[r], *pg = a.green8[r], *pb = a.blue8[r];
    for (int32_t c = 0; c < a.width; ++c) {
      row[3 * c] = pr[c];
      row[3 * c + 1] = pg[c];
      row[3 * c + 2] = pb[c];
    }
    if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0) != 1) return false;
  }
  return true;
}

}  // namespace

int ImReadTiff(const char* file_name, int grey, ImageArray* out) {
  std::FILE* probe = std::fopen(file_name, "rb");
  if (!probe) return kImFileCannotOpen;
  std::fclose(probe);
  TiffTrouble trouble;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return kImFileNoMemory;
  TIFFOpenOptionsSetErrorHandlerExtR(options, NoteError, &trouble);
  TIFFOpenOptionsSetWarningHandlerExtR(options, NoteWarning, &trouble);
  TIFF* tif = TIFFOpenExt(file_name, "r", options);
  TIFFOpenOptionsFree(options);
  if (!tif) return kImFileCannotDecode;
  const int rc = ReadOpened(tif, trouble, grey, out);
  TIFFClose(tif);
  return rc;
}

int ImWriteTiff(const char* file_name, const ImageArray& a, const char* description) {
  if (a.kind != 1 && a.kind != 2) return kImFileKindNotSupported;
  ImTempFile temp(file_name);
  const int fd = temp.OpenDescriptor();
  if (fd < 0) return kImFileCannotOpen;
  TIFF* tif = TIFFFdOpen(fd, temp.path(), "w");
  if (!tif) return kImFileCannotOpen;
  temp.ReleaseDescriptor();  // TIFFClose closes it
  const bool ok = WriteOpened(tif, a, description) && TIFFFlush(tif);
  TIFFClose(tif);
  if (!ok) return kImFileWriteFailed;
  return temp.Commit() ? kImFileOk : kImFileWriteFailed;
}

// JPEG with 12-bit samples, through the 12-bit IJG build shipped with GDCM (its symbols carry
// a gdcmjpeg12_ prefix, so it links beside libjpeg-turbo). Built with that build's headers
// first on the include path.
#include <cstdio>
#include <new>

extern "C" {
#include "jpeglib.h"
#include "jerror.h"
}

#include "im_files.h"

#if BITS_IN_JSAMPLE != 12
#error "im_jpeg12.cpp needs the 12-bit jpeglib.h"
#endif

#define IM_JPEG_BITS 12
#define IM_JPEG_DECODE ImDecodeJpeg12
#define IM_JPEG_ENCODE ImEncodeJpeg12
#include "im_jpeg_codec.inc"

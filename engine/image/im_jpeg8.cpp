// JPEG with 8-bit samples, through libjpeg-turbo.
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "im_files.h"

#define IM_JPEG_BITS 8
#define IM_JPEG_DECODE ImDecodeJpeg8
#define IM_JPEG_ENCODE ImEncodeJpeg8
#include "im_jpeg_codec.inc"

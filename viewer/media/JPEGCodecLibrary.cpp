// The library layer of the JPEG codec: libjpeg-turbo on plain memory. A
// library error comes back through our error hook (setjmp/longjmp), so
// nothing needs a process-wide fault guard; corrupt or truncated data fails.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "media/ImageCodecJPEG.h"

namespace NmGenericJPEGCodec::NmJPEGCodecIJL {

namespace {

// m_Pub must stay the first member: the library hands back a pointer to it, and ErrorExit casts
// that to the whole struct to reach m_Jump.
struct SmErrorManager {
    jpeg_error_mgr m_Pub;
    std::jmp_buf m_Jump;
};

// The library requires that error_exit does not return. The jump lands in the setjmp of the
// running RunDecode or RunEncode, which destroys the library object and reports failure.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<SmErrorManager*>(info->err)->m_Jump, 1);
}

// Warnings mean damaged data (a truncated file, a lost marker): fail, except
// for stray bytes between segments, which many cameras write.
void EmitMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA) ErrorExit(info);
}

// Replaces the library's default, which would print the message to stderr.
void OutputMessage(j_common_ptr) {}

// jpeg_std_error fills in the defaults, so it has to run before the three hooks are replaced.
void InstallErrorHook(SmErrorManager& errors) {
    jpeg_std_error(&errors.m_Pub);
    errors.m_Pub.error_exit = ErrorExit;
    errors.m_Pub.emit_message = EmitMessage;
    errors.m_Pub.output_message = OutputMessage;
}

// Progressive files with absurd numbers of scans would take forever.
constexpr int kMaxScans = 1000;
// The library calls this repeatedly while it works, so the scan limit also takes effect inside one
// long library call. The decompressor test guards the cast, since the hook receives the common
// struct.
void ProgressMonitor(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (info->is_decompressor && d->input_scan_number > kMaxScans) ErrorExit(info);
}

// Input and results of one RunDecode call. The vectors are held by pointer and owned by the
// caller, because a longjmp out of the library must not skip the destructor of a local object.
struct SmDecodeJob {
    const std::uint8_t* m_Data;
    std::uint32_t m_Length;
    std::uint8_t* m_CallerBuffer;
    std::uint32_t m_CallerSize;
    bool m_BlueGreenRed;
    bool m_BottomUp;
    std::vector<std::uint8_t>* m_Own;
    std::vector<std::uint8_t>* m_Row;
    std::vector<JSAMPROW>* m_RowPointers;
    // Results.
    std::uint32_t m_Width = 0, m_Height = 0, m_Components = 0;
    std::uint8_t* m_Output = nullptr;
    std::uint32_t m_OutputSize = 0;
    bool m_UsedCaller = false;
};

// Turns one row of four-byte ink pixels into three-byte colour. Inverted data already stores 255
// as no ink, so other data is flipped to that form first. Each colour is then its ink value scaled
// by black, rounded to nearest: c = 200 and k = 128 give (25600 + 127) / 255 = 100.
void CmykRowToPacked(const std::uint8_t* cmyk, std::uint8_t* out, std::uint32_t width, bool inverted, bool bgr) {
    for (std::uint32_t x = 0; x < width; ++x, cmyk += 4, out += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        const auto r = static_cast<std::uint8_t>((c * k + 127) / 255);
        const auto g = static_cast<std::uint8_t>((m * k + 127) / 255);
        const auto b = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[0] = bgr ? b : r;
        out[1] = g;
        out[2] = bgr ? r : b;
    }
}

bool RunDecode(SmDecodeJob& job) {
    jpeg_decompress_struct info;
    SmErrorManager errors;
    jpeg_progress_mgr progress;
    InstallErrorHook(errors);
    info.err = &errors.m_Pub;
    // Set before the first library call, since creating the decompressor can already fail. Library
    // errors from here on resume at this point with a nonzero value.
    if (setjmp(errors.m_Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Attached after the create call, which zeroes the struct apart from its error manager and
    // client data.
    progress.progress_monitor = ProgressMonitor;
    info.progress = &progress;
    jpeg_mem_src(&info, job.m_Data, job.m_Length);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::uint32_t width = info.image_width, height = info.image_height;
    // Computed in 64 bits so that the limit check below sees the true size and not a wrapped one.
    // The check comes before any buffer is sized from the header.
    const std::uint64_t needed = std::uint64_t{width} * height * 3;
    const int components = info.num_components;
    if (width == 0 || height == 0 || width > kMaxJpegSide || height > kMaxJpegSide || needed > kMaxDecodedBytes ||
        (components != 1 && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The library does not turn four-component data into RGB, so it delivers CMYK and
    // CmykRowToPacked finishes the job. Grey and three-component files come out as three bytes per
    // pixel directly.
    if (components == 4) info.out_color_space = JCS_CMYK;
    else info.out_color_space = job.m_BlueGreenRed ? JCS_EXT_BGR : JCS_EXT_RGB;

    std::uint8_t* out = nullptr;
    bool usedCaller = false;
    try {
        // The caller's buffer is used only if the whole picture fits; otherwise the decoder's own
        // takes over. A decode that fails later may leave some rows already written in either one.
        if (job.m_CallerBuffer && job.m_CallerSize >= needed) {
            out = job.m_CallerBuffer;
            usedCaller = true;
        } else {
            // A buffer of the right size is reused. Otherwise the old block is released before the
            // new one is requested, so that two large pictures are not held at once.
            if (job.m_Own->size() != needed) {
                job.m_Own->clear();
                job.m_Own->shrink_to_fit();
                job.m_Own->resize(static_cast<std::size_t>(needed));
            }
            out = job.m_Own->data();
        }
        if (components == 4) job.m_Row->resize(std::size_t{width} * 4);
        else job.m_RowPointers->resize(height);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{width} * 3;
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        const std::uint32_t y = info.output_scanline;
        // Bottom-up output puts the first decoded row last in memory: with height 4, y = 0 goes to
        // row 3 and y = 3 to row 0.
        std::uint8_t* row = out + stride * (job.m_BottomUp ? height - 1 - y : y);
        if (components == 4) {
            JSAMPROW cmyk = job.m_Row->data();
            jpeg_read_scanlines(&info, &cmyk, 1);
            CmykRowToPacked(job.m_Row->data(), row, width, inverted, job.m_BlueGreenRed);
        } else {
            // All remaining rows in one call: the library then writes them
            // straight from its upsampler, without a spare-row copy.
            std::vector<JSAMPROW>& rows = *job.m_RowPointers;
            // The library may deliver fewer rows than requested, so the outer loop rereads
            // output_scanline and rebuilds the pointers from there. With height 4, bottom-up and y
            // = 1, the three pointers name rows 2, 1 and 0.
            const std::uint32_t left = height - y;
            for (std::uint32_t k = 0; k < left; ++k)
                rows[k] = out + stride * (job.m_BottomUp ? height - 1 - (y + k) : y + k);
            jpeg_read_scanlines(&info, rows.data(), left);
        }
    }
    // Finishing can still raise an error, so the results are stored in the job only afterwards.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    job.m_Width = width;
    job.m_Height = height;
    job.m_Components = static_cast<std::uint32_t>(components);
    job.m_Output = out;
    job.m_OutputSize = static_cast<std::uint32_t>(needed);
    job.m_UsedCaller = usedCaller;
    return true;
}

}  // namespace

// Clears the previous results first, so a failed call leaves no stale size or pointer. On success
// m_Output points into the caller's buffer or into m_Own; in the second case a later Decode may
// overwrite or free those pixels.
bool CmJPEGDecoderIJL::Decode(const std::uint8_t* data, std::uint32_t length, std::uint8_t* callerBuffer,
                              std::uint32_t callerBufferSize, bool blueGreenRed, bool bottomUp) {
    m_Width = m_Height = m_Channels = m_JpegComponents = 0;
    m_Output = nullptr;
    m_OutputSize = 0;
    m_OutputIsCallers = false;
    if (!data || length == 0) return false;
    std::vector<std::uint8_t> row;
    std::vector<JSAMPROW> rowPointers;
    SmDecodeJob job{data, length, callerBuffer, callerBufferSize, blueGreenRed, bottomUp, &m_Own, &row, &rowPointers};
    if (!RunDecode(job)) return false;
    m_Width = job.m_Width;
    m_Height = job.m_Height;
    m_Channels = 3;
    m_JpegComponents = job.m_Components;
    m_Output = job.m_Output;
    m_OutputSize = job.m_OutputSize;
    m_OutputIsCallers = job.m_UsedCaller;
    return true;
}

namespace {

// Memory target for the compressor. As with the error manager, m_Pub comes first so that
// info->dest can be cast back to the whole struct.
struct SmDestination {
    jpeg_destination_mgr m_Pub;
    std::uint8_t* m_Buffer;
    std::size_t m_Capacity;
    bool m_TooSmall;
    SmErrorManager* m_Errors;
};

void InitDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<SmDestination*>(info->dest);
    dest->m_Pub.next_output_byte = dest->m_Buffer;
    dest->m_Pub.free_in_buffer = dest->m_Capacity;
}

// The buffer is full: this attempt ends and the caller retries with more.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    auto* dest = reinterpret_cast<SmDestination*>(info->dest);
    // Set before the jump: it is how RunEncode tells a full buffer from a real error.
    dest->m_TooSmall = true;
    std::longjmp(dest->m_Errors->m_Jump, 1);
}

// Nothing to flush, as the bytes are already in the buffer; RunEncode works out the length itself.
void TermDestination(j_compress_ptr) {}

enum EmAttempt { kEncoded, kTooSmall, kFailed };

struct SmEncodeJob {
    int m_Quality;
    const std::uint8_t* m_Pixels;
    std::uint32_t m_Width, m_Height, m_BytesPerPixel;
    std::size_t m_Stride;
    bool m_BlueGreenRed, m_BottomUp;
    std::uint8_t* m_Buffer;
    std::size_t m_Capacity;
    std::size_t m_Used = 0;
};

// Makes one complete attempt at compressing into the fixed buffer of the job. m_Used is set only
// when the result is kEncoded.
EmAttempt RunEncode(SmEncodeJob& job) {
    jpeg_compress_struct info;
    SmErrorManager errors;
    SmDestination dest;
    InstallErrorHook(errors);
    info.err = &errors.m_Pub;
    dest.m_Buffer = job.m_Buffer;
    dest.m_Capacity = job.m_Capacity;
    dest.m_TooSmall = false;
    dest.m_Errors = &errors;
    if (setjmp(errors.m_Jump)) {
        jpeg_destroy_compress(&info);
        return dest.m_TooSmall ? kTooSmall : kFailed;
    }
    jpeg_create_compress(&info);
    dest.m_Pub.init_destination = InitDestination;
    dest.m_Pub.empty_output_buffer = EmptyOutputBuffer;
    dest.m_Pub.term_destination = TermDestination;
    info.dest = &dest.m_Pub;
    info.image_width = job.m_Width;
    info.image_height = job.m_Height;
    if (job.m_BytesPerPixel == 1) {
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
    } else if (job.m_BytesPerPixel == 3) {
        info.input_components = 3;
        info.in_color_space = job.m_BlueGreenRed ? JCS_EXT_BGR : JCS_EXT_RGB;
    } else {
        // The fourth byte of each pixel is padding to the library and does not reach the file.
        info.input_components = 4;
        info.in_color_space = job.m_BlueGreenRed ? JCS_EXT_BGRX : JCS_EXT_RGBX;
    }
    // The defaults depend on in_color_space, so the input format must be set by now. Quality
    // follows, because it replaces the default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, job.m_Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    static const JOCTET kComment[1] = {' '};
    // Extra markers may be written only between the start call and the first scanline.
    jpeg_write_marker(&info, JPEG_COM, kComment, 1);
    JSAMPROW rows[16];
    // Passes up to 16 row pointers per call, so 20 rows go as 16 and then 4. Each round restarts
    // from next_scanline, the library's own count of rows taken.
    while (info.next_scanline < info.image_height) {
        JDIMENSION n = 0;
        for (; n < 16 && info.next_scanline + n < info.image_height; ++n) {
            const std::uint32_t y = info.next_scanline + n;
            rows[n] = const_cast<std::uint8_t*>(job.m_Pixels) +
                      job.m_Stride * (job.m_BottomUp ? job.m_Height - 1 - y : y);
        }
        jpeg_write_scanlines(&info, rows, n);
    }
    jpeg_finish_compress(&info);
    // Read after finishing, which writes out the last bytes: a capacity of 1000 with 300 free
    // means 700 used.
    job.m_Used = dest.m_Capacity - dest.m_Pub.free_in_buffer;
    jpeg_destroy_compress(&info);
    return kEncoded;
}

}  // namespace

bool CmJPEGEncoderIJL::Encode(int quality, const std::uint8_t* pixels, std::uint32_t size, std::uint32_t width,
                              std::uint32_t height, std::uint32_t bytesPerPixel, std::uint32_t padBytes,
                              bool blueGreenRed, bool bottomUp) {
    m_Used = 0;
    m_Attempts = 0;
    if (!pixels || size == 0 || width == 0 || height == 0 || bytesPerPixel == 0) return false;
    if (quality < 1 || quality > 100) return false;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    if (width > kMaxJpegSide || height > kMaxJpegSide) return false;
    // 64 bits: height x stride of a large picture wraps 32.
    const std::uint64_t stride = std::uint64_t{width} * bytesPerPixel + padBytes;
    // Padding counts for the last row too: 10 pixels of 3 bytes with 2 pad bytes make a stride of
    // 32, so 5 rows need 160 bytes.
    if (stride * height > size) return false;
    try {
        // A buffer enlarged by an earlier call is kept, so later pictures start with that
        // capacity.
        if (m_Buffer.size() < kEncodeBufferStep) m_Buffer.assign(kEncodeBufferStep, 0);
        for (int attempt = 1; attempt <= kEncodeAttempts; ++attempt) {
            m_Attempts = attempt;
            SmEncodeJob job{quality, pixels, width, height, bytesPerPixel, static_cast<std::size_t>(stride),
                            blueGreenRed, bottomUp, m_Buffer.data(), m_Buffer.size()};
            const EmAttempt result = RunEncode(job);
            if (result == kEncoded) {
                m_Used = static_cast<std::uint32_t>(job.m_Used);
                return true;
            }
            // More room would not cure a library error, so only a full buffer leads to another
            // attempt.
            if (result == kFailed) return false;
            // The contents need not survive: the next attempt starts over.
            const std::size_t grown = m_Buffer.size() + kEncodeBufferStep;
            m_Buffer.clear();
            m_Buffer.shrink_to_fit();
            m_Buffer.resize(grown);
        }
    } catch (const std::bad_alloc&) {
        // Leaves the buffer empty, so the next call sizes it afresh from the first step.
        m_Buffer.clear();
        return false;
    }
    return false;
}

}  // namespace NmGenericJPEGCodec::NmJPEGCodecIJL

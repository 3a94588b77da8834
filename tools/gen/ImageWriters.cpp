// JPEG encoding into memory, then one atomic file write (see ImageWriters.h). libjpeg reports
// errors through longjmp; the encoder keeps its setjmp frame free of C++ objects with destructors.
#include "tools/gen/ImageWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "io/FileWrite.h"

namespace {

// base must stay the first member: jpegError casts the jpeg_error_mgr pointer that libjpeg hands
// back into this whole struct.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's default exit on error. It prints the message and longjmps back into
// encodeJpegRows, so it never returns to libjpeg.
void jpegError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    std::fprintf(stderr, "jpeg: %s\n", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// The libjpeg part: returns a malloc'ed buffer (freed by the caller) or null.
unsigned char* encodeJpegRows(int width, int height, int channels, const unsigned char* pixels,
                              int quality, unsigned long* size) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    unsigned char* buffer = nullptr;
    *size = 0;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegError;
    // setjmp returns 0 on the first pass. It returns nonzero after jpegError, and then the
    // compressor and any partly written buffer are released.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return nullptr;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows buffer itself, and stores the final byte count in *size when
    // compression finishes.
    jpeg_mem_dest(&cinfo, &buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = channels;
    cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // Rows are packed with no padding, width * channels bytes each, and are fed one at a time from
    // next_scanline.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels + size_t(cinfo.next_scanline) * width * channels);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return buffer;
}

}  // namespace

bool encodeJpeg(int width, int height, int channels, const unsigned char* pixels, int quality,
                std::vector<unsigned char>& out) {
    // out is cleared first, so every failure leaves it empty.
    out.clear();
    if (width <= 0 || height <= 0 || !pixels || (channels != 1 && channels != 3)) return false;
    // Quality outside 1..100 is rejected here, before any libjpeg call.
    if (quality < 1 || quality > 100) return false;
    unsigned long size = 0;
    unsigned char* buffer = encodeJpegRows(width, height, channels, pixels, quality, &size);
    if (!buffer) return false;
    // The malloc'ed buffer is copied into out and then freed, so the caller owns only the vector.
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

bool writeJpeg(const std::string& path, int width, int height, int channels,
               const unsigned char* pixels, int quality) {
    std::vector<unsigned char> bytes;
    const bool encoded = encodeJpeg(width, height, channels, pixels, quality, bytes);
    // A failed encode does not return early; the flag and message go to writeEncoded along with
    // the empty bytes.
    return writeEncoded(path, encoded, bytes, "JPEG encoding failed");
}

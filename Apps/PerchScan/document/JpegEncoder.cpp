/*
 * Compresses an image to JPEG in memory with libjpeg. encodeJpeg() first brings the page into a
 * layout libjpeg can read, then feeds it line by line. Meanwhile libjpeg calls the three array
 * functions to start, grow and trim the output buffer. A fault at any step jumps back into
 * encodeJpeg(), which releases libjpeg's memory and returns an empty array.
 */
#include "PerchScan/document/JpegEncoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace perchscan::document {
namespace {

// libjpeg reports a fault by calling error_exit, which must not return: it jumps back here.
struct ErrorTrap {
    // Must stay the first member: jumpBack() casts libjpeg's pointer to it back to the whole
    // ErrorTrap.
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    info->err->format_message(info, trap->message);
    std::longjmp(trap->back, 1);
}

// libjpeg's output gathered in a QByteArray, a block at a time.
struct ArrayDestination {
    // First member for the same reason: the array functions cast info->dest to ArrayDestination.
    jpeg_destination_mgr manager{};
    QByteArray bytes;
};

constexpr qsizetype kBlock = 256 * 1024;

void startArray(j_compress_ptr info) {
    auto* destination = reinterpret_cast<ArrayDestination*>(info->dest);
    destination->bytes.resize(kBlock);
    destination->manager.next_output_byte = reinterpret_cast<JOCTET*>(destination->bytes.data());
    destination->manager.free_in_buffer = kBlock;
}

// libjpeg calls this with the block full and expects a whole new one. Resizing may move the bytes,
// so the write pointer is taken afresh. TRUE means it can go on at once.
boolean growArray(j_compress_ptr info) {
    auto* destination = reinterpret_cast<ArrayDestination*>(info->dest);
    const qsizetype used = destination->bytes.size(); // the whole buffer was filled
    destination->bytes.resize(used + kBlock);
    destination->manager.next_output_byte =
        reinterpret_cast<JOCTET*>(destination->bytes.data() + used);
    destination->manager.free_in_buffer = kBlock;
    return TRUE;
}

void endArray(j_compress_ptr info) {
    auto* destination = reinterpret_cast<ArrayDestination*>(info->dest);
    // Cuts off the unused end of the last block: 600000 bytes of output take three blocks, 786432
    // bytes, of which 186432 are still free.
    destination->bytes.resize(destination->bytes.size() -
                              static_cast<qsizetype>(destination->manager.free_in_buffer));
}

// The pixels libjpeg reads straight from the image's lines, without a copy: 32-bit pixels as
// their bytes lie in memory.
J_COLOR_SPACE pixelLayout(QImage::Format format) {
    if (format == QImage::Format_Grayscale8)
        return JCS_GRAYSCALE;
    if (format == QImage::Format_RGB888)
        return JCS_RGB;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return JCS_EXT_BGRX;
#else
    return JCS_EXT_XRGB;
#endif
}

// page in a form pixelLayout() describes.
QImage encodable(const QImage& page) {
    switch (page.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
        // Returned without looking at the colours, so an RGB page that is all grey is still
        // encoded as colour.
        return page;
    default:
        return page.isGrayscale() ? page.convertToFormat(QImage::Format_Grayscale8)
                                  : page.convertToFormat(QImage::Format_RGB32);
    }
}

} // namespace

QByteArray encodeJpeg(const QImage& page, int quality, bool* grey, QString* error) {
    const QImage image = encodable(page);
    *grey = image.format() == QImage::Format_Grayscale8;
    if (image.isNull()) {
        *error = QStringLiteral("the page has no pixels");
        return {};
    }
    // Zeroed, so that jpeg_destroy_compress() is harmless if creation itself fails.
    jpeg_compress_struct info{};
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jumpBack;
    ArrayDestination destination;
    destination.manager.init_destination = startArray;
    destination.manager.empty_output_buffer = growArray;
    destination.manager.term_destination = endArray;
    // Set before the first libjpeg call that can fail. It is 0 on the direct pass and 1 when
    // jumpBack() lands here.
    if (setjmp(trap.back)) {
        jpeg_destroy_compress(&info);
        *error = QStringLiteral("the page cannot be encoded as JPEG: %1")
                     .arg(QString::fromLocal8Bit(trap.message));
        return {};
    }
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.in_color_space = pixelLayout(image.format());
    // Counts bytes per pixel in the input, so 32-bit pixels have 4, though the unused one is not
    // stored in the JPEG.
    info.input_components = image.format() == QImage::Format_Grayscale8 ? 1
                            : image.format() == QImage::Format_RGB888   ? 3
                                                                        : 4;
    // Needs in_color_space, from which it derives the JPEG's own components, and resets the
    // quality, so it stands between the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg advances next_scanline itself with each line it takes.
    while (info.next_scanline < info.image_height) {
        auto* line =
            const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &line, 1);
    }
    // Flushes the last data and calls endArray(); before this, bytes still has its unused tail.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return destination.bytes;
}

} // namespace perchscan::document

#include "velmora/native/display/ImageDecoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "velmora/native/Error.h"

namespace velmora::native::display {

namespace {

constexpr std::uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t JPEG_SIGNATURE[] = {0xFF, 0xD8, 0xFF};

bool startsWith(std::span<const std::uint8_t> data, std::span<const std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

std::string sizeMessage(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        return "the image has no pixels (" + std::to_string(width) + " x " +
               std::to_string(height) + ")";
    }
    return "its size " + std::to_string(width) + " x " + std::to_string(height) +
           " is beyond what a bitmap can hold (each side 1 to " +
           std::to_string(BitmapData::MAX_SIDE) + " pixels, at most " +
           std::to_string(BitmapData::MAX_PIXELS) + " pixels)";
}

// The decoders write R, G, B, A bytes into the bitmap's pixel memory; this
// turns them into the bitmap's ARGB values in place.
void bytesToArgb(BitmapData& bitmap) {
    for (std::uint32_t& pixel : bitmap.mutablePixels()) {
        std::uint8_t b[4];
        std::memcpy(b, &pixel, 4);
        pixel = bitmap.storedForm(std::uint32_t{b[3]} << 24 | std::uint32_t{b[0]} << 16 |
                                  std::uint32_t{b[1]} << 8 | b[2]);
    }
}

// State of one PNG decode. libpng reports failures by jumping back to
// readPng, so everything with a destructor lives here, outside that frame.
struct PngRead {
    std::span<const std::uint8_t> input;
    std::size_t offset = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char libraryMessage[256] = {};
    std::string refusal;
    std::shared_ptr<BitmapData> bitmap;

    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
    void refuseSize(std::int64_t width, std::int64_t height) {
        refusal = sizeMessage(width, height);
    }
    std::uint8_t* allocate(std::int32_t width, std::int32_t height, bool transparent) {
        bitmap = std::make_shared<BitmapData>(width, height, transparent, 0);
        return reinterpret_cast<std::uint8_t*>(bitmap->mutablePixels().data());
    }
};

void onPngError(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->libraryMessage, sizeof read->libraryMessage, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {
    // Warnings concern chunks that libpng skips; the image itself is intact.
}

void onPngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->input.size() - read->offset < length) png_error(png, "the data ends early");
    std::memcpy(out, read->input.data() + read->offset, length);
    read->offset += length;
}

// Every libpng call that may fail. Holds no object with a destructor, since
// a failure leaves through longjmp; returns false on failure.
bool readPng(PngRead* read) {
    if (setjmp(png_jmpbuf(read->png))) return false;
    png_set_read_fn(read->png, read, onPngRead);
    // A checksum error in an ancillary chunk would otherwise drop the chunk
    // quietly; a damaged transparency chunk would then turn into opaque pixels.
    png_set_crc_action(read->png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
    png_read_info(read->png, read->info);

    const png_uint_32 width = png_get_image_width(read->png, read->info);
    const png_uint_32 height = png_get_image_height(read->png, read->info);
    if (!BitmapData::validSize(width, height)) {
        read->refuseSize(width, height);
        return false;
    }
    const int colorType = png_get_color_type(read->png, read->info);
    const bool transparent = (colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                             png_get_valid(read->png, read->info, PNG_INFO_tRNS) != 0;

    // Whatever the stored form, rows arrive as 8-bit R, G, B, A.
    png_set_expand(read->png);
    png_set_scale_16(read->png);
    png_set_gray_to_rgb(read->png);
    png_set_add_alpha(read->png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(read->png);
    png_read_update_info(read->png, read->info);
    if (png_get_rowbytes(read->png, read->info) != std::size_t{width} * 4) {
        png_error(read->png, "unexpected row layout after conversion");
    }

    std::uint8_t* rows = read->allocate(static_cast<std::int32_t>(width),
                                        static_cast<std::int32_t>(height), transparent);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(read->png, rows + std::size_t{y} * width * 4, nullptr);
        }
    }
    // Reads up to the end marker, so that a file cut after its pixels fails too.
    png_read_end(read->png, nullptr);
    return true;
}

struct TurboHandle {
    tjhandle handle = tjInitDecompress();
    ~TurboHandle() {
        if (handle) tjDestroy(handle);
    }
};

}  // namespace

std::shared_ptr<BitmapData> ImageDecoder::decode(std::span<const std::uint8_t> data) {
    if (data.empty()) throw Error("Cannot decode image: the data is empty");
    if (startsWith(data, PNG_SIGNATURE)) return decodePng(data);
    if (startsWith(data, JPEG_SIGNATURE)) return decodeJpeg(data);
    throw Error("Cannot decode image: the data is neither PNG nor JPEG");
}

std::shared_ptr<BitmapData> ImageDecoder::decodePng(std::span<const std::uint8_t> data) {
    PngRead read;
    read.input = data;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, onPngError, onPngWarning);
    if (read.png) read.info = png_create_info_struct(read.png);
    if (!read.png || !read.info) throw Error("Cannot decode PNG image: out of memory");
    if (!readPng(&read)) {
        throw Error("Cannot decode PNG image: " +
                    (read.refusal.empty() ? std::string(read.libraryMessage) : read.refusal));
    }
    bytesToArgb(*read.bitmap);
    return std::move(read.bitmap);
}

std::shared_ptr<BitmapData> ImageDecoder::decodeJpeg(std::span<const std::uint8_t> data) {
    if (data.size() > ULONG_MAX) throw Error("Cannot decode JPEG image: the data is too long");
    TurboHandle turbo;
    if (!turbo.handle) {
        throw Error(std::string("Cannot decode JPEG image: ") + tjGetErrorStr2(nullptr));
    }
    const auto fail = [&turbo]() -> Error {
        return Error(std::string("Cannot decode JPEG image: ") + tjGetErrorStr2(turbo.handle));
    };
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(turbo.handle, data.data(), data.size(), &width, &height, &subsampling,
                            &colorspace) != 0) {
        throw fail();
    }
    if (!BitmapData::validSize(width, height)) {
        throw Error("Cannot decode JPEG image: " + sizeMessage(width, height));
    }
    auto bitmap = std::make_shared<BitmapData>(width, height, false, 0);
    auto* rows = reinterpret_cast<unsigned char*>(bitmap->mutablePixels().data());
    // A warning (such as data that ends early) means missing or made-up
    // pixels: it fails the decode like an error does.
    if (tjDecompress2(turbo.handle, data.data(), data.size(), rows, width, width * 4, height,
                      TJPF_RGBA, TJFLAG_STOPONWARNING | TJFLAG_ACCURATEDCT) != 0) {
        throw fail();
    }
    bytesToArgb(*bitmap);
    return bitmap;
}

}  // namespace velmora::native::display

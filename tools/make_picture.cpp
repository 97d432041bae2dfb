// Writes the application's picture, application/app/assets/picture.jpg: a 320 x 240
// image whose mistakes show at a glance when it is drawn flipped, offset or
// cut wrongly. Four quadrants of distinct colours, a dark grid line every 16
// pixels, a marker of its own colour in each corner, and a top-left 150 x 80
// area in a colour found nowhere else, framed on its right and bottom edges.
//
//   make_picture OUT.jpg          writes the picture
//   make_picture --check FILE     exit 0 when FILE holds exactly what it writes
//
// The encoder's integer DCT gives the same bytes with and without its SIMD
// paths, so the committed file can be compared byte for byte.
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320, HEIGHT = 240;
constexpr int AREA_WIDTH = 150, AREA_HEIGHT = 80;
constexpr int GRID = 16, MARKER = 12, FRAME = 2;
constexpr int QUALITY = 95;

constexpr std::uint32_t TOP_LEFT = 0xC83C32, TOP_RIGHT = 0x32A046, BOTTOM_LEFT = 0x3250C8,
                        BOTTOM_RIGHT = 0xDCB432, AREA = 0xF5A0DC, AREA_FRAME = 0x7F1F3F,
                        GRID_LINE = 0x1E1E1E;
// Top-left, top-right, bottom-left, bottom-right.
constexpr std::uint32_t MARKERS[4] = {0x8000FF, 0x000000, 0x00FFFF, 0xFF00FF};

std::uint32_t colourAt(int x, int y) {
    const bool left = x < WIDTH / 2, top = y < HEIGHT / 2;
    const bool markerX = x < MARKER || x >= WIDTH - MARKER;
    const bool markerY = y < MARKER || y >= HEIGHT - MARKER;
    if (markerX && markerY) return MARKERS[(top ? 0 : 2) + (left ? 0 : 1)];
    if (x % GRID == 0 || y % GRID == 0) return GRID_LINE;
    if (x < AREA_WIDTH && y < AREA_HEIGHT) {
        const bool edge = x >= AREA_WIDTH - FRAME || y >= AREA_HEIGHT - FRAME;
        return edge ? AREA_FRAME : AREA;
    }
    if (top) return left ? TOP_LEFT : TOP_RIGHT;
    return left ? BOTTOM_LEFT : BOTTOM_RIGHT;
}

std::vector<unsigned char> encode() {
    std::vector<unsigned char> rgb(std::size_t(WIDTH) * HEIGHT * 3);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const std::uint32_t c = colourAt(x, y);
            unsigned char* p = &rgb[(std::size_t(y) * WIDTH + x) * 3];
            p[0] = static_cast<unsigned char>(c >> 16);
            p[1] = static_cast<unsigned char>(c >> 8);
            p[2] = static_cast<unsigned char>(c);
        }
    }
    tjhandle handle = tjInitCompress();
    if (!handle) return {};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Full-resolution colour keeps the quadrant edges sharp.
    const int failed = tjCompress2(handle, rgb.data(), WIDTH, 0, HEIGHT, TJPF_RGB, &jpeg, &size,
                                   TJSAMP_444, QUALITY, TJFLAG_ACCURATEDCT);
    std::vector<unsigned char> out;
    if (failed == 0)
        out.assign(jpeg, jpeg + size);
    else
        std::fprintf(stderr, "make_picture: %s\n", tjGetErrorStr2(handle));
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!check && argc != 2) {
        std::fprintf(stderr, "usage: make_picture OUT.jpg | make_picture --check FILE\n");
        return 2;
    }
    const std::vector<unsigned char> picture = encode();
    if (picture.empty()) return 1;
    const std::string path = argv[check ? 2 : 1];
    if (check) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> committed((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>());
        if (committed == picture) return 0;
        std::fprintf(stderr, "%s is not what make_picture writes; run make_picture %s\n",
                     path.c_str(), path.c_str());
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_picture: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

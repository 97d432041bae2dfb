// Draws a text field in each of the host text engine's faces (and a slanted
// one) into a bitmap, and writes to standard output the font files the
// process has open, one "font <path>" line each, then "pixels <width>
// <height>" and the bitmap's ARGB values in the machine's byte order. An
// error of the engine goes to standard error, with status 1. The engine
// reads the font configuration once per process, so a test that gives
// fontconfig a configuration of its own runs this program.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "native/Error.h"
#include "native/display/BitmapData.h"
#include "native/geom/Matrix.h"
#include "native/text/TextField.h"

int main() {
    try {
        auto field = std::make_shared<native::text::TextField>();
        field->setWidth(300);
        field->setHeight(80);
        field->setMultiline(true);
        field->setHtmlText(
            "<font face=\"DejaVu Sans\" size=\"16\">Sans Wjq <b>Bold Wjq</b> <i>Slant</i></font>"
            "<br><font face=\"DejaVu Sans Mono\" size=\"16\">Mono Wjq <b>Bold Wjq</b></font>"
            "<br><font face=\"DejaVu Serif\" size=\"16\">Serif Wjq <b>Bold Wjq</b></font>");
        auto bitmap = std::make_shared<native::display::BitmapData>(300, 80, true, 0);
        bitmap->draw(field, std::make_shared<native::geom::Matrix>());
        // FreeType maps the faces it has open: those are the fonts drawn with.
        std::ifstream maps("/proc/self/maps");
        std::string fonts;
        for (std::string line; std::getline(maps, line);) {
            const auto path = line.find('/');
            if (path == std::string::npos || !line.ends_with(".ttf")) continue;
            const std::string entry = "font " + line.substr(path) + "\n";
            if (fonts.find(entry) == std::string::npos) fonts += entry;
        }
        std::cout << fonts << "pixels " << bitmap->width() << " " << bitmap->height() << "\n";
        const auto values = bitmap->pixels();
        std::cout.write(reinterpret_cast<const char*>(values.data()),
                        static_cast<std::streamsize>(values.size_bytes()));
        return std::cout.good() ? 0 : 1;
    } catch (const native::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}

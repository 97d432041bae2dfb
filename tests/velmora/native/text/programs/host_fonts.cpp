// The host text engine in a process of its own: the engine reads the font
// configuration once per process, so a test that gives fontconfig a
// configuration of its own runs this program.
//
//   host_fonts            draws a text field in each of the engine's faces
//   host_fonts sans       draws one in DejaVu Sans alone
//       into a bitmap, and writes to standard output the font files the
//       process has open, one "font <path>" line each, then "pixels <width>
//       <height>" and the bitmap's ARGB values in the machine's byte order;
//       the engine's errors go to standard error, and any makes the status 1.
//   host_fonts scene PNG [bold]
//       runs a framework scene headless for 3 frames and writes its frame to
//       PNG, as a program's run does, with the runner's status and lines on
//       standard error: a 40 x 40 red quad at (10, 10) and, beside it, a
//       text field at (60, 10), 100 x 40, of black "Wjq" in DejaVu Sans;
//       with "bold", a second such field below it (at (60, 60)) in bold.
//       Each frame changes the fields' text (a trailing space comes and
//       goes), so that every frame lays it out and asks for its face again.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "velmora/core/Velmora.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/events/Event.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/runner/HeadlessDriver.h"
#include "velmora/native/runner/RunnerOptions.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/utils/UncaughtErrors.h"
#include "velmora/text/TextField.h"

namespace {

int drawField(const std::string& htmlText) {
    auto field = std::make_shared<velmora::native::text::TextField>();
    field->setWidth(300);
    field->setHeight(80);
    field->setMultiline(true);
    field->setHtmlText(htmlText);
    auto bitmap = std::make_shared<velmora::native::display::BitmapData>(300, 80, true, 0);
    bitmap->draw(field, std::make_shared<velmora::native::geom::Matrix>());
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
    return std::cout.good() && velmora::native::utils::UncaughtErrors::count() == 0 ? 0 : 1;
}

int runScene(const std::string& png, bool bold) {
    const auto root = std::make_shared<velmora::native::Class>("Root", [bold] {
        auto scene = std::make_shared<velmora::display::Sprite>();
        auto quad = std::make_shared<velmora::display::Quad>(40, 40, 0xFF0000);
        quad->setX(10);
        quad->setY(10);
        scene->addChild(quad);
        for (int i = 0; i < (bold ? 2 : 1); ++i) {
            auto field = std::make_shared<velmora::text::TextField>(
                100, 40, std::string("Wjq"), std::string("DejaVu Sans"), 24, 0x000000, i == 1);
            field->setX(60);
            field->setY(10 + 50 * i);
            scene->addChild(field);
            field->addEventListener(
                velmora::events::Event::ENTER_FRAME,
                velmora::native::Function::of([field = field.get()] {
                    field->setText(std::string(field->text() == "Wjq" ? "Wjq " : "Wjq"));
                }));
        }
        return scene;
    });
    const auto mainClass = std::make_shared<velmora::native::Class>("Main", [root] {
        auto main = std::make_shared<velmora::native::display::Sprite>();
        main->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                               velmora::native::Function::of([root, main = main.get()] {
                                   velmora::core::Velmora::create(root, main->stage())->start();
                               }));
        return main;
    });
    velmora::native::runner::RunnerOptions options;
    options.headless = true;
    options.frames = 3;
    options.png = png;
    options.width = 200;
    options.height = 120;
    return velmora::native::runner::HeadlessDriver::run(options, mainClass, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    try {
        if (mode == "scene" && argc >= 3) {
            return runScene(argv[2], argc >= 4 && std::string(argv[3]) == "bold");
        }
        if (mode == "sans") {
            return drawField("<font face=\"DejaVu Sans\" size=\"16\">Sans Wjq</font>");
        }
        return drawField(
            "<font face=\"DejaVu Sans\" size=\"16\">Sans Wjq <b>Bold Wjq</b> <i>Slant</i></font>"
            "<br><font face=\"DejaVu Sans Mono\" size=\"16\">Mono Wjq <b>Bold Wjq</b></font>"
            "<br><font face=\"DejaVu Serif\" size=\"16\">Serif Wjq <b>Bold Wjq</b></font>");
    } catch (const velmora::native::Error& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}

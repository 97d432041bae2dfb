// The host text engine finds its six faces through fontconfig, wherever the
// system keeps them, each when a text first asks for it. The engine reads
// the font configuration once per process, so each case runs the host_fonts
// program with a configuration of its own (FONTCONFIG_FILE) whose only
// folder the case fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChildProcess.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/ImageDecoder.h"
#include "velmora/native/display/PixelTestSupport.h"

namespace {

namespace fs = std::filesystem;

// What host_fonts wrote: the font files it drew with and its bitmap.
struct Drawing {
    std::set<std::string> fonts;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

Drawing drawingIn(const std::string& output) {
    Drawing drawing;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("font ")) drawing.fonts.insert(line.substr(5));
        if (!line.starts_with("pixels ")) continue;
        std::istringstream(line.substr(7)) >> drawing.width >> drawing.height;
        const std::size_t count = static_cast<std::size_t>(drawing.width) * drawing.height;
        drawing.pixels.resize(count);
        in.read(reinterpret_cast<char*>(drawing.pixels.data()),
                static_cast<std::streamsize>(count * sizeof(std::uint32_t)));
        if (static_cast<std::size_t>(in.gcount()) != count * sizeof(std::uint32_t)) {
            drawing.pixels.clear();
        }
        break;
    }
    return drawing;
}

// host_fonts run to its end; with a configuration file, fontconfig reads
// that one instead of the system's.
struct Outcome {
    std::string ending, errors;
    Drawing drawing;
};

Outcome runHostFonts(const std::string& configuration = "",
                     const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command{HOST_FONTS_PROGRAM};
    if (!configuration.empty()) {
        command = {"/usr/bin/env", "FONTCONFIG_FILE=" + configuration, HOST_FONTS_PROGRAM};
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    app_test::ChildProcess child(command);
    child.wait(std::chrono::seconds(60));
    return {child.ending(), child.errors(), drawingIn(child.output())};
}

// A folder of the test's own holding fonts/, the fonts given to it, and a
// fontconfig configuration whose only font folder is fonts/.
class FontFolder {
public:
    explicit FontFolder(const std::vector<std::string>& fonts) {
        static int serial = 0;
        mRoot = fs::path(::testing::TempDir()) /
                ("host_fonts_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        fs::create_directories(mRoot / "fonts");
        for (const auto& font : fonts)
            fs::copy_file(font, mRoot / "fonts" / fs::path(font).filename());
        std::ofstream(mRoot / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (mRoot / "fonts").string()
            << "</dir>\n  <cachedir>" << (mRoot / "cache").string()
            << "</cachedir>\n</fontconfig>\n";
    }
    ~FontFolder() {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    FontFolder(const FontFolder&) = delete;
    FontFolder& operator=(const FontFolder&) = delete;

    std::string configuration() const { return (mRoot / "fonts.conf").string(); }
    std::string file(const std::string& name) const { return (mRoot / name).string(); }
    std::string fonts() const { return (mRoot / "fonts").string() + "/"; }

private:
    fs::path mRoot;
};

// The files of the engine's six faces, as the fonts' makers name them.
const std::set<std::string> SIX_FILES = {
    "DejaVuSans.ttf",          "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",     "DejaVuSerif-Bold.ttf",
};

// host_fonts under the system's configuration, run once per process: drawn
// with the six files.
const Drawing& systemDrawing() {
    static const Outcome run = runHostFonts();
    EXPECT_EQ(run.ending, "exited with 0") << run.errors;
    std::set<std::string> names;
    for (const auto& font : run.drawing.fonts)
        names.insert(fs::path(font).filename().string());
    EXPECT_EQ(names, SIX_FILES);
    EXPECT_EQ(run.drawing.fonts.size(), SIX_FILES.size());
    return run.drawing;
}

TEST(PangoTextEngineTest, TextIsTheSameWithTheFontsInAFolderOfItsOwn) {
    const Drawing& system = systemDrawing();
    ASSERT_EQ(system.fonts.size(), SIX_FILES.size());
    const FontFolder folder({system.fonts.begin(), system.fonts.end()});
    const Outcome own = runHostFonts(folder.configuration());
    ASSERT_EQ(own.ending, "exited with 0") << own.errors;
    EXPECT_EQ(app_test::sanitizerReports(own.errors), "");
    // Drawn with the six copies, and with nothing of the system's folders.
    EXPECT_EQ(own.drawing.fonts.size(), SIX_FILES.size());
    for (const auto& font : own.drawing.fonts)
        EXPECT_TRUE(font.starts_with(folder.fonts())) << font;
    // The same pixels: every channel within 1.
    ASSERT_EQ(own.drawing.width, system.width);
    ASSERT_EQ(own.drawing.height, system.height);
    ASSERT_EQ(own.drawing.pixels.size(), system.pixels.size());
    ASSERT_FALSE(own.drawing.pixels.empty());
    int inked = 0, differing = 0;
    for (std::size_t i = 0; i < own.drawing.pixels.size(); ++i) {
        const std::uint32_t a = own.drawing.pixels[i], b = system.pixels[i];
        if (pixels::alpha(a) > 128) ++inked;
        for (int shift : {0, 8, 16, 24}) {
            if (std::abs(static_cast<int>(a >> shift & 0xFF) -
                         static_cast<int>(b >> shift & 0xFF)) > 1) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // Three lines of text were drawn, not an empty bitmap: their dark pixels
    // cover about a tenth of its 24,000; at least 1,000 are asked.
    EXPECT_GT(inked, 1000);
}

// How often `part` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The folders that hold the six faces on this system.
std::set<fs::path> fontFolders() {
    std::set<fs::path> folders;
    for (const auto& font : systemDrawing().fonts)
        folders.insert(fs::path(font).parent_path());
    return folders;
}

// The system's faces but those left out, and the stand-ins, which must be
// found beside the six.
std::vector<std::string> facesFor(const std::set<std::string>& leftOut,
                                  const std::vector<std::string>& standIns) {
    std::vector<std::string> kept;
    for (const auto& font : systemDrawing().fonts) {
        if (!leftOut.contains(fs::path(font).filename().string())) kept.push_back(font);
    }
    for (const auto& name : standIns) {
        for (const auto& folder : fontFolders()) {
            if (fs::exists(folder / name)) kept.push_back((folder / name).string());
        }
    }
    return kept;
}

// A face that a text asks for and the configuration lacks is named, once,
// with why (its family missing, or only that face of it) and the package
// that carries it; the program's status says so.
void expectMissingFaceTold(const std::vector<std::string>& fonts, const char* face,
                           const std::string& why) {
    const FontFolder folder(fonts);
    const Outcome run = runHostFonts(folder.configuration());
    EXPECT_EQ(run.ending, "exited with 1");
    EXPECT_EQ(
        occurrences(run.errors, std::string("The text engine's font ") + face + " was not found"),
        1u)
        << run.errors;
    EXPECT_NE(run.errors.find(std::string(face) + " was not found: fontconfig lists " + why + "."),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("fonts-dejavu-core"), std::string::npos) << run.errors;
    EXPECT_EQ(app_test::sanitizerReports(run.errors), "");
}

TEST(PangoTextEngineTest, AMissingFaceIsNamedOnceWithThePackageThatCarriesIt) {
    ASSERT_EQ(systemDrawing().fonts.size(), SIX_FILES.size());
    struct Case {
        const char* name;
        std::set<std::string> leftOut;
        const char* face;
        const char* why;  // after "fontconfig lists "
    };
    const Case cases[] = {
        {"an empty folder", SIX_FILES, "DejaVu Sans", "no font of the family \"DejaVu Sans\""},
        {"the regular sans left out",
         {"DejaVuSans.ttf"},
         "DejaVu Sans",
         "the family \"DejaVu Sans\", but not its regular face"},
        {"the mono family left out",
         {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
         "DejaVu Sans Mono",
         "no font of the family \"DejaVu Sans Mono\""},
        {"the bold serif left out",
         {"DejaVuSerif-Bold.ttf"},
         "DejaVu Serif Bold",
         "the family \"DejaVu Serif\", but not its bold face"},
        {"the regular sans alone",
         {"DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",
          "DejaVuSerif-Bold.ttf"},
         "DejaVu Sans Bold",
         "the family \"DejaVu Sans\", but not its bold face"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectMissingFaceTold(facesFor(c.leftOut, {}), c.face, c.why);
    }
}

// Other faces of a missing face's family (those of the larger DejaVu set,
// where the system has them beside the six) do not stand in for it.
TEST(PangoTextEngineTest, AnotherFaceOfItsFamilyDoesNotStandInForAMissingFace) {
    ASSERT_EQ(systemDrawing().fonts.size(), SIX_FILES.size());
    struct Case {
        const char* name;
        std::set<std::string> leftOut;
        std::vector<std::string> standIns;
        const char* face;
        const char* why;  // after "fontconfig lists "
    };
    const Case cases[] = {
        {"the regular sans left out",
         {"DejaVuSans.ttf"},
         {"DejaVuSans-Oblique.ttf", "DejaVuSans-ExtraLight.ttf", "DejaVuSansCondensed.ttf"},
         "DejaVu Sans",
         "the family \"DejaVu Sans\", but not its regular face"},
        {"the bold serif left out",
         {"DejaVuSerif-Bold.ttf"},
         {"DejaVuSerif-BoldItalic.ttf", "DejaVuSerifCondensed-Bold.ttf"},
         "DejaVu Serif Bold",
         "the family \"DejaVu Serif\", but not its bold face"},
    };
    std::string absent;
    for (const Case& c : cases) {
        for (const auto& name : c.standIns) {
            bool found = false;
            for (const auto& folder : fontFolders())
                found = found || fs::exists(folder / name);
            if (!found) absent += " " + name;
        }
    }
    if (!absent.empty()) {
        GTEST_SKIP() << "The stand-in faces are not installed beside the six (the larger DejaVu "
                        "set, fonts-dejavu-extra on Debian):"
                     << absent;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectMissingFaceTold(facesFor(c.leftOut, c.standIns), c.face, c.why);
    }
}

// A program needs only the faces it uses: text in DejaVu Sans alone is
// drawn with DejaVuSans.ttf the only font installed, and nothing is told.
TEST(PangoTextEngineTest, TextNeedsOnlyTheFacesItUses) {
    std::vector<std::string> sans;
    for (const auto& font : systemDrawing().fonts) {
        if (fs::path(font).filename() == "DejaVuSans.ttf") sans.push_back(font);
    }
    ASSERT_EQ(sans.size(), 1u);
    const FontFolder folder(sans);
    const Outcome run = runHostFonts(folder.configuration(), {"sans"});
    ASSERT_EQ(run.ending, "exited with 0") << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.drawing.fonts, std::set<std::string>{folder.fonts() + "DejaVuSans.ttf"});
    int inked = 0;
    for (const std::uint32_t pixel : run.drawing.pixels)
        inked += pixels::alpha(pixel) > 128;
    EXPECT_GT(inked, 100);  // "Sans Wjq" at 16 pixels covers some hundreds
}

// A face that a scene's text field asks for on every frame (its text
// changes between frames) and the system lacks: the message and the
// uncaught error come once, the rest of the scene is drawn (the quad beside the
// field, the text whose face is there), and the run ends with status 1 and
// the runner's line that the frame may not show the scene.
TEST(PangoTextEngineTest, AMissingFaceIsToldOnceAndTheRestOfTheSceneIsDrawn) {
    std::vector<std::string> sans;
    for (const auto& font : systemDrawing().fonts) {
        if (fs::path(font).filename() == "DejaVuSans.ttf") sans.push_back(font);
    }
    ASSERT_EQ(sans.size(), 1u);
    struct Case {
        const char* name;
        std::vector<std::string> fonts;
        bool bold;          // the scene has a bold field
        const char* face;   // the face told missing
        bool regularShown;  // the regular field shows its text
    };
    const Case cases[] = {
        {"DejaVu Sans alone, a bold field", sans, true, "DejaVu Sans Bold", true},
        {"no font at all", {}, false, "DejaVu Sans", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontFolder folder(c.fonts);
        const std::string png = folder.file("scene.png");
        std::vector<std::string> arguments{"scene", png};
        if (c.bold) arguments.push_back("bold");
        const Outcome run = runHostFonts(folder.configuration(), arguments);
        EXPECT_EQ(run.ending, "exited with 1");
        EXPECT_EQ(occurrences(run.errors, "was not found"), 1u) << run.errors;
        EXPECT_EQ(occurrences(run.errors,
                              std::string("The text engine's font ") + c.face + " was not found"),
                  1u)
            << run.errors;
        EXPECT_TRUE(run.errors.ends_with("The run reported 1 uncaught error: the frame in " + png +
                                         " may not show the scene\n"))
            << run.errors;
        EXPECT_EQ(app_test::sanitizerReports(run.errors), "");
        std::ifstream in(png, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(bytes.empty()) << "no frame written";
        const auto frame = velmora::native::display::ImageDecoder::decode(bytes);
        ASSERT_EQ(frame->width(), 200);
        EXPECT_EQ(frame->getPixel32(30, 30) & 0xFFFFFF, 0xFF0000u) << "the quad";
        EXPECT_EQ(frame->getPixel32(5, 100) & 0xFFFFFF, 0xFFFFFFu) << "the stage";
        // Dark pixels in the regular field's box (60, 10) to (160, 50).
        int dark = 0;
        for (int y = 10; y < 50; ++y) {
            for (int x = 60; x < 160; ++x)
                dark += (frame->getPixel32(x, y) & 0xFF) < 0x80;
        }
        if (c.regularShown) {
            EXPECT_GT(dark, 30);  // "Wjq" at 24 pixels
        } else {
            EXPECT_EQ(dark, 0);
        }
    }
}

}  // namespace

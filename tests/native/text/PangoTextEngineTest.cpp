// The host text engine finds its six faces through fontconfig, wherever the
// system keeps them. The engine reads the font configuration once per
// process, so each case runs the host_fonts program with a configuration of
// its own (FONTCONFIG_FILE) whose only folder the case fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChildProcess.h"
#include "native/display/PixelTestSupport.h"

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

Outcome runHostFonts(const std::string& configuration = "") {
    std::vector<std::string> command{HOST_FONTS_PROGRAM};
    if (!configuration.empty()) {
        command = {"/usr/bin/env", "FONTCONFIG_FILE=" + configuration, HOST_FONTS_PROGRAM};
    }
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

// A face that the configuration lacks is named with the package that
// carries it, even where other faces of its family (those of the larger
// DejaVu set too, where the system has them beside the six), or other
// families, are there to stand in for it.
TEST(PangoTextEngineTest, AMissingFaceIsNamedWithThePackageThatCarriesIt) {
    const std::set<std::string>& installed = systemDrawing().fonts;
    ASSERT_EQ(installed.size(), SIX_FILES.size());
    std::set<fs::path> folders;
    for (const auto& font : installed)
        folders.insert(fs::path(font).parent_path());
    struct Case {
        const char* name;
        std::set<std::string> leftOut;
        std::vector<std::string> standIns;  // taken from beside the six where there
        const char* face;
    };
    const Case cases[] = {
        {"an empty folder", SIX_FILES, {}, "DejaVu Sans"},
        {"the regular sans left out",
         {"DejaVuSans.ttf"},
         {"DejaVuSans-Oblique.ttf", "DejaVuSans-ExtraLight.ttf", "DejaVuSansCondensed.ttf"},
         "DejaVu Sans"},
        {"the mono family left out",
         {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
         {},
         "DejaVu Sans Mono"},
        {"the bold serif left out",
         {"DejaVuSerif-Bold.ttf"},
         {"DejaVuSerif-BoldItalic.ttf", "DejaVuSerifCondensed-Bold.ttf"},
         "DejaVu Serif Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> kept;
        for (const auto& font : installed) {
            if (!c.leftOut.contains(fs::path(font).filename().string())) kept.push_back(font);
        }
        for (const auto& name : c.standIns) {
            for (const auto& folder : folders) {
                if (fs::exists(folder / name)) kept.push_back((folder / name).string());
            }
        }
        const FontFolder folder(kept);
        const Outcome run = runHostFonts(folder.configuration());
        EXPECT_EQ(run.ending, "exited with 1");
        EXPECT_NE(
            run.errors.find(std::string("The text engine's font ") + c.face + " was not found"),
            std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("fonts-dejavu-core"), std::string::npos) << run.errors;
        EXPECT_EQ(app_test::sanitizerReports(run.errors), "");
    }
}

}  // namespace

// The sprite benchmark that users of 2D engines know, drawn by this framework
// and by two other libraries in the same run, on the same Mesa driver: N
// sprites of 32 x 32 from one 128 x 128 atlas, moving in straight lines and
// bouncing off the edges of an 800 x 600 target, each with a tint of its own,
// over a cleared background, sampled bilinearly and blended, without mipmaps.
// Every path runs the same motion code and ends its frame by reading the
// 800 x 600 RGBA picture back into memory, which also waits for the
// rasteriser to finish.
// - Velmora/N: the display tree (one Image per sprite on a sub-texture of
//   the atlas) through the main class's frame: batching, render support,
//   context, and the present that reads the back buffer back;
// - SDL2_RenderCopy/<driver>/N: SDL's 2D renderer into an 800 x 600 target
//   texture, SDL_SetTextureColorMod and SDL_RenderCopyF per sprite (batching
//   on), then glReadPixels of the target;
// - SDL2_RenderGeometry/<driver>/N: the same, one SDL_RenderGeometry call with
//   all sprites' tinted vertices;
// - SFML_VertexArray/N: one sf::VertexArray of quads drawn into an
//   sf::RenderTexture, then glReadPixels;
// - SFML_Sprite/N: one sf::Sprite per sprite, drawn one by one.
// Time is wall time per frame (fps from it); CPU is the whole process's, the
// rasteriser's threads included, per frame: the work a frame costs, which
// other load on the machine disturbs less than the wall time.
// Counters: fps, allocs_per_iter and "covered", the share of the last
// picture's pixels that differ from the background (about equal in all
// paths, so a path that draws nothing shows).
//
// SDL and SFML need an X display; without DISPLAY the program starts a
// private Xvfb. The frames are fill-bound on a software rasteriser that shares
// the machine's cores, so compare paths over interleaved repetitions:
//   sprite_peers_bench --benchmark_repetitions=3
//                      --benchmark_enable_random_interleaving=true
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <SFML/Graphics.hpp>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../tests/velmora/native/runner/sdl/XvfbServer.h"
#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/textures/Texture.h"

namespace {

constexpr int W = 800;
constexpr int H = 600;
constexpr int SIDE = 32;
constexpr int ATLAS = 128;
constexpr int CELLS_PER_ROW = ATLAS / SIDE;
constexpr int CELLS = CELLS_PER_ROW * CELLS_PER_ROW;
constexpr std::uint32_t BACKGROUND = 0x203040;

// The scene's state, and the one motion step that every path runs.
struct Swarm {
    std::vector<float> x, y, vx, vy;
    std::vector<std::uint32_t> tint;  // 0xRRGGBB
    std::vector<int> cell;

    explicit Swarm(int n) {
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < n; ++i) {
            x.push_back(next() * (W - SIDE));
            y.push_back(next() * (H - SIDE));
            vx.push_back((next() * 2 - 1) * 3);
            vy.push_back((next() * 2 - 1) * 3);
            const auto channel = [&] { return 64u + static_cast<std::uint32_t>(next() * 191); };
            tint.push_back(channel() << 16 | channel() << 8 | channel());
            cell.push_back(i % CELLS);
        }
    }

    static void bounce(float& p, float& v, float limit) {
        p += v;
        if (p < 0) {
            p = -p;
            v = -v;
        } else if (p > limit) {
            p = 2 * limit - p;
            v = -v;
        }
    }
    void step() {
        for (std::size_t i = 0; i < x.size(); ++i) {
            bounce(x[i], vx[i], W - SIDE);
            bounce(y[i], vy[i], H - SIDE);
        }
    }
    std::size_t size() const { return x.size(); }

    static int cellX(int c) { return c % CELLS_PER_ROW * SIDE; }
    static int cellY(int c) { return c / CELLS_PER_ROW * SIDE; }
};

// The atlas's pixels as RGBA bytes: in each cell an opaque disc with a
// gradient of the cell's own colour, transparent around it.
std::vector<std::uint8_t> atlasRgba() {
    std::vector<std::uint8_t> rgba(std::size_t(ATLAS) * ATLAS * 4, 0);
    for (int py = 0; py < ATLAS; ++py) {
        for (int px = 0; px < ATLAS; ++px) {
            const int c = py / SIDE * CELLS_PER_ROW + px / SIDE;
            const int dx = px % SIDE * 2 - SIDE + 1, dy = py % SIDE * 2 - SIDE + 1;
            if (dx * dx + dy * dy > SIDE * SIDE) continue;
            std::uint8_t* p = &rgba[(std::size_t(py) * ATLAS + px) * 4];
            p[0] = static_cast<std::uint8_t>(255 - c * 12);
            p[1] = static_cast<std::uint8_t>(128 + px % SIDE * 4);
            p[2] = static_cast<std::uint8_t>(c * 15);
            p[3] = 255;
        }
    }
    return rgba;
}

// The share of pixels that differ from the background colour.
double covered(std::span<const std::uint8_t> rgba) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint32_t rgb = std::uint32_t(rgba[i]) << 16 | rgba[i + 1] << 8 | rgba[i + 2];
        count += rgb != BACKGROUND;
    }
    return static_cast<double>(count) / static_cast<double>(rgba.size() / 4);
}

// Called with the path's GL context current: the label names the driver, so
// that the output shows that every path ran on the same one.
void report(benchmark::State& state, std::span<const std::uint8_t> picture) {
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["covered"] = covered(picture);
    if (const GLubyte* renderer = glGetString(GL_RENDERER))
        state.SetLabel(reinterpret_cast<const char*>(renderer));
}

// Runs the motion step and the path's frame under the allocation counter.
template <class Frame>
void run(benchmark::State& state, Swarm& swarm, Frame frame) {
    bench_support::timedCountingAllocations(state, [&] {
        swarm.step();
        frame();
    });
}

// GLVND lets a thread have a current context of one window-system API at a
// time, so each path leaves none behind.
void releaseEglContext() {
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// --- This framework --------------------------------------------------------------------------

void BM_Velmora(benchmark::State& state, int n) {
    Swarm swarm(n);
    std::span<const std::uint8_t> picture;
    {
        velmora::native::LogCapture quiet;
        auto nativeStage = std::make_shared<velmora::native::display::Stage>(W, H);
        auto velmora = bench_support::startHeadless(nativeStage, "baseline");
        velmora->stage()->setColor(BACKGROUND);

        const auto rgba = atlasRgba();
        auto bitmap = std::make_shared<velmora::native::display::BitmapData>(ATLAS, ATLAS, true, 0);
        auto pixels = bitmap->mutablePixels();
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint8_t* p = &rgba[i * 4];
            pixels[i] = std::uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
        }
        auto atlas = velmora::textures::Texture::fromBitmapData(bitmap, false);
        std::array<std::shared_ptr<velmora::textures::Texture>, CELLS> cells;
        for (int c = 0; c < CELLS; ++c) {
            cells[std::size_t(c)] = velmora::textures::Texture::fromTexture(
                atlas, std::make_shared<velmora::native::geom::Rectangle>(
                           Swarm::cellX(c), Swarm::cellY(c), SIDE, SIDE));
        }
        auto layer = std::make_shared<velmora::display::Sprite>();
        velmora->stage()->addChild(layer);
        std::vector<std::shared_ptr<velmora::display::Image>> images;
        for (int i = 0; i < n; ++i) {
            auto image = std::make_shared<velmora::display::Image>(
                cells[std::size_t(swarm.cell[std::size_t(i)])]);
            image->setColor(swarm.tint[std::size_t(i)]);
            layer->addChild(image);
            images.push_back(image);
        }
        // The present reads the back buffer back; the picture is kept there.
        velmora->context()->setPresenter([&picture](std::span<const std::uint8_t> rgba,
                                                    std::int32_t,
                                                    std::int32_t) { picture = rgba; });

        run(state, swarm, [&] {
            for (std::size_t i = 0; i < images.size(); ++i) {
                images[i]->setX(swarm.x[i]);
                images[i]->setY(swarm.y[i]);
            }
            velmora->nextFrame();
        });
        report(state, picture);
        velmora->dispose();
    }
    releaseEglContext();
}

// --- SDL2's renderer -------------------------------------------------------------------------

struct SdlScene {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    SDL_Texture* atlas = nullptr;
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(std::size_t(W) * H * 4);
    std::string failure;

    explicit SdlScene(const char* driver) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        // Naming a driver turns batching off unless asked for.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window = SDL_CreateWindow("sprite_peers_bench", 0, 0, W, H,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 ||
            std::string(info.name) != driver) {
            failure = std::string("no SDL renderer '") + driver + "': " + SDL_GetError();
            return;
        }
        target =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, W, H);
        atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                  ATLAS, ATLAS);
        const auto rgba = atlasRgba();
        SDL_UpdateTexture(atlas, nullptr, rgba.data(), ATLAS * 4);
        SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(atlas, SDL_ScaleModeLinear);
        SDL_SetRenderTarget(renderer, target);
    }
    ~SdlScene() {
        if (renderer) SDL_DestroyRenderer(renderer);  // also the textures and the GL context
        if (window) SDL_DestroyWindow(window);
    }
    SdlScene(const SdlScene&) = delete;
    SdlScene& operator=(const SdlScene&) = delete;

    void clear() {
        SDL_SetRenderDrawColor(renderer, BACKGROUND >> 16, BACKGROUND >> 8 & 0xFF,
                               BACKGROUND & 0xFF, 255);
        SDL_RenderClear(renderer);
    }
    // Sends what SDL queued; the target's frame buffer stays bound.
    void readBack() {
        SDL_RenderFlush(renderer);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    }
};

SDL_Rect cellRect(int c) {
    return SDL_Rect{Swarm::cellX(c), Swarm::cellY(c), SIDE, SIDE};
}

void BM_SdlRenderCopy(benchmark::State& state, const char* driver, int n) {
    SdlScene scene(driver);
    if (!scene.failure.empty()) return state.SkipWithError(scene.failure.c_str());
    Swarm swarm(n);
    std::array<SDL_Rect, CELLS> cells;
    for (int c = 0; c < CELLS; ++c)
        cells[std::size_t(c)] = cellRect(c);
    run(state, swarm, [&] {
        scene.clear();
        for (std::size_t i = 0; i < swarm.size(); ++i) {
            const std::uint32_t tint = swarm.tint[i];
            SDL_SetTextureColorMod(scene.atlas, tint >> 16, tint >> 8 & 0xFF, tint & 0xFF);
            const SDL_FRect to{swarm.x[i], swarm.y[i], SIDE, SIDE};
            SDL_RenderCopyF(scene.renderer, scene.atlas, &cells[std::size_t(swarm.cell[i])], &to);
        }
        scene.readBack();
    });
    report(state, scene.picture);
}

void BM_SdlRenderGeometry(benchmark::State& state, const char* driver, int n) {
    SdlScene scene(driver);
    if (!scene.failure.empty()) return state.SkipWithError(scene.failure.c_str());
    Swarm swarm(n);
    std::vector<SDL_Vertex> vertices(std::size_t(n) * 4);
    std::vector<int> indices;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t tint = swarm.tint[std::size_t(i)];
        const SDL_Color colour{static_cast<std::uint8_t>(tint >> 16),
                               static_cast<std::uint8_t>(tint >> 8),
                               static_cast<std::uint8_t>(tint), 255};
        const int c = swarm.cell[std::size_t(i)];
        for (int corner = 0; corner < 4; ++corner) {
            SDL_Vertex& v = vertices[std::size_t(i) * 4 + std::size_t(corner)];
            v.color = colour;
            v.tex_coord = {float(Swarm::cellX(c) + corner % 2 * SIDE) / ATLAS,
                           float(Swarm::cellY(c) + corner / 2 * SIDE) / ATLAS};
        }
        const int v = i * 4;
        indices.insert(indices.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
    }
    run(state, swarm, [&] {
        scene.clear();
        for (std::size_t i = 0; i < swarm.size(); ++i) {
            for (std::size_t corner = 0; corner < 4; ++corner) {
                vertices[i * 4 + corner].position = {swarm.x[i] + float(corner % 2 * SIDE),
                                                     swarm.y[i] + float(corner / 2 * SIDE)};
            }
        }
        SDL_RenderGeometry(scene.renderer, scene.atlas, vertices.data(), n * 4, indices.data(),
                           n * 6);
        scene.readBack();
    });
    report(state, scene.picture);
}

// --- SFML's graphics module ------------------------------------------------------------------

struct SfmlScene {
    sf::RenderTexture target;
    sf::Texture atlas;
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(std::size_t(W) * H * 4);
    std::string failure;

    SfmlScene() {
        if (!target.create(W, H) || !atlas.create(ATLAS, ATLAS)) {
            failure = "no SFML render texture";
            return;
        }
        atlas.update(atlasRgba().data());
        atlas.setSmooth(true);
    }
    ~SfmlScene() { target.setActive(false); }
    SfmlScene(const SfmlScene&) = delete;
    SfmlScene& operator=(const SfmlScene&) = delete;

    void clear() { target.clear(sf::Color(BACKGROUND << 8 | 0xFF)); }
    // The render texture's frame buffer is bound while it is active.
    void readBack() {
        target.display();
        target.setActive(true);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    }
};

sf::Color sfmlTint(std::uint32_t tint) {
    return sf::Color(tint << 8 | 0xFF);
}

void BM_SfmlVertexArray(benchmark::State& state, int n) {
    SfmlScene scene;
    if (!scene.failure.empty()) return state.SkipWithError(scene.failure.c_str());
    Swarm swarm(n);
    sf::VertexArray quads(sf::Quads, std::size_t(n) * 4);
    for (std::size_t i = 0; i < swarm.size(); ++i) {
        const int c = swarm.cell[i];
        // Corners in the order of a quad's outline.
        const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (std::size_t k = 0; k < 4; ++k) {
            quads[i * 4 + k].color = sfmlTint(swarm.tint[i]);
            quads[i * 4 + k].texCoords =
                sf::Vector2f(float(Swarm::cellX(c) + corners[k][0] * SIDE),
                             float(Swarm::cellY(c) + corners[k][1] * SIDE));
        }
    }
    run(state, swarm, [&] {
        scene.clear();
        for (std::size_t i = 0; i < swarm.size(); ++i) {
            const float x = swarm.x[i], y = swarm.y[i];
            quads[i * 4].position = {x, y};
            quads[i * 4 + 1].position = {x + SIDE, y};
            quads[i * 4 + 2].position = {x + SIDE, y + SIDE};
            quads[i * 4 + 3].position = {x, y + SIDE};
        }
        scene.target.draw(quads, &scene.atlas);
        scene.readBack();
    });
    report(state, scene.picture);
}

void BM_SfmlSprite(benchmark::State& state, int n) {
    SfmlScene scene;
    if (!scene.failure.empty()) return state.SkipWithError(scene.failure.c_str());
    Swarm swarm(n);
    std::vector<sf::Sprite> sprites;
    for (std::size_t i = 0; i < swarm.size(); ++i) {
        const int c = swarm.cell[i];
        sprites.emplace_back(scene.atlas,
                             sf::IntRect(Swarm::cellX(c), Swarm::cellY(c), SIDE, SIDE));
        sprites.back().setColor(sfmlTint(swarm.tint[i]));
    }
    run(state, swarm, [&] {
        scene.clear();
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            sprites[i].setPosition(swarm.x[i], swarm.y[i]);
            scene.target.draw(sprites[i]);
        }
        scene.readBack();
    });
    report(state, scene.picture);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::unique_ptr<runner_test::XvfbServer> xvfb;
    if (!std::getenv("DISPLAY")) {
        xvfb = std::make_unique<runner_test::XvfbServer>();
        if (!xvfb->running()) std::fprintf(stderr, "%s\n", xvfb->failure().c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) std::fprintf(stderr, "SDL: %s\n", SDL_GetError());

    // By N, so that every path meets the machine in about the same state.
    for (const int n : {1000, 10000, 100000}) {
        const auto add = [n](const std::string& name, auto function, auto... args) {
            benchmark::RegisterBenchmark((name + "/" + std::to_string(n)).c_str(), function,
                                         args..., n)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        };
        add("Velmora", BM_Velmora);
        for (const char* driver : {"opengl", "opengles2"}) {
            add(std::string("SDL2_RenderCopy/") + driver, BM_SdlRenderCopy, driver);
            add(std::string("SDL2_RenderGeometry/") + driver, BM_SdlRenderGeometry, driver);
        }
        add("SFML_VertexArray", BM_SfmlVertexArray);
        add("SFML_Sprite", BM_SfmlSprite);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}

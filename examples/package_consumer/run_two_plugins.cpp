// A host program that loads two plugins, each linking its own copy of
// Velmora (quad_plugin.cpp: one draws a red quad, the other a blue one),
// with dlopen's RTLD_LOCAL, draws frames in each by turns and checks each
// plugin's frame: its own quad in the middle, its grey stage in the corner.
//
//   run_two_plugins path/to/red_plugin.so path/to/blue_plugin.so
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

struct Plugin {
    const char* path;
    std::uint32_t colour;  // its quad's, 0xRRGGBB
    void* library = nullptr;
    void* (*open)() = nullptr;
    bool (*frame)(void*, std::uint32_t*, std::uint32_t*) = nullptr;
    void (*close)(void*) = nullptr;
    void* scene = nullptr;
};

constexpr std::uint32_t BACKGROUND = 0x808080;
// A channel may be off by this much: a GPU's rounding, not another colour.
constexpr int TOLERANCE = 2;

bool near(std::uint32_t got, std::uint32_t want) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > TOLERANCE) {
            return false;
        }
    }
    return true;
}

bool load(Plugin& plugin) {
    plugin.library = dlopen(plugin.path, RTLD_NOW | RTLD_LOCAL);
    if (plugin.library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", plugin.path, dlerror());
        return false;
    }
    plugin.open = reinterpret_cast<void* (*)()>(dlsym(plugin.library, "quad_plugin_open"));
    plugin.frame = reinterpret_cast<bool (*)(void*, std::uint32_t*, std::uint32_t*)>(
        dlsym(plugin.library, "quad_plugin_frame"));
    plugin.close = reinterpret_cast<void (*)(void*)>(dlsym(plugin.library, "quad_plugin_close"));
    if (!plugin.open || !plugin.frame || !plugin.close) {
        std::fprintf(stderr, "%s lacks the plugin's functions\n", plugin.path);
        return false;
    }
    plugin.scene = plugin.open();
    return plugin.scene != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RED_PLUGIN BLUE_PLUGIN\n", argv[0]);
        return 2;
    }
    Plugin plugins[] = {{argv[1], 0xFF0000}, {argv[2], 0x0000FF}};
    for (Plugin& plugin : plugins) {
        if (!load(plugin)) return 1;
    }
    int failures = 0;
    for (int round = 1; round <= 3; ++round) {
        for (Plugin& plugin : plugins) {
            std::uint32_t middle = 0, corner = 0;
            if (!plugin.frame(plugin.scene, &middle, &corner)) return 1;
            if (!near(middle, plugin.colour) || !near(corner, BACKGROUND)) {
                std::fprintf(stderr,
                             "frame %d of %s: middle %06X, corner %06X instead of its quad's "
                             "%06X and its stage's %06X\n",
                             round, plugin.path, middle, corner, plugin.colour, BACKGROUND);
                ++failures;
            }
        }
    }
    for (Plugin& plugin : plugins) {
        plugin.close(plugin.scene);
        dlclose(plugin.library);
    }
    return failures == 0 ? 0 : 1;
}

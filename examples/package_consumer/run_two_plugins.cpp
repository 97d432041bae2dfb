// A host program that loads two plugins, each linking its own copy of
// Velmora (quad_plugin.cpp: one draws a red quad, the other a blue one),
// with dlopen's RTLD_LOCAL (RTLD_GLOBAL with --global), draws frames in each
// by turns and checks each plugin's frame: its own quad in the middle, its
// grey stage in the corner. Then it unloads both with dlclose, the red one
// first, and checks that each has left the process; loads them again and
// checks that each is a fresh copy (its first scene) that draws; and unloads
// them once more. With --global it loads, draws and unloads them once,
// without asking whether they left: the GPU driver, loaded after the first
// plugin, binds to what that plugin's own code exports (the standard
// library's instances keep default visibility) and so keeps it loaded.
//
//   run_two_plugins [--global] path/to/red_plugin.so path/to/blue_plugin.so
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

struct Plugin {
    const char* path;
    std::uint32_t colour;  // its quad's, 0xRRGGBB
    void* library = nullptr;
    void* (*open)() = nullptr;
    bool (*frame)(void*, std::uint32_t*, std::uint32_t*) = nullptr;
    void (*close)(void*) = nullptr;
    int (*scenesOpened)() = nullptr;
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

template <class Function>
Function entry(const Plugin& plugin, const char* name) {
    return reinterpret_cast<Function>(dlsym(plugin.library, name));
}

bool load(Plugin& plugin, int mode) {
    plugin.library = dlopen(plugin.path, RTLD_NOW | mode);
    if (plugin.library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", plugin.path, dlerror());
        return false;
    }
    plugin.open = entry<void* (*)()>(plugin, "quad_plugin_open");
    plugin.frame =
        entry<bool (*)(void*, std::uint32_t*, std::uint32_t*)>(plugin, "quad_plugin_frame");
    plugin.close = entry<void (*)(void*)>(plugin, "quad_plugin_close");
    plugin.scenesOpened = entry<int (*)()>(plugin, "quad_plugin_scenes_opened");
    if (!plugin.open || !plugin.frame || !plugin.close || !plugin.scenesOpened) {
        std::fprintf(stderr, "%s lacks the plugin's functions\n", plugin.path);
        return false;
    }
    plugin.scene = plugin.open();
    return plugin.scene != nullptr;
}

// The number of frames that did not show the plugin's quad on its stage;
// -1 when the plugin failed to draw.
int framesAmiss(Plugin (&plugins)[2], int rounds) {
    int amiss = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (Plugin& plugin : plugins) {
            std::uint32_t middle = 0, corner = 0;
            if (!plugin.frame(plugin.scene, &middle, &corner)) return -1;
            if (!near(middle, plugin.colour) || !near(corner, BACKGROUND)) {
                std::fprintf(stderr,
                             "frame %d of %s: middle %06X, corner %06X instead of its quad's "
                             "%06X and its stage's %06X\n",
                             round, plugin.path, middle, corner, plugin.colour, BACKGROUND);
                ++amiss;
            }
        }
    }
    return amiss;
}

// Closes the plugin's scene and unloads it; false, said on stderr, when it
// is to leave and the library is still loaded afterwards.
bool unload(Plugin& plugin, bool toLeave) {
    plugin.close(plugin.scene);
    dlclose(plugin.library);
    if (!toLeave) return true;
    void* kept = dlopen(plugin.path, RTLD_NOW | RTLD_NOLOAD);
    if (kept == nullptr) return true;
    std::fprintf(stderr, "%s is still loaded after dlclose\n", plugin.path);
    dlclose(kept);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool global = argc == 4 && std::strcmp(argv[1], "--global") == 0;
    if (argc != 3 && !global) {
        std::fprintf(stderr, "usage: %s [--global] RED_PLUGIN BLUE_PLUGIN\n", argv[0]);
        return 2;
    }
    const int mode = global ? RTLD_GLOBAL : RTLD_LOCAL;
    Plugin plugins[] = {{argv[argc - 2], 0xFF0000}, {argv[argc - 1], 0x0000FF}};
    int failures = 0;
    for (int pass = 1; pass <= (global ? 1 : 2); ++pass) {
        for (Plugin& plugin : plugins) {
            if (!load(plugin, mode)) return 1;
            if (plugin.scenesOpened() != 1) {
                std::fprintf(stderr, "%s, load %d: not a fresh copy, %d scenes opened\n",
                             plugin.path, pass, plugin.scenesOpened());
                ++failures;
            }
        }
        const int amiss = framesAmiss(plugins, pass == 1 ? 3 : 1);
        if (amiss < 0) return 1;
        failures += amiss;
        for (Plugin& plugin : plugins) {
            failures += unload(plugin, !global) ? 0 : 1;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Sanitizer build only, linked into the game: loads the library's driver
// modules before the library does and marks them never to be unloaded. The
// library unloads its modules at exit, before the leak checker runs; with
// them gone, what their globals still point to looks leaked, and every stack
// that passes through them names no module, which makes each lookup rescan
// the whole module list (seconds per exit). Kept loaded, they are ordinary
// libraries the checker can name.
#include <dlfcn.h>

#include <cstring>

__attribute__((constructor)) static void keep_library_modules()
{
    // ALLEGRO_MODULES: the module files, separated by ':' (set by the build).
    const char *list = ALLEGRO_MODULES;
    char path[4096];
    while (*list) {
        std::size_t len = std::strcspn(list, ":");
        if (len > 0 && len < sizeof path) {
            std::memcpy(path, list, len);
            path[len] = '\0';
            dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
        list += len;
        if (*list == ':')
            ++list;
    }
}

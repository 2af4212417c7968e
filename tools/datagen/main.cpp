// datagen: writes every data file the game reads, plus the software synth's
// patch index and the window icon's source, from our own code. Run by the build:
//
//   datagen RUN_DIR GENERATED_DIR INTRO_TXT [--preview FILE.bmp]
//
// RUN_DIR receives the images, sounds, tune, intro script and default.cfg;
// GENERATED_DIR receives icon_xpm.cpp; INTRO_TXT is the hand-written intro
// script that is copied as it is. --preview also writes a patch of terrain
// tiled from the two strips, for looking at the joins.
// GENERATED_DIR also receives icon-32.png, icon-64.png, icon-128.png and
// icon-256.png, the window icon enlarged for the desktop's icon theme.
// Returns 0, or 1 after naming what failed on stderr.
#include "datagen.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Debian's freepats set; the patch index points at it by absolute path.
const char *const PATCH_DIR = "/usr/share/midi/freepats/";

// Sizes of the desktop icons: 32, 64, 128 and 256 pixels square.
const int IconFactors[] = {1, 2, 4, 8};

struct ImageFile {
    const char *name;
    Canvas (*make)();
};

Canvas make_full_jelly()
{
    return make_jelly(true);
}
Canvas make_gray_jelly()
{
    return make_jelly(false);
}
Canvas make_robots()
{
    return make_robot_sheet(false);
}
Canvas make_lasers()
{
    return make_laser_sheet(false);
}
Canvas make_safe_robots()
{
    return make_robot_sheet(true);
}
Canvas make_safe_lasers()
{
    return make_laser_sheet(true);
}

const ImageFile Images[] = {
    {"icon.bmp", make_icon},
    {"robo.bmp", make_robots},
    {"soil.bmp", make_soil_strip},
    {"laser.bmp", make_lasers},
    {"void.bmp", make_void_strip},
    {"title.bmp", make_title},
    {"splash.bmp", make_splash},
    {"jelly.bmp", make_full_jelly},
    {"grayjelly.bmp", make_gray_jelly},
    {"gameover.bmp", make_gameover},
    {"life.bmp", make_life},
    {"crystal.bmp", make_crystal},
    {"congrats.bmp", make_congrats},
    {"robo_safe.bmp", make_safe_robots},
    {"laser_safe.bmp", make_safe_lasers},
};

int fail(const char *what)
{
    std::fprintf(stderr, "datagen: %s\n", what);
    return 1;
}

int write_or_report(const std::string &path, const std::string &bytes)
{
    if (bytes.empty()) {
        std::fprintf(stderr, "datagen: nothing made for %s\n", path.c_str());
        return 1;
    }
    if (write_bytes(path, bytes) != 0) {
        std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

int read_all(const char *path, std::string &out)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok ? 0 : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--preview") == 0))
        return fail("usage: datagen RUN_DIR GENERATED_DIR INTRO_TXT [--preview FILE.bmp]");
    std::string run_dir = std::string(argv[1]) + "/";
    std::string gen_dir = std::string(argv[2]) + "/";

    int failures = 0;
    for (const ImageFile &image : Images) {
        Canvas c = image.make();
        if (c.w == 0) {
            std::fprintf(stderr, "datagen: could not draw %s\n", image.name);
            ++failures;
            continue;
        }
        failures += write_or_report(run_dir + image.name, bmp_bytes(c));
    }
    failures += write_or_report(run_dir + "step.wav", make_step_wav());
    failures += write_or_report(run_dir + "fire.wav", make_fire_wav());
    failures += write_or_report(run_dir + "mars.mid", make_tune_midi());
    failures += write_or_report(run_dir + "default.cfg", make_patch_index(PATCH_DIR));
    failures += write_or_report(gen_dir + "icon_xpm.cpp", xpm_source(make_icon(), "crystalcore_icon_xpm"));
    // The desktop's icon theme: the same icon at whole multiples, so every pixel stays crisp.
    for (int factor : IconFactors) {
        Canvas icon = enlarge(make_icon(), factor);
        failures += write_or_report(gen_dir + "icon-" + std::to_string(icon.w) + ".png", png_bytes(icon));
    }

    std::string intro;
    if (read_all(argv[3], intro) != 0)
        failures += fail("cannot read the intro script");
    else
        failures += write_or_report(run_dir + "intro.txt", intro);

    if (argc == 6) {
        Canvas soil = make_soil_strip(), voids = make_void_strip();
        failures += write_or_report(argv[5], bmp_bytes(make_terrain_preview(soil, voids, 10, 7, 7)));
    }
    return failures ? 1 : 0;
}

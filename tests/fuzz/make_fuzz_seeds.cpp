// Writes the fuzz targets' seed inputs, valid files of each kind made by the
// tests' own writers, and makes the empty corpus directories beside them:
//
//   make_fuzz_seeds SEEDS_DIR CORPUS_DIR
//
// Returns 0, or 1 after naming what it could not write.
#include "support/data_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const Kinds[] = {"bmp", "midi", "wav", "text", "intro", "settings", "records", "replay", "ghost"};
constexpr int KIND_COUNT = sizeof Kinds / sizeof Kinds[0];

bool make_dir(const std::string &path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool write_seed(const std::string &dir, int n, const std::string &bytes)
{
    std::ofstream out(dir + "/seed" + std::to_string(n), std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

BmpLayout bmp(int bpp, std::uint32_t compression = 0, std::uint32_t red = 0, std::uint32_t green = 0,
              std::uint32_t blue = 0)
{
    BmpLayout s;
    s.width = 5;
    s.height = 3;
    s.bpp = bpp;
    s.compression = compression;
    s.masks[0] = red;
    s.masks[1] = green;
    s.masks[2] = blue;
    return s;
}

std::vector<std::string> bmp_seeds()
{
    BmpLayout os2 = bmp(8);
    os2.info_size = 12;
    BmpLayout rle = bmp(8, 1);
    rle.pixels = std::string("\x03\x01\x00\x00\x02\x02\x00\x00\x00\x01", 10);
    return {bmp_bytes(bmp(24)),
            bmp_bytes(bmp(32)),
            bmp_bytes(bmp(16)),
            bmp_bytes(bmp(8)),
            bmp_bytes(bmp(4)),
            bmp_bytes(bmp(1)),
            bmp_bytes(bmp(16, 3, 0xf800, 0x07e0, 0x001f)),
            bmp_bytes(bmp(32, 3, 0xff0000, 0xff00, 0xff)),
            bmp_bytes(os2),
            bmp_bytes(rle)};
}

std::vector<std::string> midi_seeds()
{
    const std::string note("\x00\x90\x3c\x40\x60\x80\x3c\x40", 8);
    return {midi_tune(),
            midi_file(1, 2, 480,
                      midi_track(std::string("\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x03\x03tun", 14) + MIDI_END) +
                          midi_track(std::string("\x00\xc0\x05\x00\xb0\x07\x64", 7) + note + MIDI_END)),
            midi_file(0, 1, 96,
                      midi_track(std::string("\x00\x90\x3c\x40\x10\x3e\x40\x60\x3c\x00\x00\x3e\x00"
                                             "\x00\xf0\x03\x7e\x7f\xf7\x00\xe0\x00\x40",
                                             23) +
                                 MIDI_END))};
}

std::vector<std::string> wav_seeds()
{
    WavLayout mono;
    WavLayout stereo;
    stereo.channels = 2;
    stereo.bits = 16;
    stereo.rate = 22050;
    stereo.frames = 16;
    return {wav_bytes(mono), wav_bytes(stereo),
            wav_file(wav_chunk("LIST", "INFOtest") + wav_format_chunk(mono) + wav_data_chunk(mono))};
}

std::vector<std::string> text_seeds()
{
    std::ifstream in(SOURCE_DIR "/data/intro.txt", std::ios::binary);
    std::stringstream script;
    script << in.rdbuf();
    return {script.str(), std::string("a\nb\r\n\tc\x01\n\n") + std::string(300, 'x')};
}

// The real script, and one of every command with numbers in and out of range,
// waits and speeds at the clock's limits, and a '%' in a text line.
std::vector<std::string> intro_seeds()
{
    std::vector<std::string> seeds = text_seeds();
    seeds.push_back("\\m3\n\\i4\n\\s-5\ntext %s %n\n\\r9\n\\r6\n\\l2\n\\l-1\n\\i0x0d\n\\i14\n"
                    "\\m0\n\\m2147483647\n\\s99999999999\n\\x\n\\\n");
    return seeds;
}

// A file as the game writes it, one as a person might edit it, and bad lines.
std::vector<std::string> settings_seeds()
{
    return {"# crystalcore: the menu's options, each on or off\nmusic=on\nfullscreen=on\nstretch=off\n",
            "  Music = OFF\r\nSTRETCH\t=\tyes\r\n\n# note\nfullscreen=0",
            std::string("music=loud\nvolume=3\n=on\nstretch\nmu\0sic=off\n", 43),
            "pause_on_focus_loss=off\nmusic_volume=40\neffects_volume=101\n"};
}

// Records as the game writes them, as a person might edit them, and bad lines.
std::vector<std::string> records_seeds()
{
    return {"# crystalcore: the player's records\ngames_started=12\ngames_won=2\ngames_lost=9\n"
            "robots_destroyed=311\nbest_ticks=11535\nbest_seed=42\n",
            "  GAMES_WON = 3\r\n\n# note\nbest_seed=4294967295",
            std::string("games_won=-1\nbest_seed=4294967296\nscore=9\n=3\ngames_l\0ost=1\n", 59),
            "seed_42=played 1766052000 best 600 splits 100 200 300 400 500 600 segments 90 95 100 100 100 100\n"
            "seed_7=played 9\ndaily_20261218=12040\nseed_8=played 3 splits 1 2 3 4 5\ndaily_20261318=5\n"};
}

// A replay as the game writes it (the header, runs, a checkpoint, the
// ending), one cut short, and one with a run too long; and the first format's
// header, without the rules' version.
std::vector<std::string> replay_seeds()
{
    const std::string head = std::string("CCREPLAY\x02\x01\x05"
                                         "0.1.0\x05\x00\x00\x00",
                                         20);
    const std::string first = std::string("CCREPLAY\x01\x05"
                                          "0.1.0\x05\x00\x00\x00",
                                          19);
    const std::string runs = std::string("\x04\x28\x14\xa0\x01\xfe", 6) + std::string(8, '\x2a');
    const std::string ending = std::string("\xff\xc8\x01\x01\x00", 5) + std::string(8, '\x11');
    // Format 3: what the world kept (an angle, a shot), and a split.
    const std::string third = std::string("CCREPLAY\x03\x01\x05"
                                          "0.1.0\x05\x00\x00\x00",
                                          20);
    const std::string kept = std::string("\xfc\x00\x00\x80\x3f\x01\x07", 7) + std::string(20, '\x10') + "\x05" +
                             std::string("\x03\x00\x00\x00\x00\x00\x00\x00", 8);
    return {head + runs + ending, head + runs.substr(0, 4), head + std::string("\x04\xff\xff\xff\xff\x0f", 6),
            first + runs + ending, third + kept + runs.substr(0, 3) + "\xfd\x01" + runs.substr(3)};
}

// A ghost as the game writes it (three steps), and one cut short.
std::vector<std::string> ghost_seeds()
{
    const std::string header = std::string("CCGHOST\x01\x2a\x00\x00\x00\x03\x00\x00\x00", 16);
    const std::string steps = std::string("\x00\x80\x80\x3d\x00\x00\x01\x00"
                                          "\x00\x80\x70\x3d\x10\x00\x02\x00"
                                          "\x00\x80\x60\x3d\x20\x00\x07\x00",
                                          24);
    return {header + steps, header + steps.substr(0, 20)};
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds SEEDS_DIR CORPUS_DIR\n");
        return 1;
    }
    const std::string seeds = argv[1], corpus = argv[2];
    const std::vector<std::string> made[KIND_COUNT] = {bmp_seeds(),     midi_seeds(),   wav_seeds(),
                                                       text_seeds(),    intro_seeds(),  settings_seeds(),
                                                       records_seeds(), replay_seeds(), ghost_seeds()};
    if (!make_dir(seeds) || !make_dir(corpus)) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot make %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    for (int k = 0; k < KIND_COUNT; ++k) {
        const std::string dir = seeds + "/" + Kinds[k];
        if (!make_dir(dir) || !make_dir(corpus + "/" + Kinds[k])) {
            std::fprintf(stderr, "make_fuzz_seeds: cannot make the directories for %s\n", Kinds[k]);
            return 1;
        }
        for (std::size_t i = 0; i < made[k].size(); ++i)
            if (!write_seed(dir, static_cast<int>(i), made[k][i])) {
                std::fprintf(stderr, "make_fuzz_seeds: cannot write %s seed %zu\n", Kinds[k], i);
                return 1;
            }
    }
    return 0;
}

// Writes the fixture data directory into the directory given on the command
// line, for the scripted tests of the real program.
#include "support/fixture_data.h"
#include "support/headless.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fixture_data DIR/\n");
        return 2;
    }
    start_headless_allegro(32);
    std::string dir = argv[1];
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return write_fixture_data_dir(dir) ? 0 : 1;
}

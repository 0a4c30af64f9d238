// Writes the game's manual page (troff) from the table of options that
// --help reads, so the two never disagree. The build runs it.
#include <fstream>
#include <iostream>

#include "app/CommandLine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_manual OUT_FILE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << vanride::CommandLine::manual(VANRIDE_VERSION);
    out.close();
    if (!out) {
        std::cerr << "make_manual: could not write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}

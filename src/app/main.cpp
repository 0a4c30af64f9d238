#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {
void onSignal(int) { vanride::App::requestStop(); }
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto parsed = vanride::CommandLine::parse(args);
    if (!parsed.line) {
        std::cerr << "vanride: " << parsed.error << " (see vanride --help)\n";
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const int code = vanride::App::run(*parsed.line, std::cout, std::cerr);
#ifdef __EMSCRIPTEN__
    // In a browser the game's loop has handed control to the page between
    // frames, so this return reaches no caller: the page learns the end and
    // its code from the runtime's exit.
    std::cout.flush();
    emscripten_force_exit(code);
#endif
    return code;
}

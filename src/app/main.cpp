#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"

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
    return vanride::App::run(*parsed.line, std::cout, std::cerr);
}

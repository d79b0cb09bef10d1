// The tools' command lines: help and version end with status 0; any other mistake is named
// on stderr and ends with status 2, the status every program of the project gives a bad
// command line.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>

namespace korva::tools {

// The status to end with when the command line does not lead to a run, else nothing.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) { // --help, -h, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", app.get_name().c_str(), e.what(),
                     app.get_name().c_str());
        return 2;
    }
    return std::nullopt;
}

} // namespace korva::tools

// The tools' command lines: help and version end with status 0; any other mistake is named
// on stderr in plain words and ends with status 2, the status every program of the project
// gives a bad command line.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace korva::tools {

// Checks of option values whose complaints read on after the option's name:
// "--quality must be a whole number from 0 to 100 (got "abc")".
// A number from `low` to `high` (a whole one when `whole`).
CLI::Validator Between(double low, double high, bool whole = false);
// One of the given words.
CLI::Validator OneOf(std::vector<std::string> words);
// A file that exists and is not a folder.
CLI::Validator ExistingFileName();

// The status to end with when the command line does not lead to a run, else nothing.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

} // namespace korva::tools

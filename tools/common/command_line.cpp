/*
 * Parses a command line with CLI11 and turns its errors into short messages that name the option
 * the way the user may write it. The validators Between, OneOf and ExistingFileName return texts
 * starting with "must ", which Plain joins straight after the option's name; ParseCommandLine
 * prints any failure as "program: message (see program --help)" and returns 2, returns CLI11's
 * exit code for help and version, and returns no value when parsing succeeded.
 */
#include "tools/common/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korva::tools {

namespace {

// Validator texts that read on after the option's name ("--quality must be ...").
constexpr const char* kMust = "must ";

std::string Quoted(const std::string& value) {
    return "\"" + value + "\"";
}

// Whole text of a number, nothing after it.
bool ParseNumber(const std::string& text, double& value) {
    // strtod must use up the whole text, so "12abc" fails; empty text fails before the call.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

std::string Number(double v) {
    char text[32];
    // %.10g drops trailing zeros, so 100 prints as "100" and 0.5 as "0.5".
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The option's names as the user may write them ("-o/--output"), or a positional's name.
std::string NamesOf(const CLI::App& app, const std::string& name) {
    const CLI::Option* option = app.get_option_no_throw(name);
    if (!option) return name;
    std::string names = option->get_name(false, true); // "-o,--output"
    std::replace(names.begin(), names.end(), ',', '/');
    // Falls back to the given name when no option has it or its names come back empty.
    return names.empty() ? name : names;
}

std::string DescriptionOf(const CLI::App& app, const std::string& name) {
    const CLI::Option* option = app.get_option_no_throw(name);
    return option ? option->get_description() : std::string();
}

// CLI11 names the option first in most of its texts ("--png: 1 required TEXT missing").
std::string LeadingName(const std::string& text) {
    const size_t colon = text.find(": ");
    // Empty when there is no ": ", so callers can tell whether a name was found.
    return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

std::string Plain(const CLI::App& app, const CLI::ParseError& e) {
    const std::string text = e.what();
    const std::string name = e.get_name();
    if (name == "ValidationError") {
        // Our validators say what the value must be; CLI11 put the option's name first.
        const std::string option = LeadingName(text);
        // Skips the name and its ": "; for "--quality: must be ..." rest is "must be ..." and the
        // result "--quality must be ...".
        const std::string rest = option.empty() ? text : text.substr(option.size() + 2);
        if (rest.rfind(kMust, 0) == 0) return option + " " + rest;
        return option.empty() ? text : option + ": " + rest;
    }
    if (name == "RequiredError") {
        // The name is the text before " is required"; without that phrase find gives npos and the
        // whole text is taken.
        const std::string missing = text.substr(0, text.find(" is required"));
        const std::string what = DescriptionOf(app, missing);
        const CLI::Option* option = app.get_option_no_throw(missing);
        // A positional with no short or long names is shown by its plain name; other options by
        // all their names.
        const bool positional = option && option->get_positional() &&
                                option->get_lnames().empty() && option->get_snames().empty();
        std::string out = positional ? "missing " + missing : "missing " + NamesOf(app, missing);
        if (!what.empty()) out += ": " + what;
        return out;
    }
    if (name == "ArgumentMismatch") {
        std::string option = LeadingName(text);
        if (option.empty()) { // "Expected exactly 1 arguments to --x, got 0"
            const size_t to = text.find(" to "), got = text.find(", got");
            // For the example above, to + 4 skips " to " and the text up to ", got" gives "--x".
            if (to != std::string::npos && got != std::string::npos && got > to)
                option = text.substr(to + 4, got - to - 4);
        }
        // When no name is found the raw CLI11 text is returned at the end.
        if (!option.empty()) return NamesOf(app, option) + " needs a value";
    }
    if (name == "ConversionError") {
        const std::string prefix = "Could not convert: ";
        if (text.rfind(prefix, 0) == 0) { // "Could not convert: --passes = abc"
            const size_t equals = text.find(" = ", prefix.size());
            // "Could not convert: --passes = abc" becomes "--passes must be a number (got "abc")".
            if (equals != std::string::npos)
                return text.substr(prefix.size(), equals - prefix.size()) +
                       " must be a number (got " + Quoted(text.substr(equals + 3)) + ")";
        }
        // Any other conversion text led by an option name is reported as that option taking no
        // value.
        if (const std::string option = LeadingName(text); !option.empty())
            return option + " takes no value";
    }
    if (name == "ExcludesError") { // "--fps excludes --frame-ms"
        // " excludes " and " requires " are both ten characters long, which the offsets skip.
        const size_t at = text.find(" excludes ");
        if (at != std::string::npos)
            return text.substr(0, at) + " and " + text.substr(at + 10) + " cannot be used together";
    }
    if (name == "RequiresError") {
        const size_t at = text.find(" requires ");
        if (at != std::string::npos)
            return text.substr(0, at) + " needs " + text.substr(at + 10) + " as well";
    }
    return text;
}

// Arguments the parser did not take: options it does not know, words it has no place for.
std::string Unexpected(const std::vector<std::string>& extras) {
    std::string out;
    for (const std::string& word : extras) {
        if (!out.empty()) out += "; ";
        // A lone "-" counts as an argument, not an option.
        out += word.size() > 1 && word[0] == '-' ? "unknown option " + word
                                                 : "unexpected argument " + Quoted(word);
    }
    return out;
}

} // namespace

CLI::Validator Between(double low, double high, bool whole) {
    return CLI::Validator(
        [low, high, whole](std::string& value) -> std::string {
            double v = 0;
            // Bounds are inclusive and whole also rejects fractions: with 0, 100 and whole, "50.5"
            // fails and "100" passes.
            if (ParseNumber(value, v) && v >= low && v <= high && (!whole || v == std::floor(v)))
                return {};
            return std::string(kMust) + "be a " + (whole ? "whole " : "") + "number from " +
                   Number(low) + " to " + Number(high) + " (got " + Quoted(value) + ")";
        },
        "", "Between");
}

CLI::Validator OneOf(std::vector<std::string> words) {
    return CLI::Validator(
        [words](std::string& value) -> std::string {
            std::string list;
            for (const std::string& w : words) {
                if (w == value) return {};
                // The list is built only for the message while searching; an empty words list
                // rejects every value.
                list += (list.empty() ? "" : ", ") + w;
            }
            return std::string(kMust) + "be one of: " + list + " (got " + Quoted(value) + ")";
        },
        "", "OneOf");
}

CLI::Validator ExistingFileName() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // CLI11's ExistingFile returns an empty text for a file that exists; its own message
            // is replaced by one that starts with "must ".
            const std::string problem = CLI::ExistingFile(value);
            if (problem.empty()) return {};
            return std::string(kMust) + "name an existing file (got " + Quoted(value) + ")";
        },
        "", "ExistingFileName");
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    // Unknown options are collected rather than thrown, so that they are named first even
    // when something required is missing too.
    app.allow_extras();
    const std::string program = app.get_name();
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program.c_str(), message.c_str(),
                     program.c_str());
        // Exit status 2 for every command-line error.
        return 2;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) { // --help, -h, --version
        // app.exit prints the help or version text and gives the status to return.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Extra words are reported ahead of the parse error itself.
        if (!app.remaining().empty()) return fail(Unexpected(app.remaining()));
        return fail(Plain(app, e));
    }
    // With extras allowed a parse can succeed and still leave words over, which are errors too.
    if (!app.remaining().empty()) return fail(Unexpected(app.remaining()));
    return std::nullopt;
}

} // namespace korva::tools

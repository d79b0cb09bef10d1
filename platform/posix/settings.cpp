/*
 * Reads settings as `key = value` lines under `[section]` headers from one ini file, whose place
 * comes from XDG_CONFIG_HOME, then HOME, then the current folder. The file is opened and scanned
 * again on every lookup, so nothing is cached. For integer settings an environment variable named
 * after the key comes before the file. DebugText sends text to standard error with carriage
 * returns dropped.
 */
#include "platform/settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace korva::platform {
namespace {

// Bytes go through unsigned char because std::isspace is undefined for negative values other than
// EOF.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Case-insensitive equality, byte by byte in the C locale sense; strings of different length never
// match.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Leading decimal integer, as the profile reader of the original platform takes it.
int32_t LeadingInt(const std::string& text, int32_t fallback) {
    // Digits are read up to the first non-digit after optional blanks and sign: "42ms" gives 42,
    // and "ms" gives the fallback.
    const char* s = text.c_str();
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (end == s) return fallback;
    // Only the low 32 bits are kept, so "4294967295" comes back as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

} // namespace

std::string ProfilePath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/korvane.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/korvane.ini";
    return "korvane.ini";
}

namespace {

// The raw text of `key` in `[section]` of the settings file; false when it is not there.
bool ProfileText(const char* section, const char* key, std::string& value) {
    // A missing or unreadable file counts as a missing key.
    std::ifstream in(ProfilePath());
    if (!in) return false;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        // Blank lines and lines starting with ';' or '#' are skipped before any header or key
        // test.
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            auto close = t.find(']');
            // Each header decides anew, so a section may appear more than once; a header without
            // ']' ends the current section.
            inSection =
                close != std::string::npos && SameText(Trim(t.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        // The first matching key in the section wins, even if the same key appears again later.
        if (SameText(Trim(t.substr(0, eq)), key)) {
            value = Trim(t.substr(eq + 1));
            return true;
        }
    }
    return false;
}

} // namespace

int32_t ProfileInt(const char* section, const char* key, int32_t fallback) {
    // The environment name is KORVANE_ plus the key in upper case, so key "Rate" reads
    // KORVANE_RATE whatever the section; an empty variable is ignored.
    std::string envName = "KORVANE_";
    for (const char* c = key; *c; ++c)
        envName += char(std::toupper(static_cast<unsigned char>(*c)));
    if (const char* env = std::getenv(envName.c_str()); env && *env)
        return LeadingInt(env, fallback);
    std::string text;
    // A key present in the file with no leading number still gives the fallback.
    return ProfileText(section, key, text) ? LeadingInt(text, fallback) : fallback;
}

std::string ProfileString(const char* section, const char* key, const std::string& fallback) {
    std::string text;
    return ProfileText(section, key, text) ? text : fallback;
}

void DebugText(const char* text) {
    // Texts keep their CR LF line ends; a terminal wants LF only.
    for (const char* c = text; *c; ++c)
        if (*c != '\r') std::fputc(*c, stderr);
    std::fflush(stderr);
}

} // namespace korva::platform

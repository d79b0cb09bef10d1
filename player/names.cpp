/*
 * Splits a command line or an embedded text into switch text and a list of video names, and takes
 * names off that list one at a time. A word counts as switches only when it does not name an
 * existing file and either holds a single "/" or is built entirely of "/letter[-][digits]" forms.
 * Names that hold blanks are wrapped in double quotes so that TakeNextName later returns each one
 * whole. A name with no extension in its last path component gets ".Krv" added.
 */
#include "player/names.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "player/switches.h"

namespace korva::player {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// "/" + a switch letter + an optional number, repeated to the end of the word.
bool AllSwitchForms(std::string_view word) {
    // A letter is compared upper-cased, so "/x10" passes as "/X10". After each form, i points at
    // the next "/" or at the end of the word.
    static constexpr std::string_view kLetters = "XYBCOMELPN@GTAFUSKQZIRVJHWD#";
    size_t i = 0;
    while (i < word.size()) {
        if (word[i] != '/' || i + 1 >= word.size()) return false;
        const char letter = char(std::toupper(static_cast<unsigned char>(word[i + 1])));
        if (kLetters.find(letter) == std::string_view::npos) return false;
        i += 2;
        // An optional "-" before the digits, so "/X-5" is one form.
        if (i < word.size() && word[i] == '-') ++i;
        while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    }
    return true;
}

// Quotes are added only around a name that holds a blank. The name itself is left untouched.
std::string Quoted(const std::string& name) {
    for (char c : name)
        if (IsBlank(c)) return "\"" + name + "\"";
    return name;
}

} // namespace

void TakeNextName(std::string& name, std::string& list) {
    size_t start = 0;
    while (start < list.size() && IsBlank(list[start])) ++start;
    list.erase(0, start);
    if (list.empty()) {
        name.clear();
        return;
    }
    // A quoted name ends at the next double quote, and that quote is removed from the list. "\"my
    // clip\" b" gives the name my clip and leaves b.
    if (list[0] == '"') {
        const size_t close = list.find('"', 1);
        if (close == std::string::npos) {
            name = list; // no closing quote: the rest, quote and all
            list.clear();
        } else {
            name = list.substr(1, close - 1);
            list.erase(0, close + 1);
        }
    } else {
        size_t end = 0;
        while (end < list.size() && !IsBlank(list[end])) ++end;
        name = list.substr(0, end);
        list.erase(0, end);
    }
    TrimBlanks(name);
    TrimBlanks(list);
}

std::optional<size_t> FindExtension(std::string_view name) {
    // Scans backwards and stops at the first path separator or drive colon. "clip.krv" gives 4,
    // while "dir.v/clip" gives nothing.
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.') return i;
        if (name[i] == ':' || name[i] == '\\' || name[i] == '/') break;
    }
    return std::nullopt;
}

std::string WithDefaultExtension(const std::string& name) {
    if (name.empty() || name[0] == ':' || FindExtension(name)) return name;
    return name + ".Krv";
}

bool IsSwitchWord(std::string_view word) {
    // A word that names an existing file is always a name. This is how a real file called "/X10"
    // is kept out of the switches.
    if (word.empty() || word[0] != '/' || Exists(std::string(word))) return false;
    const size_t slashes = size_t(std::count(word.begin(), word.end(), '/'));
    return slashes == 1 || AllSwitchForms(word);
}

CommandLine SplitArguments(const std::vector<std::string>& words) {
    CommandLine line;
    for (const auto& word : words) {
        // Each word is appended to whichever string it belongs to, and only names get quoted.
        // {"/X10", "my clip"} gives the switches /X10 and the names "my clip" in quotes.
        std::string& to = IsSwitchWord(word) ? line.switches : line.names;
        if (!to.empty()) to += ' ';
        to += &to == &line.names ? Quoted(word) : word;
    }
    return line;
}

CommandLine SplitText(const std::string& text) {
    std::vector<std::string> words;
    std::string list = text, word;
    // The loop stops at the first empty name taken, which is also what an exhausted list gives.
    for (TakeNextName(word, list); !word.empty(); TakeNextName(word, list)) words.push_back(word);
    return SplitArguments(words);
}

} // namespace korva::player

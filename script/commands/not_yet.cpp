// The commands whose subsystems are not built yet. Each one still reads its parameters as
// its table row says, so a script gets the same parameter reports it will get later, and
// then stops with a report naming the command: nothing pretends to work.
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "handlers.h"
#include "interpreter.h"

namespace korva::script {

// No animation exists until the animation commands do.
bool AnimationSlotInUse(int) {
    return false;
}

namespace {

constexpr std::string_view kParamKinds[] = {"var",  "v",    "s",   "n",    "x",   "y",
                                            "anim", "file", "bmp", "bmp0", "[v]", "..."};

// Every word of a signature must be a kind ReadParam knows; any other word would leave its
// parameter unread and unreported.
constexpr bool ValidSignature(std::string_view signature) {
    while (!signature.empty()) {
        const size_t end = std::min(signature.find(' '), signature.size());
        bool known = false;
        for (std::string_view kind : kParamKinds) known = known || signature.substr(0, end) == kind;
        if (!known) return false;
        signature.remove_prefix(std::min(end + 1, signature.size()));
    }
    return true;
}

// Reads one parameter of the kind a signature word names.
void ReadParam(std::string_view kind) {
    if (kind == "var")
        NeedVariable();
    else if (kind == "v")
        NeedParameter();
    else if (kind == "s")
        NeedNonEmpty();
    else if (kind == "n" || kind == "x" || kind == "y")
        NeedNumber();
    else if (kind == "anim")
        AnimationParam();
    else if (kind == "file")
        FileParam();
    else if (kind == "bmp")
        BitmapParam();
    else if (kind == "bmp0")
        BitmapParam(true);
    else if (kind == "[v]") {
        if (MoreParameters()) NeedParameter();
    }
}

// `signature` is the parameter row of the command table: words separated by blanks, "..."
// repeating the word before it; an empty row takes no parameters.
[[noreturn]] void NotYet(std::string_view signature) {
    if (signature.empty()) NoParameters();
    std::istringstream words{std::string(signature)};
    std::string previous;
    for (std::string word; words >> word;) {
        if (word == "...") {
            while (MoreParameters()) ReadParam(previous);
        } else {
            ReadParam(word);
            previous = word;
        }
    }
    CommandError("  Command not available yet:\r\n    ");
}

} // namespace

// clang-format off
#define KORVA_NOT_YET_COMMANDS(X) \
    X(ANIMATIONADVANCE, "anim") \
    X(ANIMATIONADVANCENOPALETTE, "anim") \
    X(ANIMATIONBACKTOSTART, "anim") \
    X(ANIMATIONCLOSE, "anim") \
    X(ANIMATIONDELAY, "anim") \
    X(ANIMATIONFRAMES, "var anim") \
    X(ANIMATIONGOTO, "anim n") \
    X(ANIMATIONHEIGHT, "var anim") \
    X(ANIMATIONLIST, "") \
    X(ANIMATIONLOADTOBITMAP, "v var ...") \
    X(ANIMATIONOPEN, "var n v") \
    X(ANIMATIONPLAY, "var x y n n s") \
    X(ANIMATIONSTILLDELAY, "var anim") \
    X(ANIMATIONTOBITMAP, "anim bmp") \
    X(ANIMATIONTOSCREEN, "anim x y") \
    X(ANIMATIONTRACKS, "n") \
    X(ANIMATIONWIDTH, "var anim")
// clang-format on

#define KORVA_DEFINE_NOT_YET(name, signature)                                                      \
    static_assert(ValidSignature(signature), #name ": unknown parameter kind");                    \
    void Cmd_##name() {                                                                            \
        NotYet(signature);                                                                         \
    }
KORVA_NOT_YET_COMMANDS(KORVA_DEFINE_NOT_YET)
#undef KORVA_DEFINE_NOT_YET
#undef KORVA_NOT_YET_COMMANDS

} // namespace korva::script

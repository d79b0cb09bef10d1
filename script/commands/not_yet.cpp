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
    X(BITMAPTEXT, "bmp n n v") \
    X(DIRCHANGE, "var s") \
    X(DIRCURRENT, "var") \
    X(DIREXISTS, "var s") \
    X(DIRMAKE, "var s") \
    X(DIRREMOVE, "var s") \
    X(DRIVEAVAIL, "var s") \
    X(DRIVESIZE, "var s") \
    X(ENVGET, "var s") \
    X(ENVSET, "v v") \
    X(EXECUTE, "var s") \
    X(FILEAPPEND, "var s") \
    X(FILECDROM, "var s") \
    X(FILECLOSE, "var") \
    X(FILECOPY, "var s s") \
    X(FILECREATE, "var s") \
    X(FILEDELETE, "var s") \
    X(FILEEOF, "var file") \
    X(FILEEXISTS, "var s") \
    X(FILEFIND, "var v") \
    X(FILEFINDNEXT, "var") \
    X(FILEFULLPATH, "var s") \
    X(FILEGETATTRIB, "var s") \
    X(FILELIST, "") \
    X(FILEOPEN, "var s") \
    X(FILEPIECES, "var n n n n s") \
    X(FILEREAD, "var file") \
    X(FILEREMOTE, "var s") \
    X(FILEREMOVABLE, "var s") \
    X(FILERENAME, "var s s") \
    X(FILESETATTRIB, "s n") \
    X(FILESIZE, "var s") \
    X(FILETEMP, "var s") \
    X(FILEWRITE, "file v") \
    X(INPUTCHAR, "var") \
    X(INPUTCHARORDELAY, "var n") \
    X(INPUTMSGWIN, "var n n n v") \
    X(INPUTSTR, "var n v") \
    X(INPUTSTRWIN, "var n n n v") \
    X(MCISENDSTRING, "var v") \
    X(MOUSEADD, "s n n n n bmp0") \
    X(MOUSEAREA, "var") \
    X(MOUSEMODE, "n") \
    X(MOUSEPOP, "") \
    X(MOUSEPRESENT, "var") \
    X(MOUSEPUSHANDREMOVEALL, "") \
    X(MOUSEREMOVE, "s") \
    X(MOUSEREMOVEALL, "") \
    X(MOUSESETXY, "x y") \
    X(MOUSEX, "var") \
    X(MOUSEY, "var") \
    X(PRINTBEGIN, "[v]") \
    X(PRINTEND, "") \
    X(PRINTPAGEADV, "") \
    X(SOUND, "n n") \
    X(TEXT, "v") \
    X(TEXTBACKCOLOR, "n") \
    X(TEXTBEGIN, "") \
    X(TEXTCOLOR, "n") \
    X(TEXTFONTFROMBITMAP, "n n n n n") \
    X(TEXTNOCR, "v") \
    X(TEXTSETXY, "n n") \
    X(TEXTTRANSCOLOR, "n") \
    X(TEXTX, "var") \
    X(TEXTY, "var")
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

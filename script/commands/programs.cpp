// Other programs and the environment.
#include <cstdlib>
#include <string>

#include "file_slots.h"
#include "handlers.h"
#include "interpreter.h"
#include "platform/processes.h"
#include "pointer.h"
#include "text_state.h"

namespace korva::script {

namespace pf = korva::platform;

namespace {

// What starting a program answers: above 31 when it started, else the reason it did not.
constexpr int32_t kStarted = 33;
constexpr int32_t kNotFound = 2;
constexpr int32_t kNotStarted = 0;

// Environment names are upper case, as the old system kept them.
std::string UpperName(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return name;
}

} // namespace

void Cmd_EXECUTE() {
    const std::string var = NeedVariable();
    const std::string command = NeedNonEmpty();
    // A sandboxed run starts nothing.
    if (!FileSandbox().empty()) {
        VarSetInt(var, kNotStarted);
        return;
    }
    if (!pf::ProgramExists(command)) {
        VarSetInt(var, kNotFound);
        return;
    }
    PointerHide();
    const bool started = pf::StartDetached(command);
    // The program started may have drawn over the window and changed the colours.
    TextReset();
    PointerRefresh();
    VarSetInt(var, started ? kStarted : kNotStarted);
}

void Cmd_ENVGET() {
    const std::string var = NeedVariable();
    const std::string name = UpperName(NeedNonEmpty());
    const char* value = std::getenv(name.c_str());
    std::string text = value ? value : "";
    if (text.size() > kValueMax) text.resize(kValueMax);
    VarSet(var, text);
}

void Cmd_ENVSET() {
    const std::string name = UpperName(NeedParameter());
    const std::string value = NeedParameter();
    // A sandboxed run changes nothing outside its folder, the environment included.
    if (!FileSandbox().empty()) return;
    // A name the environment cannot hold is ignored, as failures of this command are.
    if (name.empty() || name.find('=') != std::string::npos) return;
    if (value.empty())
        ::unsetenv(name.c_str());
    else
        ::setenv(name.c_str(), value.c_str(), 1);
}

} // namespace korva::script

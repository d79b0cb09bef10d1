// The interpreter's own state, shared by the loader, the dispatcher, the run loop and the
// flow commands. Command handlers outside these use interpreter.h only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter.h"

namespace korva::script {

// A command line of a script, ready to run.
struct Record {
    uint32_t line = 0;   // physical line in the file, from 1 (not cut to 16 bits)
    uint8_t command = 0; // index in the command table, or one of the two kinds below
    std::string params;  // the rest of the line after the command word
};
// Lines between TEXTBEGIN and TEXTEND are kept as written, for TEXTBEGIN to print.
constexpr uint8_t kTextLineRecord = 254;
constexpr uint8_t kTextEndRecord = 255;

constexpr int kMaxLabels = 512;
constexpr size_t kLabelNameMax = 31;
constexpr int kGosubMax = 64;
constexpr size_t kScriptNameMax = 127;
constexpr size_t kCommandLineMax = 127;

struct Label {
    std::array<char, kLabelNameMax + 1> name{}; // upper case, cut to 31 characters
    uint8_t length = 0;
    int position = 0; // the record after the label line
};

// Thrown by ScriptError and caught at program start's error return point.
struct ScriptAbort {};

struct InterpreterState {
    // The running level: its records, the next record to run and the end.
    const std::vector<Record>* records = nullptr;
    int position = 0;
    int end = 0;
    // GOSUB return positions and the end markers of the levels.
    std::array<int, kGosubMax> gosub{};
    int gosubDepth = 0;
    std::vector<Label> labels;
    int labelBase = 0;
    // A label to start the level at (CALLANDGOSUB), taken by the run loop.
    std::string startLabel;

    std::string scriptName; // empty while no script is loaded
    int line = 0;           // line counter of the loader and the run loop
    std::string indent;     // trace indent
    ControlFlag control = ControlNone;

    std::string paramBuffer;
    std::string lineBuffer;
    std::string word; // command word of a continuation

    int debugSlot = -1;
    std::string commandLine; // after the script name, for SYSTEMCOMMANDLINE
    std::string programPath;

    uint64_t steps = 0;
    uint64_t stepLimit = 0;
    std::string lastReport;
};

extern InterpreterState g;

// Loader: runs a script file as a level; false when it cannot be opened. `name` gets ".ss"
// appended when it has no extension.
bool ScriptRun(std::string& name, std::string_view startLabel);
// Jumps to a label of the current level as GOTO does ("  Label not found:" when absent).
void JumpToLabel(std::string& label);

// Dispatcher: executes the records of the running level until it ends.
void RunLevel();
// Executes the line buffer as a continuation (after ';', IF and INTERPRET).
void ExecuteContinuation();
// Called after every command: the message pump and the sound service.
void ServiceAfterCommand();

// VarGet into a caller's buffer (the hot path of parameter resolution).
void VarGetInto(std::string_view name, std::string& out);
// The variable store and stack back to empty.
void ResetVariables();
// VARPUSH: one frame with the current values of the names; false when the stack would
// overflow (nothing is pushed then).
bool VarStackPush(const std::vector<std::string>& names);
// VARPOP: restores the top frame; nothing when the stack is empty.
void VarStackPop();

// Where TextOut sends its text: stdout unless a test captures it.
void SetTextSink(void (*sink)(std::string_view text, void* user), void* user);

} // namespace korva::script

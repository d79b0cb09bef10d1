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
    std::string text;    // the line buffer for it: command name, a blank, params (767 at most)
};
// Lines between TEXTBEGIN and TEXTEND are kept as written, for TEXTBEGIN to print.
constexpr uint8_t kTextLineRecord = 254;
constexpr uint8_t kTextEndRecord = 255;

constexpr int kMaxLabels = 512;
constexpr size_t kLabelNameMax = 31;
constexpr int kGosubMax = 64;
constexpr size_t kScriptNameMax = 127;
constexpr size_t kCommandLineMax = 127;
// Under a step limit (fuzzing) no wait lasts longer than this.
constexpr uint32_t kLimitedWaitMs = 10;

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

    // The parameter text of the running command, read from paramAt on: a record's text
    // (not copied) or, when paramsOwned, paramBuffer.
    std::string paramBuffer;
    std::string_view recordParams;
    bool paramsOwned = true;
    size_t paramAt = 0;
    // The line buffer; while lineRecordText is set it is that record's text, not yet copied.
    std::string lineBuffer;
    const std::string* lineRecordText = nullptr;

    int debugSlot = -1;
    std::string commandLine; // after the script name, for SYSTEMCOMMANDLINE
    std::string programPath;

    uint64_t steps = 0;
    uint64_t stepLimit = 0;
    std::string lastReport;
};

extern InterpreterState g;

// NextParam; a number token's value also goes to `number` when it is not null.
ParamKind ReadParam(std::string& out, bool resolve, int32_t* number);
// NextParam without the copy: `token` looks into the parameter text, the variable store
// (a resolved word; good until the next VarSet) or `scratch` (an expanded quoted string).
// Nothing changes the parameter text while a command reads it, so views of it stay valid.
ParamKind ReadToken(std::string_view& token, std::string& scratch, bool resolve, int32_t* number);
// The checks of interpreter.h as views (see ReadToken).
std::string_view NeedVariableView();
// `kind` and `number` (when not null) get the token's kind and, for ParamNumber, its value.
std::string_view NeedParameterView(std::string& scratch, ParamKind* kind = nullptr,
                                   int32_t* number = nullptr);
std::string_view NeedNonEmptyView(std::string& scratch);
// IsNumeric of a text and, when it is numeric, ToNumber of it in the same pass.
bool NumericValue(std::string_view text, int32_t& value);

// The parameters not read yet, and a new parameter text to be read from `at` on.
std::string_view ParamRest();
void SetParams(std::string_view text, size_t at = 0);
// A record's parameters, read in place: the record must outlive them (see DetachRecord).
void UseRecordParams(std::string_view text);
// The line buffer as error reports and the trace quote it.
std::string_view CurrentLine();
// Copies what still refers to the running level's records into the buffers, before the
// records go away.
void DetachRecord();

// Whether a file name has an extension: a '.' comes before any ':', '\\' or '/' scanning
// back from its end.
bool HasExtension(std::string_view name);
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

// CompareValues with what IsNumeric and ToNumber give for a and b already known.
bool CompareKnown(std::string_view a, bool aNumeric, int32_t x, std::string_view op,
                  std::string_view b, bool bNumeric, int32_t y);

// VarGet into a caller's buffer (the hot path of parameter resolution).
void VarGetInto(std::string_view name, std::string& out);
// The value of a variable in place (empty when unset); good until the next VarSet. Unless
// the value is longer than kValueMax (numeric is -1 then), numeric tells whether it is
// numeric (0 or 1) and number is ToNumber of it when it is.
std::string_view VarView(std::string_view name, int8_t& numeric, int32_t& number);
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

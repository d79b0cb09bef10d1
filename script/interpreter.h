// What command handlers see of the interpreter: the parameters of the running command, the
// checks with their fatal reports, the variables, the trace and the run state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva::script {

// Longest value a parameter, a token or a resolved variable can carry; longer ones are cut.
constexpr size_t kValueMax = 767;

// ---- text rules -------------------------------------------------------------------------
// A blank is any byte 1..32 or 128..255.
constexpr bool IsBlank(char c) {
    const auto s = static_cast<signed char>(c);
    return (s >= 1 && s <= 32) || s < 0;
}
void TrimBlanks(std::string& text);
void TrimLeading(std::string& text);
// Moves the first word (with the comma rule) of `text` into `word`; `text` keeps the rest.
void SplitFirstWord(std::string& word, std::string& text);
void ToUpper(std::string& text);

// ---- parameters ---------------------------------------------------------------------------
enum ParamKind {
    ParamEnd = -1,
    ParamText = 0,
    ParamNumber = 1,
    ParamName = 2,
    ParamCompare = 3,
    ParamOperator = 4,
};

// Takes the next token off the parameter buffer into `out`.
ParamKind NextParam(std::string& out, bool resolve);
// The parameter text still to be read by the running command.
std::string& ParamBuffer();
// The running command as error reports quote it.
std::string& LineBuffer();
// Parameterless commands only drop leading blanks.
void NoParameters();
// For repeated parameters: true while the parameter buffer is not empty and does not begin
// with '#' or ';'.
bool MoreParameters();

// The checks: each reads one token and makes its fatal report when it does not fit.
std::string NeedVariable();  // a name, unresolved
std::string NeedParameter(); // any value
std::string NeedNonEmpty();  // a value that is not empty
int32_t NeedNumber();        // a number
// Handle checks: read a number and return the slot of an object in use.
int AnimationParam();                   // 3000 + slot
int FileParam();                        // 5000 + slot
int BitmapParam(bool optional = false); // 9000 + slot; optional: 0 is accepted and gives -1
// Which animation and bitmap slots are in use (the animation and bitmap commands own them).
bool AnimationSlotInUse(int slot);
bool BitmapSlotInUse(int slot);
// Whether the script window is open (the screen commands own it).
bool ScriptWindowOpen();
// Fatal report when no script window is open.
void NeedWindow();

// ---- numbers ------------------------------------------------------------------------------
bool IsNumeric(std::string_view text);
int32_t ToNumber(std::string_view text);
std::string FromNumber(int32_t n);

// ---- variables ----------------------------------------------------------------------------
std::string VarGet(std::string_view name);
void VarSet(std::string_view name, std::string_view value); // empty deletes
void VarSetInt(std::string_view name, int32_t value);
void ExpandPercent(std::string& text);
// IF and IFSET: `op` is the operator token.
bool CompareValues(std::string_view a, std::string_view op, std::string_view b);
// Calls `visit` for every variable in store order (VARLIST).
void ForEachVariable(void (*visit)(std::string_view name, std::string_view value, void* user),
                     void* user);

// ---- reports and trace ----------------------------------------------------------------------
// Ends the script run: the report is shown and the program goes to its shutdown. Message,
// detail and tail may be empty.
[[noreturn]] void ScriptError(std::string_view message, std::string_view detail = {},
                              std::string_view tail = {});
// The common form: the line buffer as detail, "\r\n" as tail.
[[noreturn]] void CommandError(std::string_view message);
void ListOut(std::string_view line);
void DebugLine(std::string_view text);
// Raw text to the debug file when one is open (trace additions such as "  ***True ").
void DebugWrite(std::string_view text);
bool DebugFileOpen();
// The slot of the debug file, or -1; DEBUGFILE changes it.
int DebugSlot();
void SetDebugSlot(int slot);

// ---- run state ----------------------------------------------------------------------------
enum ControlFlag { ControlNone = 0, ControlContinue = 1, ControlEndLevel = 2, ControlEndAll = 3 };
void SetControl(ControlFlag flag);
// Index of a label of the current level, or -1; the name is upper-cased in place.
int FindLabel(std::string& name);
// The current script as opened, the program's command line after the script name, the
// program's own path.
const std::string& ScriptName();
const std::string& ScriptCommandLine();
const std::string& ProgramPath();
// Waits until the millisecond timer reaches t (unsigned compare), servicing sound and messages.
void WaitUntil(uint32_t t);
// The same for a wait with nothing left to play: under the virtual clock time moves in long
// steps, so that a wait of days costs little.
void WaitUntilQuiet(uint32_t t);
// Milliseconds of the system timer (the platform clock).
uint32_t SystemTimer();
// Bytes of memory the system can still give.
uint64_t AvailableMemory();
// TEXTBEGIN: the lines after it are kept as written. Each call takes the next one (setting
// the line counter); End when the TEXTEND line was passed, LevelEnd when the level has no
// more lines.
enum class TextLine { Line, End, LevelEnd };
TextLine NextTextLine(std::string& line);
// Text printed while no script window shows it (listings; TEXT until the screen exists).
void TextOut(std::string_view text);

// Set by SYSTEMUSEDIRECTSOUND: the screen commands hand the script window to the
// looping-buffer sound back end.
bool UseDirectSoundFlag();

// ---- random numbers -------------------------------------------------------------------------
void RandomSeed(uint32_t seed);
uint32_t RandomNext(); // 0..32767

} // namespace korva::script

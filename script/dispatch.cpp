// Running line records and ';' continuations through the command table, the handle checks,
// the fatal report, listings and the debug trace.
#include <array>
#include <cstdio>

#include "command_table.h"
#include "decoder/korva.h"
#include "display/korva_display.h"
#include "file_slots.h"
#include "font.h"
#include "platform/input.h"
#include "platform/stop_signals.h"
#include "pointer.h"
#include "screen_state.h"
#include "state.h"
#include "text_state.h"

namespace korva::script {

InterpreterState g;

namespace {

void (*textSink)(std::string_view, void*) = nullptr;
void* textSinkUser = nullptr;

// The trace line up to the command: indent, prefix, line number in a 7-character field
// ("%i:      " cut to 7, so long numbers lose their colon) and the command line.
void TraceStart(std::string_view prefix) {
    char field[24];
    const int length = std::snprintf(field, sizeof field, "%i:      ", g.line);
    DebugWrite(g.indent);
    DebugWrite(prefix);
    DebugWrite(std::string_view(field, size_t(std::min(length, 7))));
    DebugWrite(CurrentLine());
}

void RunHandler(void (*handler)(), std::string_view prefix) {
    if (g.stepLimit != 0 && ++g.steps > g.stepLimit) ScriptError("  Step limit reached.");
    const bool tracing = g.debugSlot >= 0 && DebugFileOpen();
    if (tracing) TraceStart(prefix);
    handler();
    if (g.debugSlot >= 0) DebugWrite("\r\n");
}

// What follows a command on its line; true when the level ends.
bool AfterCommand() {
    for (;;) {
        ServiceAfterCommand();
        switch (g.control) {
        case ControlContinue:
            g.control = ControlNone;
            ExecuteContinuation();
            continue;
        case ControlEndLevel:
            g.control = ControlNone;
            return true;
        case ControlEndAll:
            return true;
        case ControlNone:
            break;
        }
        const std::string_view rest = ParamRest();
        if (!rest.empty() && rest[0] == ';') {
            g.lineRecordText = nullptr;
            g.lineBuffer.assign(rest.substr(1));
            TrimBlanks(g.lineBuffer);
            ExecuteContinuation();
            continue;
        }
        if (rest.empty() || rest[0] == '#') return false;
        // More parameters than the command reads.
        CommandError("  Bad script command:\r\n    ");
    }
}

struct ContinuationEntry {
    std::string text;
    int command = -1;
    size_t restAt = 0;
};
std::array<ContinuationEntry, 64> continuations;

// The command of a continuation text, split off as SplitFirstWord does it (comma rule
// included); `restAt` is where the parameters start.
int LookUpCommandWord(std::string_view text, size_t& restAt) {
    const size_t n = text.size();
    size_t start = 0;
    while (start < n && IsBlank(text[start])) ++start;
    size_t i = start;
    while (i < n && !IsBlank(text[i])) ++i;
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && text[i] == ',') ++i;
    size_t end = i;
    while (end > start && IsBlank(text[end - 1])) --end;
    restAt = i;
    while (restAt < n && IsBlank(text[restAt])) ++restAt;
    std::string word(text.substr(start, end - start));
    ToUpper(word);
    return FindCommand(word);
}

int HandleSlot(int32_t handle, int32_t base, int slots, bool (*inUse)(int)) {
    if (handle >= base && handle < base + slots && inUse(int(handle - base)))
        return int(handle - base);
    return -1;
}

bool FileSlotInUse(int slot) {
    return FileSlot(slot) != nullptr;
}

// While the window is in the background the script waits, asleep until something happens.
// The close box ends the pause, so that a script told to close is not held until the window
// comes back (keys typed earlier and not read yet do not); so does the end of the time a
// step-limited run may wait.
void AutoPause() {
    constexpr uint32_t kWaitMs = 10;
    const uint32_t start = SystemTimer();
    for (;;) {
        const KorvaDisplayBuffer* b = ScreenBuffer();
        if (!b || KorvaDisplayHasFocus(b) || KorvaDisplayCloseWaiting()) return;
        if (platform::StopSignal() != 0) throw ScriptAbort{};
        if (g.stepLimit != 0 && SystemTimer() - start >= kLimitedWaitMs) return;
        platform::WaitEvents(kWaitMs);
        KorvaDisplayPumpMessages();
        KorvaSoundService();
    }
}

} // namespace

void ServiceAfterCommand() {
    // Without a window there are no messages to pump.
    if (KorvaDisplayWindow()) KorvaDisplayPumpMessages();
    KorvaSoundService();
    // Asked to end by a signal: the run stops here, its files are closed as after an error.
    if (platform::StopSignal() != 0) throw ScriptAbort{};
    if (Screen().autoPause) AutoPause();
}

void RunLevel() {
    const std::vector<Record>& records = *g.records;
    while (g.position < g.end && g.control != ControlEndAll) {
        const Record& record = records[size_t(g.position++)];
        if (record.command >= kCommandCount) continue; // text of a TEXTBEGIN block
        const Command& command = kCommands[record.command];
        g.line = record.line;
        UseRecordParams(record.params);
        g.lineRecordText = &record.text;
        RunHandler(command.handler, {});
        if (AfterCommand()) break;
    }
}

void ExecuteContinuation() {
    std::string& line = LineBuffer();
    if (line.size() > kValueMax) line.resize(kValueMax);
    if (line.empty() || line[0] == '#') {
        SetParams({});
        return;
    }
    // A loop runs the same continuation text again and again, so its command lookup is
    // remembered; slots go by record position and length, the text itself decides a hit.
    ContinuationEntry& entry =
        continuations[(size_t(g.position) * 31 + line.size()) % continuations.size()];
    if (entry.command < 0 || entry.text != line) {
        size_t restAt = 0;
        const int index = LookUpCommandWord(line, restAt);
        if (index < 0) CommandError("  Bad script command:\r\n    ");
        entry.text = line;
        entry.command = index;
        entry.restAt = restAt;
    }
    SetParams(line, entry.restAt);
    RunHandler(kCommands[size_t(entry.command)].handler, " -> ");
}

void SetControl(ControlFlag flag) {
    g.control = flag;
}

int AnimationParam() {
    const int slot = HandleSlot(NeedNumber(), 3000, 32, AnimationSlotInUse);
    if (slot < 0) CommandError("  Bad animation parameter:\r\n    ");
    return slot;
}

int FileParam() {
    const int slot = HandleSlot(NeedNumber(), 5000, kFileSlots, FileSlotInUse);
    if (slot < 0) CommandError("  Bad file parameter:\r\n    ");
    return slot;
}

int BitmapParam(bool optional) {
    const int32_t handle = NeedNumber();
    if (optional && handle == 0) return -1;
    const int slot = HandleSlot(handle, 9000, 128, BitmapSlotInUse);
    if (slot < 0) CommandError("  Bad frame parameter:\r\n    ");
    return slot;
}

void NeedWindow() {
    if (!ScriptWindowOpen())
        ScriptError("  A window hasn't been created yet (use ScreenGraphics first).\r\n");
}

void ScriptError(std::string_view message, std::string_view detail, std::string_view tail) {
    if (KorvaDisplayWindow()) KorvaDisplayClose();
    TextReset();
    PointerRefresh();
    std::string location(tail);
    if (!g.scriptName.empty()) {
        location += "  In script file: ";
        location += g.scriptName;
        location += "  At line number: ";
        location += std::to_string(g.line);
        location += ".\r\n";
    }
    if (DebugFileOpen()) {
        DebugWrite("\r\n");
        DebugWrite(message);
        DebugWrite(detail);
        DebugWrite(tail);
        DebugWrite("\r\n");
        BufferedFileFlush(FileSlot(g.debugSlot));
    }
    const std::string text(message), details(detail);
    g.lastReport.assign(text, !text.empty() && text[0] == ' ' ? 1 : 0);
    g.lastReport += details;
    g.lastReport += location;
    KorvaDisplayMessage("Error", text.c_str(), details.c_str(), location.c_str(), 1);
    throw ScriptAbort{};
}

void CommandError(std::string_view message) {
    const std::string detail(CurrentLine());
    ScriptError(message, detail, "\r\n");
}

void SetTextSink(void (*sink)(std::string_view text, void* user), void* user) {
    textSink = sink;
    textSinkUser = user;
}

void TextOut(std::string_view text) {
    if (textSink) {
        textSink(text, textSinkUser);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void ListOut(std::string_view line) {
    if (DebugFileOpen()) {
        DebugWrite(line);
        DebugWrite("\r\n");
        return;
    }
    // With a window the listing shows there; it goes to the output as well, for logs.
    if (ScriptWindowOpen()) {
        PrintText(line);
        PrintText("\n");
    }
    TextOut(line);
    TextOut("\n");
}

bool DebugFileOpen() {
    return g.debugSlot >= 0 && FileSlot(g.debugSlot) != nullptr;
}

void DebugWrite(std::string_view text) {
    if (g.debugSlot < 0 || text.empty()) return;
    if (BufferedFile* file = FileSlot(g.debugSlot))
        BufferedFileWrite(file, text.data(), uint32_t(text.size()));
}

void DebugLine(std::string_view text) {
    if (!DebugFileOpen()) return;
    DebugWrite(text);
    DebugWrite("\r\n");
    BufferedFileFlush(FileSlot(g.debugSlot));
}

int DebugSlot() {
    return g.debugSlot;
}
void SetDebugSlot(int slot) {
    g.debugSlot = slot >= 0 && slot < kFileSlots ? slot : -1;
}

} // namespace korva::script

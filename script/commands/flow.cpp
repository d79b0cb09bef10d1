// Jumps, subroutines, nested scripts, conditions, the ends of levels and waits.
#include "handlers.h"
#include "state.h"

namespace korva::script {
namespace {

// IF and IFSET: first value, operator, second value; the outcome goes to the trace.
bool Condition() {
    static std::string scratchA, scratchOp, scratchB;
    ParamKind aKind, bKind;
    int32_t x = 0, y = 0;
    const std::string_view a = NeedParameterView(scratchA, &aKind, &x);
    const std::string_view op = NeedNonEmptyView(scratchOp);
    const std::string_view b = NeedParameterView(scratchB, &bKind, &y);
    // A number token is numeric; other kinds ("-", a quoted "5") are checked as texts.
    const bool aNumeric = aKind == ParamNumber || NumericValue(a, x);
    const bool bNumeric = bKind == ParamNumber || NumericValue(b, y);
    const bool holds = CompareKnown(a, aNumeric, x, op, b, bNumeric, y);
    if (g.debugSlot >= 0) DebugWrite(holds ? "  ***True " : "  ***False");
    return holds;
}

void RunNested(std::string& name, std::string_view startLabel) {
    const std::string caller = g.scriptName;
    if (!ScriptRun(name, startLabel)) CommandError("  Error opening script in command:\r\n    ");
    g.scriptName = caller;
}

} // namespace

void Cmd_GOTO() {
    static std::string label, scratch;
    label.assign(NeedNonEmptyView(scratch));
    JumpToLabel(label);
    if (g.debugSlot >= 0) DebugWrite("\r\n");
}

void Cmd_GOSUB() {
    if (g.gosubDepth >= kGosubMax) ScriptError("  Too many GOSUBs.");
    g.indent += "  ";
    g.gosub[size_t(g.gosubDepth++)] = g.position;
    std::string label = NeedNonEmpty();
    JumpToLabel(label);
}

void Cmd_RETURN() {
    NoParameters();
    if (g.gosubDepth > 0) {
        // The level's own end marker sits at the bottom: popping it ends the level.
        g.position = g.gosub[size_t(--g.gosubDepth)];
        g.indent.resize(g.indent.size() >= 2 ? g.indent.size() - 2 : 0);
    } else {
        g.control = ControlEndLevel;
    }
    DebugWrite("\r\n");
}

void Cmd_CALL() {
    std::string name = NeedNonEmpty();
    RunNested(name, {});
}

void Cmd_CALLANDGOSUB() {
    std::string name = NeedNonEmpty();
    const std::string label = NeedNonEmpty();
    RunNested(name, label);
}

void Cmd_IF() {
    if (Condition()) {
        // The rest of the line runs as a command of its own.
        g.lineRecordText = nullptr;
        g.lineBuffer.assign(ParamRest());
        g.control = ControlContinue;
    } else {
        SetParams({});
    }
}

void Cmd_IFSET() {
    const bool holds = Condition();
    const std::string name = NeedVariable();
    const std::string first = NeedParameter();
    const std::string second = NeedParameter();
    VarSet(name, holds ? first : second);
}

void Cmd_END() {
    NoParameters();
    g.control = ControlEndAll;
}

void Cmd_EXIT() {
    NoParameters();
    g.control = ControlEndLevel;
}

void Cmd_INTERPRET() {
    const std::string text = NeedNonEmpty();
    LineBuffer() = text;
    g.control = ControlContinue;
}

void Cmd_DELAY() {
    const uint32_t start = SystemTimer();
    WaitUntil(start + static_cast<uint32_t>(NeedNumber()));
}

void Cmd_DELAYUNTIL() {
    WaitUntil(static_cast<uint32_t>(NeedNumber()));
}

} // namespace korva::script

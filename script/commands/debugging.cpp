// The debug trace file and the lines scripts add to it.
#include <string>

#include "file_slots.h"
#include "handlers.h"
#include "interpreter.h"

namespace korva::script {

void Cmd_DEBUGFILE() {
    const std::string name = NeedParameter();
    if (DebugSlot() >= 0) {
        FileSlotClose(DebugSlot());
        SetDebugSlot(-1);
    }
    if (name.empty()) return;
    const int slot = FileSlotOpen(name.c_str(), SlotCreate);
    // A file that cannot be created leaves tracing off; the script goes on.
    if (slot != kNoSlot) SetDebugSlot(slot);
}

void Cmd_DEBUGTEXT() {
    const std::string text = NeedParameter();
    if (!DebugFileOpen()) return;
    DebugWrite("\r\n");
    DebugLine(text);
}

} // namespace korva::script

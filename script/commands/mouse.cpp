// The mouse commands: named areas and their saved sets, and the software pointer's place.
#include <string>

#include "handlers.h"
#include "interpreter.h"
#include "mouse_areas.h"
#include "pointer.h"
#include "screen_state.h"

namespace korva::script {

void Cmd_MOUSEADD() {
    const std::string name = NeedNonEmpty();
    const int64_t x = int64_t(NeedNumber()) + Screen().originX;
    const int64_t y = int64_t(NeedNumber()) + Screen().originY;
    const int32_t width = NeedNumber();
    const int32_t height = NeedNumber();
    const int slot = BitmapParam(true);
    if (!AreaAdd(name, x, y, width, height, slot))
        CommandError("  Could not add mouse area in command:\r\n    ");
    PointerTakeAreaImage();
}

void Cmd_MOUSEAREA() {
    const std::string var = NeedVariable();
    const PointerState& p = Pointer();
    const MouseArea* area = p.x == -1 && p.y == -1 ? nullptr : AreaAt(p.x, p.y);
    VarSet(var, area ? area->Name() : std::string_view{});
}

void Cmd_MOUSEREMOVE() {
    AreaRemove(NeedNonEmpty());
}

void Cmd_MOUSEREMOVEALL() {
    NoParameters();
    AreaRemoveAll();
}

void Cmd_MOUSEPUSHANDREMOVEALL() {
    NoParameters();
    PointerHide();
    // A 33rd saved set has no place: refusing it loudly keeps the sets already saved intact
    // and the pops that follow matched to their pushes.
    if (!AreaPush()) CommandError("  Too many mouse area sets in command:\r\n    ");
}

void Cmd_MOUSEPOP() {
    NoParameters();
    PointerHide();
    AreaPop(); // nothing saved: nothing to bring back
}

void Cmd_MOUSESETXY() {
    const int64_t x = int64_t(NeedNumber()) + Screen().originX;
    const int64_t y = int64_t(NeedNumber()) + Screen().originY;
    PointerMoveTo(x, y);
}

void Cmd_MOUSEX() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(int64_t(Pointer().x) - Screen().originX));
}

void Cmd_MOUSEY() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(int64_t(Pointer().y) - Screen().originY));
}

void Cmd_MOUSEPRESENT() {
    const std::string var = NeedVariable();
    VarSetInt(var, MousePresent() ? 1 : 0);
}

void Cmd_MOUSEMODE() {
    NeedNumber(); // kept for old scripts; it changes nothing
}

} // namespace korva::script

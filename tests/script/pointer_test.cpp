// The pointer as the drawing commands see it: taken off the screen only where they draw,
// and never drawn back from a background it did not save.
#include <gtest/gtest.h>

#include <cstring>

#include "display/korva_display.h"
#include "script/bitmaps.h"
#include "script/pointer.h"
#include "script/screen_state.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

TEST(Pointer, HidingPutsTheScreenBackOnlyWhereItWasDrawn) {
    test::ScriptFolder(); // headless
    ASSERT_TRUE(KorvaDisplayOpen(16, 16, -1, -1, 0));
    KorvaDisplayBuffer& b = *KorvaDisplayCurrent();
    for (uint32_t y = 0; y < b.Height; ++y) std::memset(BufferRow(b, y), 5, b.Width);
    const auto drawnAt = [&](int32_t x, int32_t y) {
        PointerReset();
        PointerState& p = Pointer();
        p.background.assign(4, 9);
        p.drawn = true;
        p.drawnX = x;
        p.drawnY = y;
        p.drawnWidth = p.drawnHeight = 2;
    };

    drawnAt(4, 4);
    PointerHideOver(0, 0, 4, 4); // touches the pointer's corner only from outside
    EXPECT_TRUE(Pointer().drawn);
    EXPECT_EQ(BufferRow(b, 4)[4], 5);
    PointerHideOver(5, 5, 1, 1);
    EXPECT_FALSE(Pointer().drawn);
    EXPECT_EQ(BufferRow(b, 4)[4], 9);
    EXPECT_EQ(BufferRow(b, 5)[5], 9);
    EXPECT_EQ(BufferRow(b, 6)[6], 5);

    // Half off the screen: only the part inside comes back.
    drawnAt(15, -1);
    PointerHide();
    EXPECT_EQ(BufferRow(b, 0)[15], 9);

    // A background that was never saved is not drawn from.
    for (uint32_t y = 0; y < b.Height; ++y) std::memset(BufferRow(b, y), 5, b.Width);
    drawnAt(4, 4);
    Pointer().background.clear();
    PointerHide();
    EXPECT_FALSE(Pointer().drawn);
    EXPECT_EQ(BufferRow(b, 4)[4], 5);

    KorvaDisplayClose();
    BitmapFreeAll();
    PointerReset();
}

} // namespace
} // namespace korva::script

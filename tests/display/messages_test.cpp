// Window messages: every key code, the close box, the queue's limit, clicks, waiting for a
// key, message boxes and the dragged window's alignment.
#include "platform/clock.h"
#include "tests/display/display_fixture.h"

namespace korva::test {
namespace {

using platform::kAlt;
using platform::kCtrl;
using platform::Key;
using platform::kShift;

// Every test starts with a 64x48 window at 30,30 whose pending messages are already pumped, so
// only keys the test sends reach the queue.
class Messages : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_TRUE(KorvaDisplayOpen(64, 48, 30, 30, KORVA_DISPLAY_DIBS));
        KorvaDisplayPumpMessages();
    }
};

// Function keys F1 to F10 queue 0xD0 to 0xD9, with Shift adding 10, Ctrl 20 and Alt 30; Shift wins
// over Ctrl (Shift+Ctrl+F2 is 0xDB) and Alt over Shift (Alt+Shift+F5 is 0xF2).
TEST_F(Messages, KeyPressesQueueTheirCodes) {
    struct Case {
        const char* name;
        Key key;
        uint8_t modifiers;
        // Navigation keys queue 0xA1 to 0xAE whatever Shift or Ctrl, but nothing with Alt; F11,
        // F12 and keys that type nothing queue nothing.
        int code; // -1: nothing
    } cases[] = {
        {"F1", Key::F1, 0, 0xD0},
        {"F10", Key::F10, 0, 0xD9},
        {"Shift+F1", Key::F1, kShift, 0xDA},
        {"Shift+F10", Key::F10, kShift, 0xE3},
        {"Ctrl+F1", Key::F1, kCtrl, 0xE4},
        {"Ctrl+F10", Key::F10, kCtrl, 0xED},
        {"Shift+Ctrl+F2", Key::F2, kShift | kCtrl, 0xDB},
        {"Alt+F1", Key::F1, kAlt, 0xEE},
        {"Alt+F9", Key::F9, kAlt, 0xF6},
        {"Alt+F10", Key::F10, kAlt, 0xF7},
        {"Alt+Shift+F5", Key::F5, kAlt | kShift, 0xF2},
        {"F11", Key::F11, 0, -1},
        {"F12", Key::F12, kShift, -1},
        {"Page Up", Key::PageUp, 0, 0xA1},
        {"Page Down", Key::PageDown, 0, 0xA2},
        {"End", Key::End, 0, 0xA3},
        {"Home", Key::Home, 0, 0xA4},
        {"Left", Key::Left, 0, 0xA5},
        {"Up", Key::Up, 0, 0xA6},
        {"Right", Key::Right, kShift, 0xA7},
        {"Down", Key::Down, kCtrl, 0xA8},
        {"Insert", Key::Insert, 0, 0xAD},
        {"Delete", Key::Delete, 0, 0xAE},
        {"Alt+Left", Key::Left, kAlt, -1},
        {"Escape key alone", Key::Escape, 0, -1},
        {"another key", Key::Other, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::KeyDown(c.key, c.modifiers);
        const auto keys = TakeKeys();
        if (c.code < 0)
            EXPECT_TRUE(keys.empty());
        else
            EXPECT_EQ(keys, std::vector<uint8_t>{uint8_t(c.code)});
    }
}

// Typed characters queue their own byte, including Latin-1 and control codes; Shift+Tab becomes
// 137, Alt suppresses the character, and Delete queues its key code though it types nothing.
TEST_F(Messages, CharactersQueueThemselves) {
    struct Case {
        const char* name;
        Key key;
        uint8_t modifiers, typed;
        std::vector<uint8_t> codes;
    } cases[] = {
        {"Escape", Key::Escape, 0, 27, {27}},
        {"Enter", Key::Enter, 0, 13, {13}},
        {"Space", Key::Space, 0, ' ', {32}},
        {"period", Key::Other, 0, '.', {46}},
        {"Tab", Key::Tab, 0, 9, {9}},
        {"Shift+Tab", Key::Tab, kShift, 9, {137}},
        {"Ctrl+C", Key::Other, kCtrl, 3, {3}},
        {"a Latin-1 letter", Key::Other, 0, 0xE9, {0xE9}},
        {"Alt+x types nothing", Key::Other, kAlt, 'x', {}},
        {"Delete types nothing but has its code", Key::Delete, 0, 0, {0xAE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::headless::KeyDown(c.key, c.modifiers, c.typed);
        EXPECT_EQ(TakeKeys(), c.codes);
    }
    platform::headless::Type("Hi!");
    EXPECT_EQ(TakeKeys(), (std::vector<uint8_t>{'H', 'i', '!'}));
}

// Cases run in order on one window and depend on its state: F11 turns covering on, F11 again off,
// f on, Shift+F off again, and Ctrl+F11 leaves it off.
TEST_F(Messages, F11AndFCoverTheScreenOnlyInAWindowTheUserMaySize) {
    struct Case {
        const char* name;
        bool userSizing;
        Key key;
        uint8_t modifiers, typed;
        std::vector<uint8_t> codes;
        bool covers; // after the key
    } cases[] = {
        {"F11", true, Key::F11, 0, 0, {}, true},
        {"F11 again", true, Key::F11, 0, 0, {}, false},
        {"f", true, Key::Other, 0, 'f', {}, true},
        {"Shift+F", true, Key::Other, kShift, 'F', {}, false},
        {"Ctrl+F11 is no toggle", true, Key::F11, kCtrl, 0, {}, false},
        {"other keys still queue", true, Key::Space, 0, ' ', {32}, false},
        // A script reads every key itself.
        {"f in a script", false, Key::Other, 0, 'f', {'f'}, false},
        {"F11 in a script", false, Key::F11, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With user sizing off, F11 queues nothing and f is passed on as a key, and neither
        // toggles covering.
        KorvaDisplayLetUserSize(c.userSizing ? 1 : 0);
        platform::headless::KeyDown(c.key, c.modifiers, c.typed);
        EXPECT_EQ(TakeKeys(), c.codes);
        EXPECT_EQ(platform::WindowGetState().coversScreen, c.covers);
    }
    // The view goes with the window.
    KorvaDisplayLetUserSize(1);
    // Covers the screen, then checks that a reopened window starts uncovered.
    platform::headless::KeyDown(Key::F11);
    KorvaDisplayPumpMessages();
    KorvaDisplayClose();
    ASSERT_TRUE(KorvaDisplayOpen(64, 48, 0, 0, KORVA_DISPLAY_DIBS));
    EXPECT_FALSE(platform::WindowGetState().coversScreen);
}

// The close box only queues KORVA_KEY_CLOSE; the window stays open and visible until the program
// closes it.
TEST_F(Messages, TheCloseBoxQueues241AndTheWindowStays) {
    platform::headless::CloseBox();
    EXPECT_EQ(TakeKeys(), std::vector<uint8_t>{KORVA_KEY_CLOSE});
    EXPECT_NE(KorvaDisplayWindow(), nullptr);
    EXPECT_TRUE(platform::WindowGetState().visible);
}

// The queue holds 64 keys; later ones are dropped rather than overwriting, so characters '0' to
// '?'+ the first 64 arrive in typed order.
TEST_F(Messages, The65thKeyIsDroppedAndTheFirst64StayInOrder) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += char('0' + i);
    platform::headless::Type(text);
    const auto keys = TakeKeys();
    ASSERT_EQ(keys.size(), 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(keys[size_t(i)], uint8_t('0' + i));
    // The queue takes keys again once read.
    platform::headless::Type("z");
    EXPECT_EQ(TakeKeys(), std::vector<uint8_t>{'z'});
}

// Typed keys stay queued across closing and reopening the window.
TEST_F(Messages, KeysSurviveTheWindowAndWaitingForOneLetsTimePass) {
    platform::headless::Type("ab");
    KorvaDisplayPumpMessages();
    KorvaDisplayClose();
    ASSERT_TRUE(KorvaDisplayOpen(64, 48, 0, 0, KORVA_DISPLAY_DIBS));
    EXPECT_EQ(KorvaDisplayKeyWaiting(), 1u);
    EXPECT_EQ(KorvaDisplayGetKey(), 'a');
    EXPECT_EQ(KorvaDisplayGetKey(), 'b');
    EXPECT_EQ(KorvaDisplayKeyWaiting(), 0u);
    // Nobody is left to type: the wait takes time, then the window is closed by the user.
    const uint32_t before = platform::Milliseconds();
    EXPECT_EQ(KorvaDisplayGetKey(), KORVA_KEY_CLOSE);
    EXPECT_GT(platform::Milliseconds(), before);
}

TEST_F(Messages, ReleasesInTheClientAreaAreCounted) {
    // Click counters persist across tests, so only the increase is checked.
    const uint32_t left = KorvaDisplayLeftClicks(), right = KorvaDisplayRightClicks();
    platform::headless::Click(platform::MouseButton::Left, 5, 5);
    // 63,47 is the last pixel of the 64x48 client area; 64,10 and -1,10 lie just outside it, and
    // the middle button is not counted.
    platform::headless::Click(platform::MouseButton::Left, 63, 47);
    platform::headless::Click(platform::MouseButton::Right, 0, 0);
    platform::headless::Click(platform::MouseButton::Middle, 1, 1);
    platform::headless::Click(platform::MouseButton::Left, 64, 10); // outside
    platform::headless::Click(platform::MouseButton::Right, -1, 10);
    KorvaDisplayPumpMessages();
    EXPECT_EQ(KorvaDisplayLeftClicks() - left, 2u);
    EXPECT_EQ(KorvaDisplayRightClicks() - right, 1u);
}

TEST_F(Messages, MessageBoxesJoinTheirTextsAndGoToStderr) {
    KorvaDisplaySetTitle("KorvaPlay");
    ::testing::internal::CaptureStderr();
    // The three texts are joined; one of the two leading spaces is dropped from the box text, the
    // stderr line reads title, colon, space and the text, a null title falls back to the one set
    // above, and 1 gives the stop icon.
    KorvaDisplayMessage(nullptr, "  Error opening file: ", "clip.krv", ".", 1);
    // A null middle text is skipped and the carriage return is removed from "\r\n".
    KorvaDisplayMessage("Note", "x", nullptr, "\r\nend", 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto& boxes = platform::headless::BoxesShown();
    ASSERT_GE(boxes.size(), 2u);
    const auto& first = boxes[boxes.size() - 2];
    EXPECT_EQ(first.title, "KorvaPlay");
    EXPECT_EQ(first.text, " Error opening file: clip.krv.");
    EXPECT_EQ(first.icon, platform::BoxIcon::Stop);
    EXPECT_EQ(boxes.back().text, "x\nend");
    EXPECT_EQ(boxes.back().icon, platform::BoxIcon::None);
    EXPECT_NE(err.find("KorvaPlay:  Error opening file: clip.krv."), std::string::npos) << err;
    EXPECT_NE(err.find("Note: x\nend"), std::string::npos) << err;

    // Texts longer than the box's block are cut, never overrun.
    const std::string longText(5000, 'w');
    ::testing::internal::CaptureStderr();
    KorvaDisplayMessage("Long", longText.c_str(), longText.c_str(), nullptr, 0);
    ::testing::internal::GetCapturedStderr();
    // 5000 plus 5000 characters are cut to 2047.
    EXPECT_EQ(platform::headless::BoxesShown().back().text.size(), 2047u);
    KorvaDisplaySetTitle(nullptr);
}

// The client area's left edge settles on the nearest multiple of 8, with ties going down: 13 goes
// to 16, 12 to 8, -3 to 0 and -4 to -8; the top stays at 100.
TEST_F(Messages, ADraggedWindowKeepsItsClientAreaOnAMultipleOf8) {
    struct Case {
        int32_t dragTo, settles;
    } cases[] = {{13, 16}, {12, 8}, {16, 16}, {17, 16}, {21, 24}, {-3, 0}, {-4, -8}, {205, 208}};
    KorvaDisplayBuffer* b = KorvaDisplayCurrent();
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x) SetPixel(b, x, y, uint8_t(x ^ y));
    KorvaDisplaySetPalette(b, DistinctPalette().data(), 0);
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, 64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragTo);
        platform::headless::Drag(c.dragTo, 100);
        KorvaDisplayPumpMessages();
        EXPECT_EQ(platform::WindowGetState().client.left, c.settles);
        EXPECT_EQ(platform::WindowGetState().client.top, 100);
    }
    // The picture moves with the window.
    EXPECT_EQ(Differences(platform::CaptureWindow(), ExpectedPicture(b, format_)), 0u);
}

} // namespace
} // namespace korva::test

#include "platform/input_recorder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/input_script.h"
#include "platform/window.h"

namespace korva::platform {
namespace {

struct Recorder {
    std::FILE* file = nullptr;
    uint32_t start = 0;
    uint32_t lastAt = 0;
    bool wroteAt = false;
    uint32_t lastShown = 0;
    // A named key types its character as a separate event; replaying the key types it
    // again, so that event is left out.
    uint8_t swallow = 0;

    ~Recorder() {
        if (file) std::fclose(file);
    }

    // An event is tied to the picture on the screen when it happened: replayed after the
    // same picture, it meets the program in the same state, however long opening the
    // window took. Without a new picture since the last event, its time holds it back.
    void Write(const InputStep& step, bool timed = true) {
        const uint32_t now = Milliseconds() - start;
        const uint32_t shown = PicturesShown();
        if (timed && shown != lastShown) {
            std::fprintf(file, "frame %u   # %u ms\n", shown, now);
            lastShown = shown;
            lastAt = now;
            wroteAt = true;
        } else if (timed && (!wroteAt || now != lastAt)) {
            std::fprintf(file, "at %u\n", now);
            lastAt = now;
            wroteAt = true;
        }
        std::fprintf(file, "%s\n", FormatInputStep(step).c_str());
        // A program that is killed still leaves what happened up to then.
        std::fflush(file);
    }
};

std::unique_ptr<Recorder>& Active() {
    static std::unique_ptr<Recorder> recorder;
    return recorder;
}

} // namespace

bool RecorderStart(const std::string& path, std::string& error) {
    auto recorder = std::make_unique<Recorder>();
    recorder->file = std::fopen(path.c_str(), "w");
    if (!recorder->file) {
        error = path + ": cannot be written";
        return false;
    }
    recorder->start = Milliseconds();
    std::fprintf(recorder->file, "# recorded input: replay with --input\n");
    Active() = std::move(recorder);
    return true;
}

void RecordEvent(const Event& event) {
    Recorder* r = Active().get();
    if (!r) return;
    using K = InputStep::Kind;
    InputStep step;
    const uint8_t swallow = std::exchange(r->swallow, 0);
    switch (event.kind) {
    case EventKind::KeyDown:
        // Keys without a name are recorded by the character they type.
        if (event.key == Key::Other) return;
        step.kind = K::Key;
        step.key = event.key;
        step.modifiers = event.modifiers;
        r->swallow = CharacterOfKey(event.key, event.modifiers);
        break;
    case EventKind::Char:
        if (event.character == swallow) return;
        step.kind = K::Key;
        step.modifiers = event.modifiers;
        if (event.character == ' ') {
            step.key = Key::Space;
        } else if (event.character >= 1 && event.character <= 26 && (event.modifiers & kCtrl)) {
            step.character = event.character;
        } else if (event.character > ' ') {
            step.character = event.character;
        } else {
            return; // a control character no key of the file types
        }
        break;
    case EventKind::MouseMove:
        step.kind = K::Move;
        step.x = event.x;
        step.y = event.y;
        break;
    case EventKind::MouseUp:
        step.kind = K::Click;
        step.x = event.x;
        step.y = event.y;
        step.button = event.button;
        break;
    case EventKind::FocusGained:
    case EventKind::FocusLost:
        step.kind = K::Focus;
        step.on = event.kind == EventKind::FocusGained;
        break;
    case EventKind::Close:
        step.kind = K::Close;
        break;
    default:
        return; // the window's own changes are not the person's hands
    }
    r->Write(step);
}

void RecordAnswer(Buttons buttons, Answer answer) {
    Recorder* r = Active().get();
    if (!r) return;
    const std::vector<Answer> order = ButtonOrder(buttons);
    const auto at = std::find(order.begin(), order.end(), answer);
    InputStep step;
    step.kind = InputStep::Kind::Answer;
    step.number = at == order.end() ? 1 : uint32_t(at - order.begin() + 1);
    // Queued with the events before it, so that it is waiting when the box comes again.
    r->Write(step, false);
}

void RecorderStop() {
    Active().reset();
}

} // namespace korva::platform

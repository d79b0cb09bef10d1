// An input file played as the headless user's hands.
#include <memory>

#include "platform/clock.h"
#include "platform/headless/headless_driver.h"

namespace korva::platform::headless {
namespace {

struct Replaying {
    std::vector<InputStep> steps;
    size_t next = 0;
    uint32_t start = 0;
};

HeadlessWindowDriver* Headless() {
    if (WindowSystemRunning() != WindowBackend::Headless) return nullptr;
    return dynamic_cast<HeadlessWindowDriver*>(&Driver());
}

// Plays steps until one holds the rest back; that one resumes it when its time comes.
void Continue(const std::shared_ptr<Replaying>& r) {
    HeadlessWindowDriver* h = Headless();
    if (!h) return;
    using K = InputStep::Kind;
    while (r->next < r->steps.size()) {
        const InputStep& step = r->steps[r->next++];
        switch (step.kind) {
        case K::At: {
            const uint32_t due = r->start + step.number;
            if (int32_t(Milliseconds() - due) < 0) {
                h->AtTime(due, [r] { Continue(r); });
                return;
            }
            break;
        }
        case K::Frame:
            if (h->Presents() < step.number) {
                h->AtPresent(
                    step.number, [r] { Continue(r); }, true);
                return;
            }
            break;
        case K::Answer:
            h->QueueButton(step.number);
            break;
        case K::Focus:
            h->SetFocus(step.on);
            break;
        case K::Move:
            MoveMouse(step.x, step.y);
            break;
        case K::Click:
            Click(step.button, step.x, step.y);
            break;
        default:
            for (const Event& e : EventsOf(step)) h->Push(e);
            break;
        }
    }
}

} // namespace

void Replay(std::vector<InputStep> steps) {
    HeadlessWindowDriver* h = Headless();
    if (!h) return;
    auto r = std::make_shared<Replaying>();
    r->steps = std::move(steps);
    r->start = Milliseconds();
    // The first steps wait until the program looks for input: before that it may have no
    // window yet, for a click to land in or a focus to leave.
    h->AtTime(r->start, [r] { Continue(r); });
}

} // namespace korva::platform::headless

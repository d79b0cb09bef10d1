/*
 * Turns a set of buttons and an icon into an SDL message box and maps the pressed button back to
 * an Answer. Each choice's index is its SDL button id, so the id SDL returns indexes straight back
 * into the choices. The first button answers Return, and Cancel or a lone button answers Escape. A
 * box that fails to show gets the first button.
 */
#include "platform/sdl/message_box.h"

#include <vector>

#include "platform/stop_signals.h"

namespace korva::platform {

Answer ShowSdlMessageBox(SDL_Window* owner, const char* title, const char* text, Buttons buttons,
                         BoxIcon icon) {
    struct Choice {
        Answer answer;
        const char* label;
    };
    std::vector<Choice> choices;
    switch (buttons) {
    case Buttons::Ok:
        choices = {{Answer::Ok, "OK"}};
        break;
    case Buttons::OkCancel:
        choices = {{Answer::Ok, "OK"}, {Answer::Cancel, "Cancel"}};
        break;
    case Buttons::YesNo:
        choices = {{Answer::Yes, "Yes"}, {Answer::No, "No"}};
        break;
    case Buttons::YesNoCancel:
        choices = {{Answer::Yes, "Yes"}, {Answer::No, "No"}, {Answer::Cancel, "Cancel"}};
        break;
    case Buttons::RetryCancel:
        choices = {{Answer::Retry, "Retry"}, {Answer::Cancel, "Cancel"}};
        break;
    case Buttons::AbortRetryIgnore:
        choices = {{Answer::Abort, "Abort"}, {Answer::Retry, "Retry"}, {Answer::Ignore, "Ignore"}};
        break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < choices.size(); ++i) {
        uint32_t flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (choices[i].answer == Answer::Cancel || choices.size() == 1)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, int(i), choices[i].label});
    }
    // Any icon other than Stop or Warning shows as information.
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == BoxIcon::Stop) flags = SDL_MESSAGEBOX_ERROR;
    if (icon == BoxIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;
    const SDL_MessageBoxData box{flags, owner, title, text, int(data.size()), data.data(), nullptr};
    // Stays -1 unless SDL stores a button id, and the check below treats that as Escape.
    int pressed = -1;
    // SDL shows the box from a child process, which must not outlive the program.
    const BoxChildScope child;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) pressed = 0;
    // Closing the box without a button is the Escape key's answer.
    if (pressed < 0 || size_t(pressed) >= choices.size()) {
        // With no Cancel button the first choice answers; with several, the loop keeps the last
        // one.
        pressed = 0;
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].answer == Answer::Cancel) pressed = int(i);
    }
    return choices[size_t(pressed)].answer;
}

} // namespace korva::platform

// Writes what a person does to the window as an input file (see input_script.h), with the
// times it happened, so that the run can be replayed without them.
#pragma once

#include <string>

#include "platform/dialogs.h"
#include "platform/input.h"

namespace korva::platform {

// Starts recording into `path` (times count from now); false with `error` when the file
// cannot be written.
bool RecorderStart(const std::string& path, std::string& error);
// Each event the program takes from the window, and each message-box answer.
void RecordEvent(const Event& event);
void RecordAnswer(Buttons buttons, Answer answer);
// Closes the file; nothing is recorded afterwards.
void RecorderStop();

} // namespace korva::platform

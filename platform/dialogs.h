// Message boxes. Their title and text always go to stderr too, so that runs can be logged;
// headless, the answer comes from a scripted queue or is the first button, never waiting.
#pragma once

namespace korva::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };
enum class BoxIcon { None, Stop, Question, Warning, Information };

// Owned by the window when there is one. Texts may end lines with "\r\n".
Answer MessageBox(const char* title, const char* text, Buttons buttons, BoxIcon icon);

} // namespace korva::platform

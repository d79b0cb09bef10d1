// Message boxes: shown by the driver, and always written to stderr so runs can be logged.
#include <cstdio>
#include <string>

#include "platform/input_recorder.h"
#include "platform/window_driver.h"

namespace korva::platform {
namespace {

// Texts arrive with "\r\n" line ends; stderr and the boxes of this system want "\n".
std::string PlainLines(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\r') out += *p;
    return out;
}

} // namespace

Answer MessageBox(const char* title, const char* text, Buttons buttons, BoxIcon icon) {
    const std::string plainTitle = PlainLines(title), plainText = PlainLines(text);
    std::fprintf(stderr, "%s: %s\n", plainTitle.c_str(), plainText.c_str());
    std::fflush(stderr);
    const Answer answer = Driver().Box(plainTitle.c_str(), plainText.c_str(), buttons, icon);
    RecordAnswer(buttons, answer);
    return answer;
}

} // namespace korva::platform

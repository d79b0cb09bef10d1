// Blanks, trimming, the first word of a line and upper-casing: the text rules every part
// of the interpreter shares.
#include "interpreter.h"

namespace korva::script {

void TrimLeading(std::string& text) {
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    if (start) text.erase(0, start);
}

void TrimBlanks(std::string& text) {
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    text.resize(end);
    TrimLeading(text);
}

void SplitFirstWord(std::string& word, std::string& text) {
    TrimLeading(text);
    size_t i = 0;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // A comma after the blanks belongs to the word, so "GOTO , 'x'" is no GOTO.
    if (i < text.size() && text[i] == ',') ++i;
    word.assign(text, 0, i);
    TrimBlanks(word);
    text.erase(0, i);
    TrimLeading(text);
}

void ToUpper(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

} // namespace korva::script

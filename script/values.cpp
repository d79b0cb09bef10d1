// Numbers as texts, the tokens of a command's parameters and the standard parameter checks.
#include <charconv>

#include "state.h"

namespace korva::script {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsSeparator(char c) {
    return IsBlank(c) || c == ',';
}
bool IsCompareChar(char c) {
    return c == '=' || c == '<' || c == '>';
}
bool IsOperatorChar(char c) {
    return c == '*' || c == '/' || c == '+' || c == '|' || c == '^' || c == '%' || c == '&';
}

} // namespace

bool IsNumeric(std::string_view text) {
    size_t i = 0;
    if (!text.empty() && IsBlank(text[0]))
        i = 1;
    else if (text.empty())
        return false;
    if (i < text.size() && text[i] == '-') ++i;
    for (; i < text.size(); ++i)
        if (!IsDigit(text[i])) return false;
    return true;
}

int32_t ToNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0; // wraps modulo 2^32 like the scripts expect
    for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10u + uint32_t(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

std::string FromNumber(int32_t n) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    return std::string(digits, result.ptr);
}

std::string& ParamBuffer() {
    return g.paramBuffer;
}
std::string& LineBuffer() {
    return g.lineBuffer;
}

void NoParameters() {
    TrimLeading(g.paramBuffer);
}

bool MoreParameters() {
    const std::string& pb = g.paramBuffer;
    size_t i = 0;
    while (i < pb.size() && IsSeparator(pb[i])) ++i;
    return i < pb.size() && pb[i] != '#' && pb[i] != ';';
}

ParamKind NextParam(std::string& out, bool resolve) {
    std::string& pb = g.paramBuffer;
    const size_t n = pb.size();
    size_t i = 0;
    while (i < n && IsSeparator(pb[i])) ++i;
    if (i == n) {
        out.clear();
        pb.clear();
        return ParamEnd;
    }
    const char c = pb[i];
    const char next = i + 1 < n ? pb[i + 1] : '\0';
    ParamKind kind;
    if (c == '"' || c == '\'') {
        // An unterminated string runs to the end of the parameters.
        const size_t close = pb.find(c, i + 1);
        const size_t stop = close == std::string::npos ? n : close;
        out.assign(pb, i + 1, std::min(stop - i - 1, kValueMax));
        i = close == std::string::npos ? n : close + 1;
        ExpandPercent(out);
        kind = ParamText;
    } else if ((c == '@' && IsCompareChar(next)) || IsCompareChar(c)) {
        const size_t start = i;
        if (pb[i] == '@') ++i;
        if (i < n && pb[i] == '<') ++i;
        if (i < n && pb[i] == '>') ++i;
        if (i < n && pb[i] == '=') ++i;
        out.assign(pb, start, i - start);
        kind = ParamCompare;
    } else if (IsOperatorChar(c) || (c == '-' && !IsDigit(next))) {
        out.assign(1, c);
        ++i;
        kind = ParamOperator;
    } else {
        // A word: letters and digits only, so "a.krv" stops at the dot.
        const size_t start = i;
        if (c == '-') ++i;
        while (i < n && (IsLetter(pb[i]) || IsDigit(pb[i]))) ++i;
        const std::string_view word(pb.data() + start, std::min(i - start, kValueMax));
        if (!resolve) {
            out.assign(word);
            kind = ParamName;
        } else {
            if (IsLetter(c))
                VarGetInto(word, out);
            else
                out.assign(word);
            if (out.size() > kValueMax) out.resize(kValueMax);
            kind = IsNumeric(out) ? ParamNumber : ParamText;
        }
    }
    while (i < n && IsSeparator(pb[i])) ++i;
    pb.erase(0, i);
    return kind;
}

std::string NeedVariable() {
    std::string name;
    // An empty name ('_', '.', ...) leaves its character in the buffer: accepting it would
    // make repeated names (VARPUSH, VARFREE) read the same nothing forever.
    if (NextParam(name, false) != ParamName || name.empty())
        CommandError("  Needed a variable in command:\r\n    ");
    return name;
}

std::string NeedParameter() {
    std::string value;
    if (NextParam(value, true) == ParamEnd)
        CommandError("  Needed a parameter in command:\r\n    ");
    return value;
}

std::string NeedNonEmpty() {
    std::string value;
    if (NextParam(value, true) == ParamEnd || value.empty())
        CommandError("  Needed a non-empty parameter in command:\r\n    ");
    return value;
}

int32_t NeedNumber() {
    std::string value;
    if (NextParam(value, true) != ParamNumber)
        CommandError("  Needed a number in command:\r\n    ");
    return ToNumber(value);
}

} // namespace korva::script

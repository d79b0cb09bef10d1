// Numbers as texts, the tokens of a command's parameters and the standard parameter checks.
#include <algorithm>
#include <array>
#include <charconv>

#include "state.h"

namespace korva::script {
namespace {

// Character classes of the tokenizer, one table lookup per byte.
enum : uint8_t {
    kSeparator = 1, // a blank or ','
    kLetter = 2,
    kDigit = 4,
    kCompare = 8,  // = < >
    kOperator = 16 // * / + | ^ % &
};
constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        uint8_t bits = 0;
        if (IsBlank(char(c)) || c == ',') bits |= kSeparator;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) bits |= kLetter;
        if (c >= '0' && c <= '9') bits |= kDigit;
        if (c == '=' || c == '<' || c == '>') bits |= kCompare;
        if (c == '*' || c == '/' || c == '+' || c == '|' || c == '^' || c == '%' || c == '&')
            bits |= kOperator;
        table[size_t(c)] = bits;
    }
    return table;
}();

bool Is(char c, uint8_t classes) {
    return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
bool IsDigit(char c) {
    return Is(c, kDigit);
}

} // namespace

bool IsNumeric(std::string_view text) {
    int32_t ignored;
    return NumericValue(text, ignored);
}

bool NumericValue(std::string_view text, int32_t& value) {
    if (text.empty()) return false;
    size_t i = 0;
    // ToNumber skips only white space: another leading blank leaves no digits to read.
    bool zero = false;
    if (IsBlank(text[0])) {
        zero = !(text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r'));
        i = 1;
    }
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    uint32_t n = 0; // wraps modulo 2^32 like ToNumber
    for (; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned('0');
        if (digit > 9) return false;
        n = n * 10u + digit;
    }
    value = zero ? 0 : static_cast<int32_t>(negative ? 0u - n : n);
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

namespace {

std::string_view AllParams() {
    return g.paramsOwned ? std::string_view(g.paramBuffer) : g.recordParams;
}

} // namespace

std::string& ParamBuffer() {
    // Tokens are read by moving an offset; the text before it is dropped only here.
    if (!g.paramsOwned) {
        g.paramBuffer.assign(ParamRest());
        g.paramsOwned = true;
    } else if (g.paramAt != 0) {
        g.paramBuffer.erase(0, std::min(g.paramAt, g.paramBuffer.size()));
    }
    g.paramAt = 0;
    return g.paramBuffer;
}

std::string& LineBuffer() {
    if (g.lineRecordText) {
        g.lineBuffer.assign(*g.lineRecordText);
        g.lineRecordText = nullptr;
    }
    return g.lineBuffer;
}

std::string_view CurrentLine() {
    return g.lineRecordText ? std::string_view(*g.lineRecordText) : std::string_view(g.lineBuffer);
}

std::string_view ParamRest() {
    const std::string_view all = AllParams();
    return all.substr(std::min(g.paramAt, all.size()));
}

void SetParams(std::string_view text, size_t at) {
    g.paramBuffer.assign(text);
    g.paramsOwned = true;
    g.paramAt = at;
}

void UseRecordParams(std::string_view text) {
    g.recordParams = text;
    g.paramsOwned = false;
    g.paramAt = 0;
}

void DetachRecord() {
    ParamBuffer();
    LineBuffer();
}

void NoParameters() {
    const std::string_view rest = ParamRest();
    size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    g.paramAt += i;
}

bool MoreParameters() {
    const std::string_view pb = ParamRest();
    size_t i = 0;
    while (i < pb.size() && Is(pb[i], kSeparator)) ++i;
    return i < pb.size() && pb[i] != '#' && pb[i] != ';';
}

ParamKind NextParam(std::string& out, bool resolve) {
    return ReadParam(out, resolve, nullptr);
}

ParamKind ReadParam(std::string& out, bool resolve, int32_t* number) {
    const std::string_view pb = AllParams();
    const size_t n = pb.size();
    size_t i = std::min(g.paramAt, n);
    while (i < n && Is(pb[i], kSeparator)) ++i;
    if (i == n) {
        out.clear();
        SetParams({});
        return ParamEnd;
    }
    const char c = pb[i];
    const char next = i + 1 < n ? pb[i + 1] : '\0';
    ParamKind kind;
    if (c == '"' || c == '\'') {
        // An unterminated string runs to the end of the parameters.
        const size_t close = pb.find(c, i + 1);
        const size_t stop = close == std::string::npos ? n : close;
        out.assign(pb.substr(i + 1, std::min(stop - i - 1, kValueMax)));
        i = close == std::string::npos ? n : close + 1;
        ExpandPercent(out);
        kind = ParamText;
    } else if ((c == '@' && Is(next, kCompare)) || Is(c, kCompare)) {
        const size_t start = i;
        if (pb[i] == '@') ++i;
        if (i < n && pb[i] == '<') ++i;
        if (i < n && pb[i] == '>') ++i;
        if (i < n && pb[i] == '=') ++i;
        out.assign(pb.substr(start, i - start));
        kind = ParamCompare;
    } else if (Is(c, kOperator) || (c == '-' && !IsDigit(next))) {
        out.assign(1, c);
        ++i;
        kind = ParamOperator;
    } else {
        // A word: letters and digits only, so "a.krv" stops at the dot.
        const size_t start = i;
        if (c == '-') ++i;
        while (i < n && Is(pb[i], kLetter | kDigit)) ++i;
        const std::string_view word = pb.substr(start, std::min(i - start, kValueMax));
        if (!resolve) {
            out.assign(word);
            kind = ParamName;
        } else {
            if (Is(c, kLetter))
                VarGetInto(word, out);
            else
                out.assign(word);
            if (out.size() > kValueMax) out.resize(kValueMax);
            int32_t value = 0;
            kind = NumericValue(out, value) ? ParamNumber : ParamText;
            if (number) *number = value;
        }
    }
    while (i < n && Is(pb[i], kSeparator)) ++i;
    g.paramAt = i;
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
    int32_t number = 0;
    if (ReadParam(value, true, &number) != ParamNumber)
        CommandError("  Needed a number in command:\r\n    ");
    return number;
}

} // namespace korva::script

// Numbers as texts, the tokens of a command's parameters and the standard parameter checks.
#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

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

// IsNumeric and, when it holds, ToNumber in one pass.
inline bool Numeric(const char* text, size_t size, int32_t& value) {
    if (size == 0) return false;
    const char* p = text;
    const char* const end = text + size;
    // ToNumber skips only white space: another leading blank leaves no digits to read.
    bool zero = false;
    if (IsBlank(*p)) {
        zero = !(*p == ' ' || (*p >= '\t' && *p <= '\r'));
        ++p;
    }
    bool negative = false;
    if (p != end && *p == '-') {
        negative = true;
        ++p;
    }
    uint32_t n = 0; // wraps modulo 2^32 like ToNumber
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
        if (digit > 9) return false;
        n = n * 10u + digit;
    }
    value = zero ? 0 : static_cast<int32_t>(negative ? 0u - n : n);
    return true;
}

} // namespace

bool IsNumeric(std::string_view text) {
    int32_t ignored;
    return NumericValue(text, ignored);
}

bool NumericValue(std::string_view text, int32_t& value) {
    return Numeric(text.data(), text.size(), value);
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
    std::string_view token;
    const ParamKind kind = ReadToken(token, out, resolve, number);
    if (token.data() == out.data())
        out.resize(token.size());
    else
        out.assign(token);
    return kind;
}

ParamKind ReadToken(std::string_view& token, std::string& scratch, bool resolve, int32_t* number) {
    const std::string_view pb = AllParams();
    const char* const begin = pb.data();
    const char* const end = begin + pb.size();
    const char* p = begin + std::min(g.paramAt, pb.size());
    while (p != end && Is(*p, kSeparator)) ++p;
    if (p == end) {
        // Only separators were left: the buffer reads as empty from here on. It is not
        // cleared, as earlier tokens of the command may still look into it.
        token = {};
        g.paramAt = pb.size();
        return ParamEnd;
    }
    const char c = *p;
    ParamKind kind;
    if (Is(c, kLetter | kDigit)) {
        // A word: letters and digits only, so "a.krv" stops at the dot.
        const char* const start = p;
        while (++p != end && Is(*p, kLetter | kDigit)) {
        }
        token = std::string_view(start, std::min(size_t(p - start), kValueMax));
        if (!resolve) {
            kind = ParamName;
        } else {
            int32_t value = 0;
            int8_t numeric = -1;
            if (Is(c, kLetter)) {
                token = VarView(token, numeric, value);
                if (token.size() > kValueMax) token = token.substr(0, kValueMax);
            }
            if (numeric < 0) numeric = Numeric(token.data(), token.size(), value);
            kind = numeric ? ParamNumber : ParamText;
            if (number) *number = value;
        }
    } else {
        const char next = p + 1 != end ? p[1] : '\0';
        if (c == '"' || c == '\'') {
            // An unterminated string runs to the end of the parameters.
            const char* const open = p + 1;
            const char* close = open;
            while (close != end && *close != c) ++close;
            token = std::string_view(open, std::min(size_t(close - open), kValueMax));
            p = close == end ? end : close + 1;
            if (token.find('%') != std::string_view::npos) {
                scratch.assign(token);
                ExpandPercent(scratch);
                token = scratch;
            }
            kind = ParamText;
        } else if ((c == '@' && Is(next, kCompare)) || Is(c, kCompare)) {
            const char* const start = p;
            if (*p == '@') ++p;
            if (p != end && *p == '<') ++p;
            if (p != end && *p == '>') ++p;
            if (p != end && *p == '=') ++p;
            token = std::string_view(start, size_t(p - start));
            kind = ParamCompare;
        } else if (Is(c, kOperator) || (c == '-' && !IsDigit(next))) {
            token = std::string_view(p, 1);
            ++p;
            kind = ParamOperator;
        } else {
            // A word that starts with '-' (a number), or an empty one: a character such as
            // '.' ends it at once and stays in the buffer.
            const char* const start = p;
            if (c == '-') ++p;
            while (p != end && Is(*p, kLetter | kDigit)) ++p;
            token = std::string_view(start, std::min(size_t(p - start), kValueMax));
            if (!resolve) {
                kind = ParamName;
            } else {
                int32_t value = 0;
                kind = Numeric(token.data(), token.size(), value) ? ParamNumber : ParamText;
                if (number) *number = value;
            }
        }
    }
    while (p != end && Is(*p, kSeparator)) ++p;
    g.paramAt = size_t(p - begin);
    return kind;
}

std::string_view NeedVariableView() {
    static std::string unused; // words are never expanded
    std::string_view name;
    // An empty name ('_', '.', ...) leaves its character in the buffer: accepting it would
    // make repeated names (VARPUSH, VARFREE) read the same nothing forever.
    if (ReadToken(name, unused, false, nullptr) != ParamName || name.empty())
        CommandError("  Needed a variable in command:\r\n    ");
    return name;
}

std::string_view NeedParameterView(std::string& scratch, ParamKind* kind, int32_t* number) {
    std::string_view value;
    const ParamKind read = ReadToken(value, scratch, true, number);
    if (read == ParamEnd) CommandError("  Needed a parameter in command:\r\n    ");
    if (kind) *kind = read;
    return value;
}

std::string_view NeedNonEmptyView(std::string& scratch) {
    std::string_view value;
    if (ReadToken(value, scratch, true, nullptr) == ParamEnd || value.empty())
        CommandError("  Needed a non-empty parameter in command:\r\n    ");
    return value;
}

std::string NeedVariable() {
    return std::string(NeedVariableView());
}

namespace {

// A token as an owned string: the scratch it was expanded into, or a copy of the text it
// points into.
std::string Owned(std::string&& scratch, std::string_view token) {
    if (token.data() == scratch.data())
        scratch.resize(token.size());
    else
        scratch.assign(token);
    return std::move(scratch);
}

} // namespace

std::string NeedParameter() {
    std::string scratch;
    const std::string_view token = NeedParameterView(scratch);
    return Owned(std::move(scratch), token);
}

std::string NeedNonEmpty() {
    std::string scratch;
    const std::string_view token = NeedNonEmptyView(scratch);
    return Owned(std::move(scratch), token);
}

int32_t NeedNumber() {
    static std::string scratch;
    std::string_view value;
    int32_t number = 0;
    if (ReadToken(value, scratch, true, &number) != ParamNumber)
        CommandError("  Needed a number in command:\r\n    ");
    return number;
}

} // namespace korva::script

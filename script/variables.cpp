// The variable store (one byte area shared by every script level), %NAME% expansion, the
// comparison of IF and IFSET, and the variable stack of VARPUSH and VARPOP.
#include <cstddef>
#include <cstring>
#include <utility>

#include "state.h"

namespace korva::script {
namespace {

constexpr size_t kStoreSize = 32768;
constexpr char kEntryMark = char(0xFF);
constexpr char kValueMark = char(0xFE);
// The stack's byte budget, counted as its byte layout would take it: a frame mark of three
// bytes plus, per entry, a mark, the name, a mark and the value.
constexpr size_t kStackSize = 8192;
// Expansion texts hold 255 characters; a value that refers to itself would otherwise be
// rescanned forever.
constexpr size_t kExpandMax = 255;
constexpr int kMaxExpansions = 256;

// Entries: 0xFF NAME 0xFE VALUE ...; then 0xFF 0x00 after the last one.
char store[kStoreSize + 2] = {kEntryMark, 0};
size_t used = 0;

struct StackFrame {
    std::vector<std::pair<std::string, std::string>> entries;
    size_t bytes = 0;
};
std::vector<StackFrame> stack;
size_t stackBytes = 0;

std::string key; // scratch: 0xFF NAME 0xFE

bool IsMark(char c) {
    return c == kEntryMark || c == kValueMark;
}

// The name as the store keeps it: trimmed, upper case, without the two mark bytes.
void MakeKey(std::string_view name) {
    key.assign(1, kEntryMark);
    key.append(name);
    size_t start = 1, end = key.size();
    while (start < end && IsBlank(key[start])) ++start;
    while (end > start && IsBlank(key[end - 1])) --end;
    key.erase(end);
    key.erase(1, start - 1);
    for (size_t i = 1; i < key.size();) {
        char& c = key[i];
        if (IsMark(c)) {
            key.erase(i, 1);
            continue;
        }
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        ++i;
    }
    key.push_back(kValueMark);
}

// Offset of the entry whose key is in `key`, or -1.
std::ptrdiff_t FindKey() {
    const void* at = memmem(store, used, key.data(), key.size());
    return at ? static_cast<const char*>(at) - store : -1;
}

// End of the value that starts at `from` (the next entry's mark or the final one).
size_t ValueEnd(size_t from) {
    const void* at = std::memchr(store + from, kEntryMark, used + 1 - from);
    return static_cast<const char*>(at) - store;
}

void Terminate() {
    store[used] = kEntryMark;
    store[used + 1] = 0;
}

} // namespace

void VarGetInto(std::string_view name, std::string& out) {
    MakeKey(name);
    const std::ptrdiff_t at = FindKey();
    if (at < 0) {
        out.clear();
        return;
    }
    const size_t from = size_t(at) + key.size();
    out.assign(store + from, ValueEnd(from) - from);
}

std::string VarGet(std::string_view name) {
    std::string value;
    VarGetInto(name, value);
    return value;
}

void VarSet(std::string_view name, std::string_view value) {
    MakeKey(name);
    // The marks cannot be stored inside a value: they would split the store's entries.
    std::string cleaned;
    if (value.find_first_of(std::string_view("\xFE\xFF", 2)) != std::string_view::npos) {
        for (char c : value)
            if (!IsMark(c)) cleaned.push_back(c);
        value = cleaned;
    }
    if (DebugFileOpen()) {
        DebugWrite("  ***");
        DebugWrite(std::string_view(key).substr(1, key.size() - 2));
        DebugWrite("=\"");
        DebugWrite(value);
        DebugWrite("\"");
    }
    const std::ptrdiff_t at = FindKey();
    if (at >= 0) {
        const size_t from = size_t(at) + key.size();
        const size_t to = ValueEnd(from);
        if (value.empty()) {
            std::memmove(store + at, store + to, used - to);
            used -= to - size_t(at);
        } else {
            const size_t oldLength = to - from;
            // A longer value that does not fit is refused like a new variable: the old
            // value stays.
            if (used - oldLength + value.size() > kStoreSize) return;
            std::memmove(store + from + value.size(), store + to, used - to);
            std::memcpy(store + from, value.data(), value.size());
            used = used - oldLength + value.size();
        }
    } else {
        if (value.empty() || used + key.size() + value.size() > kStoreSize) return;
        std::memcpy(store + used, key.data(), key.size());
        std::memcpy(store + used + key.size(), value.data(), value.size());
        used += key.size() + value.size();
    }
    Terminate();
}

void VarSetInt(std::string_view name, int32_t value) {
    VarSet(name, FromNumber(value));
}

void ForEachVariable(void (*visit)(std::string_view name, std::string_view value, void* user),
                     void* user) {
    size_t i = 0;
    while (i < used) {
        const size_t nameStart = i + 1;
        const char* mark =
            static_cast<const char*>(std::memchr(store + nameStart, kValueMark, used - nameStart));
        if (!mark) break;
        const size_t valueStart = size_t(mark - store) + 1;
        const size_t valueEnd = ValueEnd(valueStart);
        visit(std::string_view(store + nameStart, valueStart - 1 - nameStart),
              std::string_view(store + valueStart, valueEnd - valueStart), user);
        i = valueEnd;
    }
}

void ExpandPercent(std::string& text) {
    if (text.find('%') == std::string::npos) return;
    // Expansion never makes a text longer than 255 characters (or than it already was).
    const size_t limit = std::max(kExpandMax, text.size());
    std::string scan = text, word, name, reference, value;
    int expansions = 0;
    while (!scan.empty()) {
        SplitFirstWord(word, scan);
        if (word.size() <= 2) continue;
        const size_t first = word.find('%');
        if (first == std::string::npos) continue;
        size_t runEnd = first;
        while (runEnd < word.size() && word[runEnd] == '%') ++runEnd;
        const size_t close = word.find('%', runEnd);
        if (close == std::string::npos) continue;
        name.assign(word, runEnd, close - runEnd);
        reference = "%" + name + "%";
        const size_t at = text.find(reference);
        if (at == std::string::npos) continue;
        if (++expansions > kMaxExpansions) break;
        VarGetInto(name, value);
        text.replace(at, reference.size(), value);
        if (text.size() > limit) text.resize(limit);
        // Inserted values are scanned too.
        scan = text;
    }
}

bool CompareValues(std::string_view a, std::string_view op, std::string_view b) {
    int order;
    if (IsNumeric(a) && IsNumeric(b)) {
        const int32_t x = ToNumber(a), y = ToNumber(b);
        order = x < y ? -1 : x > y ? 1 : 0;
    } else {
        const bool exact = !op.empty() && op[0] == '@';
        auto fold = [exact](char c) {
            auto u = static_cast<unsigned char>(c);
            if (!exact && u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u - 'A' + 'a');
            return u;
        };
        order = 0;
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n && order == 0; ++i) {
            const unsigned char x = fold(a[i]), y = fold(b[i]);
            if (x != y) order = x < y ? -1 : 1;
        }
        if (order == 0 && a.size() != b.size()) order = a.size() < b.size() ? -1 : 1;
    }
    if (!op.empty() && op[0] == '@') op.remove_prefix(1);
    if (op == "=") return order == 0;
    if (op == "<") return order < 0;
    if (op == ">") return order > 0;
    if (op == "<=") return order <= 0;
    if (op == ">=") return order >= 0;
    if (op == "<>") return order != 0;
    return false;
}

bool VarStackPush(const std::vector<std::string>& names) {
    StackFrame frame;
    frame.bytes = 3;
    for (const std::string& name : names) {
        MakeKey(name);
        std::string upper = key.substr(1, key.size() - 2);
        std::string value = VarGet(upper);
        frame.bytes += 2 + upper.size() + value.size();
        frame.entries.emplace_back(std::move(upper), std::move(value));
    }
    if (stackBytes + frame.bytes > kStackSize) return false;
    stackBytes += frame.bytes;
    stack.push_back(std::move(frame));
    return true;
}

void VarStackPop() {
    if (stack.empty()) return;
    StackFrame frame = std::move(stack.back());
    stack.pop_back();
    stackBytes -= frame.bytes;
    for (auto it = frame.entries.rbegin(); it != frame.entries.rend(); ++it)
        VarSet(it->first, it->second);
}

void ResetVariables() {
    used = 0;
    Terminate();
    stack.clear();
    stackBytes = 0;
}

} // namespace korva::script

// The variable store (one byte area shared by every script level), %NAME% expansion, the
// comparison of IF and IFSET, and the variable stack of VARPUSH and VARPOP.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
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

// The store keeps its byte layout's arithmetic (0xFF NAME 0xFE VALUE per entry, 32,768
// bytes) but holds the entries in store order with a name index, so that a lookup does not
// scan the bytes.
constexpr int8_t kNumericUnknown = -1;

struct Entry {
    std::string name; // upper case, trimmed, without marks
    std::string value;
    uint32_t hash = 0;
    // IsNumeric and ToNumber of the value, worked out on first use: loops read the same
    // counters again and again.
    int8_t numeric = kNumericUnknown;
    int32_t number = 0;
};
std::vector<Entry> entries; // store order
size_t used = 0;            // bytes the entries would take in the byte layout

// Open addressing over `entries`: each slot holds an index or kEmptySlot.
constexpr int32_t kEmptySlot = -1;
std::vector<int32_t> slots;
size_t slotMask = 0;

struct StackFrame {
    std::vector<std::pair<std::string, std::string>> entries;
    size_t bytes = 0;
};
std::vector<StackFrame> stack;
size_t stackBytes = 0;

std::string key; // scratch: the name as the store keeps it
uint32_t keyHash = 0;

bool IsMark(char c) {
    return c == kEntryMark || c == kValueMark;
}

size_t EntryBytes(size_t nameLength, size_t valueLength) {
    return 2 + nameLength + valueLength;
}

uint32_t HashStep(uint32_t h, char c) {
    return (h ^ static_cast<unsigned char>(c)) * 16777619u;
}

// The name as the store keeps it: trimmed, upper case, without the two mark bytes (they
// are blanks, so trimming takes them off the ends).
void MakeKey(std::string_view name) {
    size_t start = 0, end = name.size();
    while (start < end && IsBlank(name[start])) ++start;
    while (end > start && IsBlank(name[end - 1])) --end;
    key.resize(end - start);
    char* out = key.data();
    size_t length = 0;
    uint32_t h = 2166136261u;
    for (size_t i = start; i < end; ++i) {
        char c = name[i];
        if (IsMark(c)) continue;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        out[length++] = c;
        h = HashStep(h, c);
    }
    key.resize(length);
    keyHash = h;
}

void PlaceInIndex(size_t index) {
    size_t slot = entries[index].hash & slotMask;
    while (slots[slot] != kEmptySlot) slot = (slot + 1) & slotMask;
    slots[slot] = int32_t(index);
}

// Kept at most half full, so that probes stay short.
void RebuildIndex() {
    size_t size = 64;
    while (size < entries.size() * 2) size *= 2;
    slots.assign(size, kEmptySlot);
    slotMask = size - 1;
    for (size_t i = 0; i < entries.size(); ++i) PlaceInIndex(i);
}

// Index of the entry whose name is in `key`, or -1.
std::ptrdiff_t FindKey() {
    if (slots.empty()) return -1;
    for (size_t slot = keyHash & slotMask; slots[slot] != kEmptySlot;
         slot = (slot + 1) & slotMask) {
        const Entry& entry = entries[size_t(slots[slot])];
        if (entry.hash == keyHash && entry.name.size() == key.size() &&
            std::memcmp(entry.name.data(), key.data(), key.size()) == 0)
            return slots[slot];
    }
    return -1;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Index of the variable `name`, or -1. A name without blanks (and so without marks), as
// parameters give them, is looked up without building its key.
std::ptrdiff_t FindName(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        if (IsBlank(c)) {
            MakeKey(name);
            return FindKey();
        }
        h = HashStep(h, Upper(c));
    }
    if (slots.empty()) return -1;
    for (size_t slot = h & slotMask; slots[slot] != kEmptySlot; slot = (slot + 1) & slotMask) {
        const Entry& entry = entries[size_t(slots[slot])];
        if (entry.hash != h || entry.name.size() != name.size()) continue;
        size_t i = 0;
        while (i < name.size() && entry.name[i] == Upper(name[i])) ++i;
        if (i == name.size()) return slots[slot];
    }
    return -1;
}

void Append(std::string_view value) {
    entries.push_back(Entry{key, std::string(value), keyHash, kNumericUnknown, 0});
    if (slots.empty() || entries.size() * 2 > slots.size())
        RebuildIndex();
    else
        PlaceInIndex(entries.size() - 1);
}

// Later entries move up one place, as the bytes after a deleted entry do.
void Remove(size_t index) {
    entries.erase(entries.begin() + std::ptrdiff_t(index));
    RebuildIndex();
}

} // namespace

void VarGetInto(std::string_view name, std::string& out) {
    const std::ptrdiff_t at = FindName(name);
    if (at < 0) {
        out.clear();
        return;
    }
    out.assign(entries[size_t(at)].value);
}

std::string_view VarView(std::string_view name, int8_t& numeric, int32_t& number) {
    const std::ptrdiff_t at = FindName(name);
    if (at < 0) {
        numeric = 0; // the empty text
        return {};
    }
    Entry& entry = entries[size_t(at)];
    if (entry.value.size() > kValueMax) {
        // Parameters see the value cut, and the cut text decides.
        numeric = kNumericUnknown;
        return entry.value;
    }
    if (entry.numeric == kNumericUnknown) entry.numeric = NumericValue(entry.value, entry.number);
    numeric = entry.numeric;
    number = entry.number;
    return entry.value;
}

std::string VarGet(std::string_view name) {
    std::string value;
    VarGetInto(name, value);
    return value;
}

namespace {

// VarSet of a value without marks; `numeric` and `number` say what NumericValue of it gives
// when the caller knows (else kNumericUnknown).
void SetClean(std::string_view name, std::string_view value, int8_t numeric, int32_t number) {
    const std::ptrdiff_t at = FindName(name);
    if (g.debugSlot >= 0 && DebugFileOpen()) {
        if (at < 0) MakeKey(name);
        DebugWrite("  ***");
        DebugWrite(at >= 0 ? entries[size_t(at)].name : key);
        DebugWrite("=\"");
        DebugWrite(value);
        DebugWrite("\"");
    }
    if (at >= 0) {
        Entry& entry = entries[size_t(at)];
        if (value.empty()) {
            used -= EntryBytes(entry.name.size(), entry.value.size());
            Remove(size_t(at));
        } else {
            const size_t oldLength = entry.value.size();
            if (value.size() == oldLength) {
                // Same length: the store's size stays; the value may be this one's own.
                std::memmove(entry.value.data(), value.data(), oldLength);
            } else {
                // A longer value that does not fit is refused like a new variable: the old
                // value stays.
                if (used - oldLength + value.size() > kStoreSize) return;
                entry.value.assign(value);
                used = used - oldLength + value.size();
            }
            entry.numeric = numeric;
            entry.number = number;
        }
    } else {
        if (value.empty()) return;
        MakeKey(name);
        if (used + EntryBytes(key.size(), value.size()) > kStoreSize) return;
        Append(value);
        entries.back().numeric = numeric;
        entries.back().number = number;
        used += EntryBytes(key.size(), value.size());
    }
}

} // namespace

void VarSet(std::string_view name, std::string_view value) {
    // The marks cannot be stored inside a value: they would split the store's entries.
    std::string cleaned;
    if (std::any_of(value.begin(), value.end(), IsMark)) {
        for (char c : value)
            if (!IsMark(c)) cleaned.push_back(c);
        value = cleaned;
    }
    SetClean(name, value, kNumericUnknown, 0);
}

void VarSetInt(std::string_view name, int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    SetClean(name, std::string_view(digits, size_t(result.ptr - digits)), 1, value);
}

void ForEachVariable(void (*visit)(std::string_view name, std::string_view value, void* user),
                     void* user) {
    for (const Entry& entry : entries) visit(entry.name, entry.value, user);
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
    int32_t x = 0, y = 0;
    const bool aNumeric = NumericValue(a, x);
    const bool bNumeric = aNumeric && NumericValue(b, y);
    return CompareKnown(a, aNumeric, x, op, b, bNumeric, y);
}

bool CompareKnown(std::string_view a, bool aNumeric, int32_t x, std::string_view op,
                  std::string_view b, bool bNumeric, int32_t y) {
    const bool exact = !op.empty() && op[0] == '@';
    int order;
    if (aNumeric && bNumeric) {
        order = x < y ? -1 : x > y ? 1 : 0;
    } else {
        auto fold = [exact](char c) {
            auto u = static_cast<unsigned char>(c);
            if (!exact && u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u - 'A' + 'a');
            return u;
        };
        order = 0;
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n && order == 0; ++i) {
            const unsigned char p = fold(a[i]), q = fold(b[i]);
            if (p != q) order = p < q ? -1 : 1;
        }
        if (order == 0 && a.size() != b.size()) order = a.size() < b.size() ? -1 : 1;
    }
    if (exact) op.remove_prefix(1);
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
        std::string upper = key;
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
    entries.clear();
    used = 0;
    RebuildIndex();
    stack.clear();
    stackBytes = 0;
}

} // namespace korva::script

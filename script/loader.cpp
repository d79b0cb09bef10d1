// Reading a script file into line records and labels, running it as a level, and the
// labels of the running level.
#include <cstring>
#include <utility>

#include "command_table.h"
#include "file_slots.h"
#include "state.h"

namespace korva::script {
// No extension when a separator comes before any '.' scanning back from the end.
bool HasExtension(std::string_view name) {
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.') return true;
        if (name[i] == ':' || name[i] == '\\' || name[i] == '/') return false;
    }
    return false;
}

namespace {

constexpr uint32_t kLineBytes = 768; // at most 767 characters a line

int TextBeginIndex() {
    static const int index = FindCommand("TEXTBEGIN");
    return index;
}

bool IsTextEnd(const std::string& line) {
    std::string copy = line, word;
    SplitFirstWord(word, copy);
    ToUpper(word);
    return word == "TEXTEND";
}

void AddLabel(std::string& line, int position) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    TrimBlanks(line);
    ToUpper(line);
    if (g.labels.size() >= size_t(kMaxLabels)) ScriptError("  Too many labels.");
    // Names are kept to 31 characters; FindLabel cuts the names it looks for alike.
    Label label;
    label.length = uint8_t(std::min(line.size() - 1, kLabelNameMax));
    std::memcpy(label.name.data(), line.data() + 1, label.length);
    label.position = position;
    g.labels.push_back(label);
}

void Load(BufferedFile* file, std::vector<Record>& records) {
    std::string raw, line, word;
    bool inText = false;
    g.line = 1;
    while (!BufferedFileAtEnd(file)) {
        ServiceAfterCommand();
        BufferedFileReadLine(file, raw, kLineBytes);
        const auto number = static_cast<uint32_t>(g.line);
        if (inText) {
            // Kept as written: TEXTBEGIN prints it and looks for TEXTEND itself.
            const bool end = IsTextEnd(raw);
            records.push_back({number, end ? kTextEndRecord : kTextLineRecord, raw, {}});
            inText = !end;
        } else {
            line = raw;
            TrimLeading(line);
            if (line.empty() || line[0] == '#') {
                // a comment
            } else if (line[0] == ':') {
                AddLabel(line, int(records.size()));
            } else {
                SplitFirstWord(word, line);
                ToUpper(word);
                const int index = FindCommand(word);
                if (index < 0) {
                    word += ' ';
                    word += line;
                    ScriptError("  Bad script command:\r\n    ", word, "\r\n");
                }
                std::string text = kCommands[size_t(index)].name;
                text += ' ';
                text.append(line, 0, kValueMax - std::min(kValueMax, text.size()));
                records.push_back({number, uint8_t(index), line, std::move(text)});
                inText = index == TextBeginIndex();
            }
        }
        ++g.line;
    }
}

} // namespace

bool ScriptRun(std::string& name, std::string_view startLabel) {
    if (!HasExtension(name)) name += ".ss";
    // The script name holds 127 characters; a longer name is not opened rather than cut.
    if (name.size() > kScriptNameMax) return false;
    // Each level takes one GOSUB entry for its end marker, so CALLs nest 64 deep at most;
    // the report quotes the CALL that went too deep.
    if (g.gosubDepth >= kGosubMax) ScriptError("  Too many GOSUBs.");
    const int slot = FileSlotOpen(name.c_str(), SlotRead);
    BufferedFile* file = slot == kNoSlot ? nullptr : FileSlot(slot);
    if (!file) return false;
    g.indent += "  ";
    g.scriptName = name;

    // The caller's level.
    const int savedLabelBase = g.labelBase;
    const int savedDepth = g.gosubDepth;
    const std::vector<Record>* savedRecords = g.records;
    const int savedPosition = g.position;
    const int savedEnd = g.end;
    g.labelBase = int(g.labels.size());

    std::vector<Record> records;
    Load(file, records);
    FileSlotClose(slot);

    g.gosub[size_t(g.gosubDepth++)] = int(records.size());
    g.records = &records;
    g.position = 0;
    g.end = int(records.size());
    if (!startLabel.empty()) {
        std::string label(startLabel);
        JumpToLabel(label);
    }
    {
        // The level's records go away with it, also when a fatal report unwinds it.
        struct Detach {
            ~Detach() { DetachRecord(); }
        } detach;
        RunLevel();
    }

    g.labels.resize(size_t(g.labelBase));
    g.labelBase = savedLabelBase;
    g.gosubDepth = savedDepth;
    g.records = savedRecords;
    g.position = savedPosition;
    g.end = savedEnd;
    DebugWrite("\r\n");
    g.indent.resize(g.indent.size() >= 2 ? g.indent.size() - 2 : 0);
    return true;
}

int FindLabel(std::string& name) {
    ToUpper(name);
    const std::string_view wanted(name.data(), std::min(name.size(), kLabelNameMax));
    for (int i = int(g.labels.size()) - 1; i >= g.labelBase; --i) {
        const Label& label = g.labels[size_t(i)];
        if (std::string_view(label.name.data(), label.length) == wanted) return i;
    }
    return -1;
}

void JumpToLabel(std::string& label) {
    const int index = FindLabel(label);
    if (index < 0) ScriptError("  Label not found:\r\n    ", label, "\r\n");
    g.position = g.labels[size_t(index)].position;
}

TextLine NextTextLine(std::string& line) {
    if (!g.records || g.position >= g.end) return TextLine::LevelEnd;
    const Record& record = (*g.records)[size_t(g.position++)];
    g.line = record.line;
    if (record.command == kTextEndRecord) return TextLine::End;
    if (record.command == kTextLineRecord) {
        line = record.params;
    } else {
        // TEXTBEGIN run from IF or INTERPRET: the lines after it are commands.
        line = kCommands[record.command].name;
        line += ' ';
        line += record.params;
    }
    return TextLine::Line;
}

} // namespace korva::script

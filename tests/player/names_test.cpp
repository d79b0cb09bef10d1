// Names of videos: the list, default extensions, and paths that look like switches.
#include <gtest/gtest.h>

#include "player/names.h"
#include "tests/support/files.h"

namespace korva::player {
namespace {

TEST(Names, TakeNextNameSplitsWordsAndQuotedNames) {
    std::string list = "  one \"two words\"\tthree \"unclosed";
    std::vector<std::string> names;
    std::string name;
    // Each call removes one name from the front of list; an empty name ends the loop. An unclosed
    // quote stays part of the name.
    for (TakeNextName(name, list); !name.empty(); TakeNextName(name, list)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two words", "three", "\"unclosed"}));
    EXPECT_TRUE(list.empty());
}

// The default extension is added only when the last path component has no dot, with both "/" and
// "\\" as separators: "dir.v/clip" still gets it.
TEST(Names, DefaultExtension) {
    struct Case {
        const char* name;
        const char* opened;
    } cases[] = {
        {"clip", "clip.Krv"},
        {"clip.avi", "clip.avi"},
        {"dir.v\\clip", "dir.v\\clip.Krv"},
        {"dir.v/clip", "dir.v/clip.Krv"},
        {"/home/me/clip.krv", "/home/me/clip.krv"},
        {":1024", ":1024"},
    };
    for (const auto& t : cases) EXPECT_EQ(WithDefaultExtension(t.name), t.opened);
}

TEST(Names, PathsAreNeverTakenForSwitches) {
    // A file that exists is a name even if its path starts with "/".
    test::TempFile existing({1, 2, 3}, "");
    struct Case {
        std::vector<std::string> words;
        std::string switches, names;
    } cases[] = {
        {{"/home/me/clip.krv", "/P"}, "/P", "/home/me/clip.krv"},
        {{"clip", "/X10/Y20", "/L"}, "/X10/Y20 /L", "clip"},
        {{"/B/C"}, "/B/C", ""},
        {{existing.path()}, "", existing.path()},
        {{"my clip.krv", "/Q"}, "/Q", "\"my clip.krv\""},
        {{"/typo"}, "/typo", ""}, // one "/": a mistyped switch, answered with the usage text
    };
    // Switches and names come back as single strings joined by spaces, and names with spaces are
    // quoted again.
    for (const auto& t : cases) {
        CommandLine line = SplitArguments(t.words);
        EXPECT_EQ(line.switches, t.switches);
        EXPECT_EQ(line.names, t.names);
    }
    // SplitText splits one command string; the quoted path with a space stays one name.
    CommandLine embedded = SplitText("/P \"/srv/videos/a b.krv\" /L2");
    EXPECT_EQ(embedded.switches, "/P /L2");
    EXPECT_EQ(embedded.names, "\"/srv/videos/a b.krv\"");
}

} // namespace
} // namespace korva::player

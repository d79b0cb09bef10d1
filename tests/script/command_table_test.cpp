/*
 * Checks kCommands, the table of script command names and their handlers, and FindCommand, which
 * maps a word to its index in that table. The table must hold 188 distinct names in strictly
 * ascending strcmp order, each with a handler. Some entries are pinned to fixed indices that
 * stored line records depend on. Lookup must return each name's exact index and -1 for anything
 * else.
 */
#include "command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace korva::script {
namespace {

TEST(CommandTable, HoldsEveryCommandOnceInByteOrder) {
    ASSERT_EQ(kCommands.size(), 188u);
    std::set<std::string> seen;
    for (size_t i = 0; i < kCommands.size(); ++i) {
        ASSERT_NE(kCommands[i].handler, nullptr) << kCommands[i].name;
        EXPECT_TRUE(seen.insert(kCommands[i].name).second) << kCommands[i].name;
        if (i > 0) {
            // A strictly negative strcmp both checks the order and rules out neighbouring
            // duplicates.
            EXPECT_LT(std::strcmp(kCommands[i - 1].name, kCommands[i].name), 0) << i;
        }
    }
}

// Line records store these positions, so a shift would run the wrong commands.
TEST(CommandTable, KeepsTheIndicesScriptsAreStoredWith) {
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "ANIMATIONADVANCE"},
                 {47, "CALL"},
                 {49, "COMPUTE"},
                 {92, "GOTO"},
                 {93, "IF"},
                 {145, "SOUND"},
                 {146, "STRADDBACKSLASH"},
                 {173, "TEXT"},
                 {187, "VARSET"}};
    for (const auto& c : cases) EXPECT_STREQ(kCommands[c.index].name, c.name);
}

TEST(CommandTable, FindsEveryName) {
    for (size_t i = 0; i < kCommands.size(); ++i)
        EXPECT_EQ(FindCommand(kCommands[i].name), static_cast<int>(i)) << kCommands[i].name;
}

TEST(CommandTable, MissesWordsThatAreNoCommand) {
    // The misses cover prefixes, extensions, lower case, a trailing comma or space, a name
    // followed by an embedded NUL (the 6-character string), and a byte above every letter.
    const std::string misses[] = {"",
                                  "A",
                                  "ZZZ",
                                  "GOTO,",
                                  "GOTOX",
                                  "goto",
                                  "TEX",
                                  "VARSETT",
                                  "ANIMATIONADVANC",
                                  "SOUNDS",
                                  "AAAAAA",
                                  "IF ",
                                  std::string("GOTO\0X", 6),
                                  "\xFF"};
    for (const auto& word : misses) EXPECT_EQ(FindCommand(word), -1) << word;
    // A name with any character added is not that command, whatever the character sorts as.
    for (const auto& command : kCommands)
        for (const char extra : {'\x01', 'A', 'Z', '\x7F', '\xFF'})
            EXPECT_EQ(FindCommand(std::string(command.name) + extra), -1) << command.name;
}

} // namespace
} // namespace korva::script

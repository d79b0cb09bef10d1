// Blanks, trimming, the first word with its comma rule, and upper-casing.
#include <gtest/gtest.h>

#include "script/interpreter.h"

namespace korva::script {
namespace {

// The checked points bracket the ranges: 0x01 and space count as blanks, NUL and 0x7F do not, and
// high bytes from 0x80 to 0xFF do.
TEST(TextRules, BlanksAreControlBytesSpaceAndHighBytes) {
    EXPECT_FALSE(IsBlank('\0'));
    EXPECT_TRUE(IsBlank('\x01'));
    EXPECT_TRUE(IsBlank(' '));
    EXPECT_FALSE(IsBlank('!'));
    EXPECT_FALSE(IsBlank('\x7f'));
    EXPECT_TRUE(IsBlank('\x80'));
    EXPECT_TRUE(IsBlank('\xff'));
}

TEST(TextRules, TrimBlanksRemovesHighBytesAtBothEnds) {
    // High bytes 0xA0 and 0xFF are trimmed like tab and CR LF, and the inner space stays;
    // TrimLeading touches only the front.
    std::string text = "\t\xA0 a b \xFF\r\n";
    TrimBlanks(text);
    EXPECT_EQ(text, "a b");
    text = " \x80 x ";
    TrimLeading(text);
    EXPECT_EQ(text, "x ");
}

TEST(TextRules, SplitFirstWord) {
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    } cases[] = {
        {"  goto 'x'", "goto", "'x'"},
        {"GOTO , 'x'", "GOTO ,", "'x'"}, // the comma after blanks belongs to the word
        {"GOTO,'x'", "GOTO,'x'", ""},
        {"VARSET A 1;  ", "VARSET", "A 1;  "},
        {"END", "END", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"A ,, B", "A ,", ", B"},
    };
    for (const Case& c : cases) {
        // The word starts as "old", so each case also proves it is replaced, "" for blank input
        // included.
        std::string word = "old", text = c.text;
        SplitFirstWord(word, text);
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(TextRules, ToUpperChangesOnlyAsciiLetters) {
    // Bytes 0xE4 and 0xE9 and the marks around the letters stay as they are.
    std::string text = "abz AZ 09 \xe4\xe9_{";
    ToUpper(text);
    EXPECT_EQ(text, "ABZ AZ 09 \xe4\xe9_{");
}

} // namespace
} // namespace korva::script

/*
 * Checks NaturalLess, which orders file names so that runs of digits compare by their numeric
 * value, and ExpandFrameList, which turns a folder into the paths of its PNG frames in that order.
 */
#include "tools/korvaenc/source_frames.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace korva::tools {
namespace {

TEST(NaturalOrder, DigitsCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"f2.png", "f10.png", true},
        {"f10.png", "f2.png", false},
        {"f9.png", "f010.png", true},
        {"frame001.png", "frame002.png", true},
        {"a.png", "b.png", true},
        {"f2.png", "g1.png", true},
        {"f1.png", "f1a.png", true},
        {"shot-2-10.png", "shot-10-2.png", true},
        {"f2.png", "f2.png", false},
        {"x99999999999999999999.png", "x100000000000000000000.png", true},
        {"f01.png", "f1.png", true}, // the same number: one fixed order all the same
    };
    // Where a case says less, the reverse must be false, so the order is strict. The 20-digit
    // names are larger than a 64-bit integer holds, yet they must still order by value. f01 and f1
    // name the same number but must still get one fixed order.
    for (const Case& c : cases) {
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
        if (c.less) {
            EXPECT_FALSE(NaturalLess(c.b, c.a)) << c.b << " < " << c.a;
        }
    }
}

TEST(NaturalOrder, AFoldersFramesComeInTheOrderPeopleCount) {
    test::TempFolder dir;
    std::filesystem::create_directory(dir.path() / "frames");
    // notes.txt must be left out, and f3.PNG kept, so the extension test ignores case.
    for (const char* name : {"f10.png", "f2.png", "f1.png", "f11.png", "notes.txt", "f3.PNG"})
        std::ofstream(dir / (std::string("frames/") + name)) << "x";
    std::vector<std::string> names;
    // Passes a single folder; the result is compared by file name only, in the order returned.
    for (const std::string& path : ExpandFrameList({dir / "frames"}))
        names.push_back(std::filesystem::path(path).filename().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{"f1.png", "f2.png", "f3.PNG", "f10.png", "f11.png"}));
}

} // namespace
} // namespace korva::tools

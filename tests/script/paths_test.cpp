// The path routines: full paths, pieces, wildcards, target names and the copy that never
// loses the target.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "script/file_slots.h"
#include "script/paths.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;

// A fresh folder that is also the current one, with Data/Sub in it.
class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvane-paths-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "Data" / "Sub");
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        SetFileSandbox("");
        fs::current_path(previous_);
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    static void Put(const fs::path& path, const std::string& text) { test::WriteText(path, text); }
    static std::string Get(const fs::path& path) { return test::ReadText(path); }
    std::string Root() const { return root_.string(); }

    fs::path root_, previous_;
};

TEST_F(PathsTest, FullPathIsAbsoluteWithSlashesAndTheExistingCase) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a.txt", Root() + "/a.txt"},
        {"data\\SUB\\new.txt", Root() + "/Data/Sub/new.txt"}, // existing folders keep their case
        {".\\Data\\..\\b.txt", Root() + "/b.txt"},
        {"Data/", Root() + "/Data/"}, // the trailing separator stays
        {"C:\\", "/"},
        {"c:\\tmp\\..\\usr", "/usr"},
        {"C:x.txt", Root() + "/x.txt"}, // the drive's current folder is the current one
        {"/a//b/./c", "/a/b/c"},
        {"..\\..\\..\\..\\..\\..\\..\\..", "/"},
        {"*.TXT", Root() + "/*.TXT"},
    };
    for (const auto& c : cases) {
        std::string path = c.in;
        EXPECT_TRUE(FullPath(path)) << c.in;
        EXPECT_EQ(path, c.out) << c.in;
    }
    // Longer than a full path may be: refused, the text left alone.
    std::string longer = "/" + std::string(300, 'a');
    EXPECT_FALSE(FullPath(longer));
    EXPECT_EQ(longer.size(), 301u);
    std::string empty;
    EXPECT_FALSE(FullPath(empty));
}

TEST_F(PathsTest, DriveLettersMapToTheFoldersOfTheSettings) {
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", Root().c_str(), 1);
    Put("korvane.ini", "[Korvane]\nDebug=0\n[Drives]\nD = " + Root() + "/Data/\nE=relative\n");
    Put("Data/Sub/f.txt", "found");
    std::string path = "d:\\SUB\\F.TXT";
    EXPECT_TRUE(FullPath(path));
    EXPECT_EQ(path, Root() + "/Data/Sub/f.txt");
    // The file layer maps the same way, so FILEOPEN of such a name finds the file.
    const int slot = FileSlotOpen("D:\\sub\\f.txt", SlotRead);
    EXPECT_NE(slot, kNoSlot);
    FileSlotClose(slot);
    // The letter alone is the drive's current folder, which is its folder here.
    for (const char* bare : {"d:", "D:"}) {
        path = bare;
        EXPECT_TRUE(FullPath(path)) << bare;
        EXPECT_EQ(path, Root() + "/Data") << bare;
    }
    path = "G:";
    EXPECT_TRUE(FullPath(path));
    EXPECT_EQ(path, "/");
    path = "D:";
    EXPECT_TRUE(DirCheck(path, false));
    EXPECT_EQ(fs::current_path(), root_);
    path = "E:\\usr"; // a relative setting is ignored: the root stands in
    EXPECT_TRUE(FullPath(path));
    EXPECT_EQ(path, "/usr");
    path = "F:\\usr"; // not configured
    EXPECT_TRUE(FullPath(path));
    EXPECT_EQ(path, "/usr");
    if (before)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PathsTest, PathPiecesRebuildsTheChosenPieces) {
    Put("Data/b.txt", "");
    const struct {
        std::string path;
        int pieces;
        std::string out;
        bool ok;
    } cases[] = {
        {"D:\\A\\B.TXT", PieceName | PieceExt, "B.TXT", true},
        {"D:\\A\\B.TXT", PieceDrive | PieceDir, "/A/", true},
        {"D:\\A\\B.TXT", PieceExt, ".TXT", true},
        {"D:\\A\\B", PieceName | PieceExt, "B", true},
        {"D:\\A\\B.C.D", PieceName, "B.C", true},
        {"data", PieceName | PieceExt, "", true}, // an existing folder has no name
        {"data", PieceDir | PieceName, Root() + "/Data/", true},
        {"Data\\B.TXT", PieceDir, Root() + "/Data/", true},
        {"  ", PieceDir, "", true},
        {"x." + std::string(6, 'e'), PieceExt, ".eeeeee", true}, // 7 with the dot
        // Longer than the routines hold: refused, never cut, and not taken for a folder.
        {std::string(128, 'n') + ".t", PieceName, "", false}, // name too long
        {"x.markdown", PieceName | PieceExt, "", false},      // extension too long
        {"/" + std::string(255, 'n'), PieceName, "", false},
        {"/" + std::string(255, 'n'), PieceDir, "", false},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(PathPieces(path, c.pieces), c.ok) << c.path;
        EXPECT_EQ(path, c.out) << c.path << " " << c.pieces;
    }
}

TEST_F(PathsTest, WildcardsMergeAndMatchAsTheOldFileSystemDid) {
    const struct {
        const char *source, *pattern, *out;
    } merges[] = {
        {"a", "*", "a"},
        {".txt", ".bak", ".bak"},
        {".txt", ".*", ".txt"},
        {"", ".*", "."},
        {"abc", "x?z", "xbz"},
        {"ab", "??c?", "abc"},
        {"report", "r*", "report"},
        {"name", "fixed", "fixed"},
    };
    for (const auto& m : merges) {
        std::string pattern = m.pattern;
        WildcardMerge(m.source, pattern);
        EXPECT_EQ(pattern, m.out) << m.source << " " << m.pattern;
    }
    const struct {
        const char *pattern, *name;
        bool match;
    } matches[] = {
        {"*.*", "README", true},  {"*.*", "a.b", true},          {"*.*", ".", true},
        {"*.txt", "A.TXT", true}, {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},     {"a*b*c", "aXXbYYc", true},    {"a*b*c", "aXXbYY", false},
        {"x.*", "x", true},       {"x.*", "xy", false},          {"*", "", true},
    };
    for (const auto& m : matches)
        EXPECT_EQ(WildcardMatch(m.pattern, m.name), m.match) << m.pattern << " " << m.name;
}

TEST_F(PathsTest, TargetNamesFollowThePattern) {
    const struct {
        const char *source, *pattern;
        std::string out;
    } cases[] = {
        {"a.txt", "*.bak", Root() + "/a.bak"}, {"a.txt", "Data\\*.*", Root() + "/Data/a.txt"},
        {"README", "*.*", Root() + "/README"}, // no stray dot for a name without one
        {"a.txt", "b.dat", Root() + "/b.dat"}, {"long.txt", "??.*", Root() + "/lo.txt"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(TargetName(c.source, c.pattern, out)) << c.source;
        EXPECT_EQ(out, c.out) << c.source << " " << c.pattern;
    }
    std::string out;
    EXPECT_FALSE(TargetName("a.txt", "*.toolong8", out));
    // A target longer than a full path is refused rather than cut.
    EXPECT_FALSE(TargetName("a.txt", std::string(255 - Root().size(), 'n') + ".*", out));
}

TEST_F(PathsTest, CopyThatFailsHalfWayLeavesTheTargetAsItWas) {
    const std::string big(200000, 'x');
    Put("big.txt", big);
    Put("target.txt", "old contents");
    // A full disk: the file-size limit stops writes past 64 KiB.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool copied = CopyOneFile(Root() + "/big.txt", Root() + "/target.txt");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(copied);
    EXPECT_EQ(Get("target.txt"), "old contents");
    // Nothing half-written is left beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(root_)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 2);

    EXPECT_TRUE(CopyOneFile(Root() + "/big.txt", Root() + "/target.txt"));
    EXPECT_EQ(Get("target.txt"), big);
    // The copy keeps the source's time (to the 100 ns the file times hold).
    const auto apart = fs::last_write_time("target.txt") - fs::last_write_time("big.txt");
    EXPECT_LT(std::abs(std::chrono::duration_cast<std::chrono::microseconds>(apart).count()), 1);
}

TEST_F(PathsTest, CopyRefusesTheSameFileUnderAnyName) {
    Put("Data/same.txt", "keep me");
    fs::create_symlink(root_ / "Data" / "same.txt", root_ / "link.txt");
    fs::create_hard_link(root_ / "Data" / "same.txt", root_ / "hard.txt");
    const std::string source = Root() + "/Data/same.txt";
    for (const std::string& target :
         {source, Root() + "/Data/../Data/same.txt", Root() + "/link.txt", Root() + "/hard.txt"}) {
        EXPECT_FALSE(CopyOneFile(source, target)) << target;
        EXPECT_EQ(Get(source), "keep me") << target;
    }
    // A device is no file: it could be read forever.
    EXPECT_FALSE(CopyOneFile("/dev/zero", Root() + "/zero.txt"));
    EXPECT_FALSE(fs::exists(root_ / "zero.txt"));
    // Through the case-insensitive resolution of a script's name.
    EXPECT_FALSE(FileOperation("data\\SAME.TXT", "DATA\\same.txt", FileOp::Copy));
    EXPECT_EQ(Get(source), "keep me");
}

} // namespace
} // namespace korva::script

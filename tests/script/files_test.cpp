// The file commands as scripts use them: open files, copies, renames, deletes, searches,
// attributes and the sandbox that keeps every one of them inside its folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "script/file_slots.h"
#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;
using test::RunScript;
using test::ScriptFolder;

// Scripts run in the shared script folder; each test starts with it empty and leaves it so.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { Clear(); }
    void TearDown() override {
        SetFileSandbox("");
        // The sandbox is switched off first so the next test does not run under one it did not
        // set.
        Clear();
    }
    static void Clear() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(ScriptFolder())) {
            // Owner permissions are added back because some tests leave entries read-only; links
            // are skipped because fs::permissions would follow them to their targets.
            if (!e.is_symlink(ec))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(e.path(), ec);
        }
    }
    static fs::path At(const std::string& name) { return fs::path(ScriptFolder()) / name; }
    static void Put(const std::string& name, const std::string& text) {
        // Parent folders are made so names such as Data/Sub/File.TXT can be written directly.
        fs::create_directories(At(name).parent_path());
        std::ofstream(At(name), std::ios::binary) << text;
    }
    static std::string Get(const std::string& name) {
        std::ifstream in(At(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the script, which must end normally.
    static test::ScriptOutcome Run(const std::string& script) {
        auto outcome = RunScript(script);
        // The script and the interpreter's report go into the failure message, so a nonzero status
        // shows which script stopped and why.
        EXPECT_EQ(outcome.status, 0) << script << "\n" << outcome.report;
        return outcome;
    }
    static std::string Full(const std::string& name) {
        // Builds the exact spelling the commands report: the folder's canonical path, a slash,
        // then the name as passed, with nothing normalized, so callers pass on-disk case such as
        // Full("Dir/").
        return fs::canonical(ScriptFolder()).string() + "/" + name;
    }
};

TEST_F(FilesTest, OpenCreateAndAppendGiveHandlesOrZero) {
    // A failed open stores 0. Handle numbering starts at 5000, which C gets because A and B were
    // closed first. Each FILEWRITE adds CR LF, so two appends build first CR LF second CR LF.
    Run("FILEOPEN M 'missing.txt'\n"
        "FILEAPPEND A 'log.txt'\nFILEWRITE A 'first'\nFILECLOSE A\n"
        "FILEAPPEND B 'log.txt'\nFILEWRITE B 'second'\nFILECLOSE B\n"
        "FILECREATE C 'new.txt'\nVARSET HC C\nFILEWRITE C 'x'\nFILECLOSE C\n");
    EXPECT_EQ(VarGet("M"), "0");
    EXPECT_EQ(VarGet("A"), ""); // FILECLOSE unsets the variable
    EXPECT_EQ(VarGet("HC"), "5000");
    EXPECT_EQ(Get("log.txt"), "first\r\nsecond\r\n");
    EXPECT_EQ(Get("new.txt"), "x\r\n");

    // Writing on an append handle, then reading, goes on after the written text.
    Put("data.txt", "one\r\ntwo\r\n");
    // After the write the position is at the end of the file, so the read gets nothing.
    Run("FILEAPPEND H 'data.txt'\nFILEWRITE H 'three'\nFILEREAD R H\nFILEEOF E H\n");
    EXPECT_EQ(VarGet("R"), "");
    EXPECT_EQ(VarGet("E"), "1");
    EXPECT_EQ(Get("data.txt"), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(FilesTest, LongLinesComeInPiecesAndTheEndReadsEmpty) {
    Put("long.txt", std::string(300, 'a') + "\r\nlast");
    // 300 characters come back as 254 then 46, and the CR LF ends the second piece. After 'last'
    // nothing remains, so FILEEOF is already 1 and one more read gives an empty string.
    Run("FILEOPEN H 'long.txt'\nFILEREAD A H\nFILEREAD B H\nFILEREAD C H\nFILEEOF E1 H\n"
        "FILEREAD D H\nFILEEOF E2 H\nSTRLENGTH LA A\nSTRLENGTH LB B\n");
    EXPECT_EQ(VarGet("LA"), "254");
    EXPECT_EQ(VarGet("LB"), "46");
    EXPECT_EQ(VarGet("C"), "last");
    EXPECT_EQ(VarGet("E1"), "1");
    EXPECT_EQ(VarGet("D"), "");
    EXPECT_EQ(VarGet("E2"), "1");
}

TEST_F(FilesTest, ExistsNeedsAFreeSlot) {
    Put("a.txt", "a");
    // The loop opens a.txt 64 times, filling every slot. FILEEXISTS then reports 0 for a file that
    // exists, and a 65th open stores 0. A directory, here '.', counts as not existing.
    Run("FILEEXISTS BEFORE 'a.txt'\nFILEEXISTS MISSING 'b.txt'\nFILEEXISTS DIR '.'\n"
        "VARSET N 0\n:open\nFILEOPEN H 'a.txt'\nCOMPUTE N = N + 1\nIF N < 64 GOTO 'open'\n"
        "FILEEXISTS FULL 'a.txt'\nFILEOPEN EXTRA 'a.txt'\n");
    EXPECT_EQ(VarGet("BEFORE"), "1");
    EXPECT_EQ(VarGet("MISSING"), "0");
    EXPECT_EQ(VarGet("DIR"), "0");
    EXPECT_EQ(VarGet("FULL"), "0");
    EXPECT_EQ(VarGet("EXTRA"), "0");
}

// Each case stops the script before VARSET AFTER, so AFTER stays unset. 5000 is refused while
// nothing is open; 4999 is below the first handle and 5064 is one past the 64 handles from 5000; a
// handle taken from a variable is checked the same way.
TEST_F(FilesTest, BadHandlesStopTheScript) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"FILEWRITE 5000 'x'", "Bad file parameter:"},
        {"FILEREAD X 4999", "Bad file parameter:"},
        {"FILEEOF X 5064", "Bad file parameter:"},
        {"VARSET H 5001\nFILECLOSE H", "Bad file parameter:"},
        {"FILECOPY X 'a'", "Needed a non-empty parameter"},
        {"FILEPIECES X 1 1 'a'", "Needed a number"},
    };
    for (const auto& c : cases) {
        const auto outcome = RunScript(std::string(c.line) + "\nVARSET AFTER 1\n");
        EXPECT_NE(outcome.status, 0) << c.line;
        EXPECT_NE(outcome.report.find(c.message), std::string::npos) << c.line << outcome.report;
        EXPECT_EQ(VarGet("AFTER"), "");
    }
}

TEST_F(FilesTest, ListSizeFullPathAndPieces) {
    Put("Data/Sub/File.TXT", "12345");
    const auto outcome =
        Run("FILEOPEN H 'data\\sub\\file.txt'\nFILELIST\nFILESIZE BYHANDLE H\n"
            "FILESIZE BYNAME 'DATA/SUB/FILE.TXT'\nFILESIZE MISSING 'nothing'\n"
            "FILEFULLPATH F 'Data\\Sub\\..\\x.txt'\nFILEPIECES P 0 0 1 1 'D:\\A\\B.TXT'\n"
            "FILEPIECES Q 0 0 1 1 'data'\nFILEPIECES R 1 1 0 0 'data\\sub\\file.txt'\n");
    // FILELIST prints the name as the script spelled it, not the on-disk Data/Sub/File.TXT.
    EXPECT_EQ(outcome.out, "Number: 5000  File: data\\sub\\file.txt\n");
    EXPECT_EQ(VarGet("BYHANDLE"), "5");
    EXPECT_EQ(VarGet("BYNAME"), "5");
    EXPECT_EQ(VarGet("MISSING"), "0");
    // FILEFULLPATH folds Sub\\.. away even though x.txt does not exist.
    EXPECT_EQ(VarGet("F"), Full("Data/x.txt"));
    // With 0 0 1 1, D:\\A\\B.TXT gives B.TXT and 'data' gives nothing; with 1 1 0 0 the file's
    // name gives its folder in on-disk case with a trailing slash.
    EXPECT_EQ(VarGet("P"), "B.TXT");
    EXPECT_EQ(VarGet("Q"), "");
    EXPECT_EQ(VarGet("R"), Full("Data/Sub/"));
}

TEST_F(FilesTest, TempNamesAreNewAndUnique) {
    fs::create_directory(At("tmp"));
    // Two FILETEMP calls on one name give different names that start with the folder and rep, and
    // neither name exists as a file yet; a missing folder gives an empty string.
    Run("FILETEMP A 'tmp\\report.txt'\nFILETEMP B 'tmp\\report.txt'\nFILETEMP C 'tmp'\n"
        "FILETEMP D 'nowhere\\x.txt'\n");
    const std::string a = VarGet("A"), b = VarGet("B"), c = VarGet("C");
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(name.rfind(Full("tmp/rep"), 0), 0u) << name;
        EXPECT_FALSE(fs::exists(name)) << name;
    }
    EXPECT_EQ(c.rfind(Full("tmp/"), 0), 0u) << c;
    EXPECT_EQ(VarGet("D"), "");
}

TEST_F(FilesTest, CopiesNeverLoseData) {
    Put("a.txt", "A");
    Put("b.txt", "B");
    Put("keep.txt", "keep");
    Put("locked.txt", "locked");
    // locked.txt is made read-only so a copy onto it must fail and leave it unchanged.
    fs::permissions(At("locked.txt"), fs::perms::owner_read);
    fs::create_directory(At("Out"));
    const struct {
        const char *from, *to;
        const char* result;
        const char *check, *contents;
    } cases[] = {
        {"a.txt", "a.txt", "0", "a.txt", "A"}, // onto itself
        {"a.txt", "A.TXT", "0", "a.txt", "A"}, // onto itself by case
        {"a.txt", ".\\out\\..\\a.txt", "0", "a.txt", "A"},
        {"missing.txt", "keep.txt", "0", "keep.txt", "keep"}, // the target stays
        {"a.txt", "locked.txt", "0", "locked.txt", "locked"}, // read-only stays
        {"a.txt", "c.txt", "1", "c.txt", "A"},
        {"a.txt", "keep.txt", "1", "keep.txt", "A"}, // replaced once complete
        {"b.txt", "out", "1", "Out/b.txt", "B"},     // into a folder by its name
        {"*.txt", "*.bak", "1", "b.bak", "B"},
    };
    // Each case is a separate script, so later cases see what earlier ones left: a.txt copied to
    // c.txt, keep.txt replaced, b.txt placed in Out. The first three cases copy a file onto itself
    // under other spellings, which is refused with 0. The last case copies every .txt, locked.txt
    // included, to a .bak name.
    for (const auto& c : cases) {
        Run(std::string("FILECOPY R '") + c.from + "' '" + c.to + "'\n");
        EXPECT_EQ(VarGet("R"), c.result) << c.from << " -> " << c.to;
        EXPECT_EQ(Get(c.check), c.contents) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(Get("a.bak"), "A");
    EXPECT_EQ(Get("locked.bak"), "locked"); // its copy is a new file
}

// A copy carries the data and the time, not the mode: a new target gets the mode new files
// get, a replaced one keeps its own.
TEST_F(FilesTest, CopiesTakeTheModeOfNewFilesOrOfTheFileTheyReplace) {
    using fs::perms;
    Put("ro.txt", "R");
    Put("a.txt", "A");
    Put("shared.txt", "old");
    fs::permissions(At("ro.txt"), perms::owner_read);
    const perms shared = perms::owner_read | perms::owner_write | perms::group_read |
                         perms::group_write | perms::others_read;
    fs::permissions(At("shared.txt"), shared);
    // Umask 027 leaves owner read and write plus group read on new files. copy.txt gets that mode
    // rather than ro.txt's read-only mode, and shared.txt keeps its own wider mode.
    const mode_t saved = ::umask(027);
    Run("FILECOPY C1 'ro.txt' 'copy.txt'\nFILECOPY C2 'a.txt' 'copy.txt'\n"
        "FILECOPY C3 'a.txt' 'shared.txt'\n");
    ::umask(saved);
    EXPECT_EQ(VarGet("C1"), "1");
    EXPECT_EQ(VarGet("C2"), "1"); // the first copy was not made read-only
    EXPECT_EQ(VarGet("C3"), "1");
    EXPECT_EQ(Get("copy.txt"), "A");
    EXPECT_EQ(fs::status(At("copy.txt")).permissions(),
              perms::owner_read | perms::owner_write | perms::group_read);
    EXPECT_EQ(Get("shared.txt"), "A");
    EXPECT_EQ(fs::status(At("shared.txt")).permissions(), shared);
}

TEST_F(FilesTest, DeleteAndRenameWorkOnFilesOnly) {
    Put("one.txt", "1");
    Put("two.txt", "2");
    Put("Sub/three.txt", "3");
    Put("other.dat", "d");
    Put("ro.tmp", "r");
    fs::permissions(At("ro.tmp"), fs::perms::owner_read);
    // A pattern that matches nothing still deletes with 1. A rename never replaces other.dat's
    // target one.bak. two.bak moves into Sub when the folder is named in any case. The read-only
    // ro.tmp is not deleted.
    Run("FILEDELETE NONE '*.xyz'\nFILERENAME R '*.txt' '*.bak'\nFILERENAME ONTO 'other.dat' "
        "'one.bak'\nFILERENAME MOVE 'two.bak' 'sub'\nFILEEXISTS MOVED 'sub\\two.bak'\n"
        "FILEDELETE DEL '*.bak'\n"
        "FILEDELETE RO 'ro.tmp'\nFILEDELETE DIR 'sub'\n");
    EXPECT_EQ(VarGet("NONE"), "1");
    EXPECT_EQ(VarGet("R"), "1");
    EXPECT_EQ(VarGet("ONTO"), "0"); // never over another file
    EXPECT_EQ(Get("other.dat"), "d");
    EXPECT_EQ(VarGet("MOVE"), "1");
    EXPECT_EQ(VarGet("MOVED"), "1");
    EXPECT_EQ(VarGet("DEL"), "1");
    EXPECT_FALSE(fs::exists(At("one.bak")));
    EXPECT_EQ(VarGet("RO"), "0");
    EXPECT_TRUE(fs::exists(At("ro.tmp")));
    // A folder as the source stands for the files in it; the folder itself stays.
    EXPECT_EQ(VarGet("DIR"), "1");
    EXPECT_FALSE(fs::exists(At("Sub/three.txt")));
    EXPECT_TRUE(fs::is_directory(At("Sub")));
}

TEST_F(FilesTest, FindListsEntriesWithSubfoldersAndDots) {
    Put("Dir/b.txt", "");
    Put("Dir/A.TXT", "");
    Put("Dir/c.dat", "");
    Put("Dir/Sub/inner.txt", "");
    // The eight FILEFINDNEXT calls run past the end on purpose. 'dir' with no pattern lists the
    // folder's own entries. FILECOPY with a wildcard runs between C1 and C2.
    Run("FILEFIND F1 'dir\\*.*'\nFILEFINDNEXT F2\nFILEFINDNEXT F3\nFILEFINDNEXT F4\n"
        "FILEFINDNEXT F5\nFILEFINDNEXT F6\nFILEFINDNEXT F7\nFILEFINDNEXT F8\n"
        "FILEFIND T1 'DIR\\*.txt'\nFILEFINDNEXT T2\nFILEFINDNEXT T3\n"
        "FILEFIND D1 'dir'\nFILEFIND N1 'dir\\*.none'\n"
        "FILEFIND C1 'dir\\*.txt'\nFILECOPY R 'dir\\*.dat' 'dir\\*.bak'\nFILEFINDNEXT C2\n");
    const std::string dir = Full("Dir/");
    // Entries come back as full paths in byte order of their names, with . and .. first and the
    // folder Sub among the files, so A.TXT comes before b.txt.
    const char* all[] = {".", "..", "A.TXT", "Sub", "b.txt", "c.dat"};
    for (int i = 0; i < 6; ++i) {
        const std::string var = std::string(1, 'F') + char('1' + i);
        EXPECT_EQ(VarGet(var), dir + all[i]);
    }
    EXPECT_EQ(VarGet("F7"), "");
    EXPECT_EQ(VarGet("F8"), ""); // stays over
    EXPECT_EQ(VarGet("T1"), dir + "A.TXT");
    EXPECT_EQ(VarGet("T2"), dir + "b.txt");
    EXPECT_EQ(VarGet("T3"), "");
    EXPECT_EQ(VarGet("D1"), dir + "."); // a folder's own entries
    EXPECT_EQ(VarGet("N1"), "");
    EXPECT_EQ(VarGet("C1"), dir + "A.TXT");
    EXPECT_EQ(VarGet("R"), "1");
    EXPECT_EQ(VarGet("C2"), ""); // a wildcard copy ends the search
}

// Names longer than the routines hold (127 characters with the extension, 7 for the
// extension) are refused, never cut, and not taken for folders: a search passes over them,
// and a wildcard copy fails where it meets one, as at any file it cannot copy.
TEST_F(FilesTest, NamesLongerThanTheRoutinesHoldAreRefusedAndPassedOver) {
    // notes.markdown has an 8-character extension, one over the 7 held, and longName has 134
    // characters, over the 127 held.
    const std::string longName = std::string(130, 'n') + ".txt";
    Put("notes.markdown", "md");
    Put(longName, "long");
    Put("short.txt", "s");
    fs::create_directory(At("Sub"));
    // '*.*' passes over both long names and lists ., .., Sub, short.txt and test.ss, the script
    // being run, then ends.
    Run("FILEEXISTS E 'notes.markdown'\nFILEFIND F 'notes.markdown'\nFILEFIND H '" + longName +
        "'\nFILEFIND ALL '*.*'\nFILEFINDNEXT A2\nFILEFINDNEXT A3\nFILEFINDNEXT A4\n"
        "FILEFINDNEXT A5\nFILEFINDNEXT A6\n"
        "FILEPIECES P 0 0 1 1 'notes.markdown'\nFILECOPY C '*.*' 'Sub'\n");
    EXPECT_EQ(VarGet("E"), "1"); // the file is there
    EXPECT_EQ(VarGet("F"), "");  // but its name cannot be held: no search, no folder search
    EXPECT_EQ(VarGet("H"), "");
    EXPECT_EQ(VarGet("ALL"), Full("."));
    EXPECT_EQ(VarGet("A2"), Full(".."));
    EXPECT_EQ(VarGet("A3"), Full("Sub"));
    EXPECT_EQ(VarGet("A4"), Full("short.txt"));
    EXPECT_EQ(VarGet("A5"), Full("test.ss"));
    EXPECT_EQ(VarGet("A6"), "");
    EXPECT_EQ(VarGet("P"), "");
    EXPECT_EQ(VarGet("C"), "0");
    EXPECT_FALSE(fs::exists(At("Sub/notes.markdown")));
    EXPECT_FALSE(fs::exists(At("Sub/" + longName)));
}

TEST_F(FilesTest, AttributesOverPosixModes) {
    Put("plain.txt", "");
    Put(".hidden", "");
    Put("ro.txt", "");
    fs::create_directory(At("Folder"));
    // A plain file reads 32, .hidden 34, a folder 16 and a missing name 0. ro.txt reads 33 after
    // FILESETATTRIB 1, and 32 again after FILESETATTRIB 32, which also gives the owner write
    // permission back. Setting an attribute on the missing name does not stop the script.
    Run("FILESETATTRIB 'ro.txt' 1\nFILEGETATTRIB PLAIN 'PLAIN.TXT'\nFILEGETATTRIB HIDDEN "
        "'.hidden'\nFILEGETATTRIB RO 'ro.txt'\nFILEGETATTRIB DIR 'folder'\n"
        "FILEGETATTRIB NONE 'none'\nFILEGETATTRIB WILD '*.txt'\n"
        "FILESETATTRIB 'ro.txt' 32\nFILEGETATTRIB BACK 'ro.txt'\nFILESETATTRIB 'none' 1\n");
    EXPECT_EQ(VarGet("PLAIN"), "32");
    EXPECT_EQ(VarGet("HIDDEN"), "34");
    EXPECT_EQ(VarGet("RO"), "33");
    EXPECT_EQ(VarGet("DIR"), "16");
    EXPECT_EQ(VarGet("NONE"), "0");
    EXPECT_EQ(VarGet("WILD"), "32"); // the first match, plain.txt
    EXPECT_EQ(VarGet("BACK"), "32");
    EXPECT_NE(fs::status(At("ro.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
}

// The sandbox of the fuzz target: nothing outside the script's folder is read, changed or
// started, however the names are written.
TEST_F(FilesTest, SandboxHoldsForEveryFileCommand) {
    // mkdtemp makes a fresh folder that holds only victim.txt and the folder empty, so a command
    // that gets out leaves an extra entry or a changed victim.txt.
    char pattern[] = "/tmp/korvane-outside-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path outside = pattern;
    std::ofstream(outside / "victim.txt") << "safe";
    fs::create_directory(outside / "empty");
    // link sits inside the script folder but leads outside, so names that pass through it must be
    // refused as well.
    fs::create_symlink(outside, At("link"));
    Put("mine.txt", "m");
    SetFileSandbox(ScriptFolder());
    const std::string o = outside.string();
    ::unsetenv("KORVANE_SANDBOX_PROBE");
    // Each command aims outside, either by an absolute name or through link, and stores its result
    // in its own variable from A to Z. DIRCHANGE '..' and DIRREMOVE '.' aim at the sandbox folder
    // itself.
    Run("FILEDELETE A '" + o +
        "/victim.txt'\nFILEDELETE B 'link\\*.*'\n"
        "FILERENAME C '" +
        o + "/victim.txt' 'mine.txt'\nFILECOPY D 'mine.txt' '" + o + "/new.txt'\nFILECOPY E '" + o +
        "/victim.txt' 'copy.txt'\n"
        "DIRREMOVE F '" +
        o +
        "/empty'\nDIRMAKE G 'link/made'\nDIRCHANGE H '..'\n"
        "FILEFIND I '" +
        o +
        "/*.*'\nFILESETATTRIB 'link/victim.txt' 1\n"
        "FILEGETATTRIB J 'link/victim.txt'\nFILEOPEN K 'link/victim.txt'\n"
        "FILECREATE L '" +
        o + "/created.txt'\nPRINTBEGIN '" + o +
        "/print.txt'\n"
        "FILETEMP M '" +
        o + "/x.txt'\nDRIVEAVAIL N '" + o + "'\nDIREXISTS P '" + o +
        "'\n"
        "ENVSET 'KORVANE_SANDBOX_PROBE' 'set'\nEXECUTE Q 'touch " +
        o +
        "/executed'\n"
        "DIRREMOVE S '.'\nDIRCURRENT T\n"
        "FILEAPPEND U '" +
        o +
        "/victim.txt'\nFILEAPPEND V 'link/appended.txt'\nFILEEXISTS W 'link/victim.txt'\n"
        "FILESIZE X '" +
        o + "/victim.txt'\nFILECDROM Y '" + o +
        "'\nMCISENDSTRING Z 'record everything'\n"
        "MCISENDSTRING MCI 'open " +
        o + "/victim.txt alias v'\n");
    EXPECT_EQ(VarGet("B"), "1"); // nothing inside the sandbox matched
    for (const char* var : {"A", "C", "D", "E", "F", "G", "H", "J", "K", "L", "N", "P", "Q", "S",
                            "U", "V", "W", "X", "Y"})
        EXPECT_EQ(VarGet(var), "0") << var;
    EXPECT_EQ(VarGet("I"), "");
    // Multimedia commands do nothing, not even answer with an error.
    EXPECT_EQ(VarGet("Z"), "");
    EXPECT_EQ(VarGet("MCI"), "");
    EXPECT_EQ(VarGet("M"), "");
    EXPECT_EQ(VarGet("T"), ScriptFolder()); // DIRCHANGE '..' was refused
    EXPECT_EQ(std::getenv("KORVANE_SANDBOX_PROBE"), nullptr);
    EXPECT_TRUE(fs::exists(ScriptFolder()));
    SetFileSandbox("");
    // Outside, everything is as it was.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(outside)) {
        ++entries;
        (void)e;
    }
    // Two entries, victim.txt and empty, mean nothing was made, removed or run outside.
    EXPECT_EQ(entries, 2);
    std::ifstream victim(outside / "victim.txt");
    std::string text;
    victim >> text;
    EXPECT_EQ(text, "safe");
    // victim.txt keeps owner write, so the FILESETATTRIB through link did not reach it.
    EXPECT_NE(fs::status(outside / "victim.txt").permissions() & fs::perms::owner_write,
              fs::perms::none);
    fs::remove_all(outside);
}

} // namespace
} // namespace korva::script

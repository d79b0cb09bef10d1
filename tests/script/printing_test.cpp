// The print device: where "lpt1" and other names print, and what the text commands send.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "script/file_slots.h"
#include "script/handlers.h"
#include "script/interpreter.h"
#include "script/print_device.h"
#include "script/program.h"
#include "script/state.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;
using test::ScriptFolder;

// Runs print commands straight, in the script folder, with korvane.ini's [Print] section.
class PrintingTest : public ::testing::Test {
  protected:
    // SetUp moves into the script folder, so relative job names land there. It points
    // XDG_CONFIG_HOME at that folder so the korvane.ini written by Settings is read, and keeps the
    // old value and whether it existed for TearDown.
    void SetUp() override {
        ResetInterpreter();
        previous_ = fs::current_path();
        fs::current_path(ScriptFolder());
        const char* config = std::getenv("XDG_CONFIG_HOME");
        savedConfig_ = config ? config : "";
        hadConfig_ = config != nullptr;
        ::setenv("XDG_CONFIG_HOME", ScriptFolder().c_str(), 1);
    }
    // TearDown restores XDG_CONFIG_HOME exactly, unsetting it if it was absent, and returns to the
    // previous folder. It then empties the script folder, collecting removal errors in ec instead
    // of throwing.
    void TearDown() override {
        ResetInterpreter();
        if (hadConfig_)
            ::setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::current_path(previous_);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(ScriptFolder())) fs::remove_all(e.path(), ec);
    }
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next command reads it.
    static void Settings(const std::string& print) {
        std::ofstream(fs::path(ScriptFolder()) / "korvane.ini") << "[Print]\n" << print << "\n";
    }
    // Call sets the parameter text and invokes a handler directly, without parsing a script line;
    // no parameters means an empty string.
    static void Call(void (*command)(), std::string_view params = {}) {
        SetParams(params);
        command();
    }
    // Get reads in binary, so "\r\n" and the form feed come back byte for byte.
    static std::string Get(const std::string& name) {
        std::ifstream in(fs::path(ScriptFolder()) / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path previous_;
    std::string savedConfig_;
    bool hadConfig_ = false;
};

// Writes fail before any PRINTBEGIN. The second and third begins, made while first.txt is open,
// are ignored, so all text and the form feed from PRINTPAGEADV go to first.txt. After PRINTEND,
// writes fail again.
TEST_F(PrintingTest, ANamedDeviceIsAFileAndASecondBeginKeepsTheFirst) {
    EXPECT_FALSE(PrintDeviceWrite("nowhere"));
    Call(Cmd_PRINTBEGIN, "'first.txt'");
    Call(Cmd_PRINTBEGIN, "'second.txt'");
    Call(Cmd_PRINTBEGIN);
    EXPECT_TRUE(PrintDeviceOpen());
    EXPECT_TRUE(PrintDeviceWrite("line\r\n"));
    Call(Cmd_PRINTPAGEADV);
    Call(Cmd_PRINTEND);
    EXPECT_FALSE(PrintDeviceOpen());
    EXPECT_FALSE(PrintDeviceWrite("after"));
    Call(Cmd_PRINTPAGEADV); // nothing to advance
    EXPECT_EQ(Get("first.txt"), "line\r\n\f");
    EXPECT_FALSE(fs::exists(fs::path(ScriptFolder()) / "second.txt"));
    EXPECT_FALSE(fs::exists(fs::path(ScriptFolder()) / "lpt1-001.txt"));
}

// The bare word LPT1 selects the configured printer command rather than a file of that name.
TEST_F(PrintingTest, PrinterCommandGetsTheTextWhenTheJobEnds) {
    Settings("Command = cat > printed.txt");
    Call(Cmd_PRINTBEGIN, "LPT1"); // a bare word, as written
    EXPECT_TRUE(PrintDeviceWrite("to the printer\r\n"));
    Call(Cmd_PRINTPAGEADV);
    Call(Cmd_PRINTEND); // waits for the command
    EXPECT_EQ(Get("printed.txt"), "to the printer\r\n\f");
}

// An empty command and one that cannot run both fall back to numbered files, 001 then 002. The
// quoted lowercase 'lpt1' counts as the same device. Both files are removed so the second setting
// starts again at 001.
TEST_F(PrintingTest, WithoutAPrinterJobsGoToNumberedFiles) {
    for (const char* setting : {"Command =", "Command = no-such-printer-program"}) {
        Settings(setting);
        Call(Cmd_PRINTBEGIN);
        PrintDeviceWrite("one");
        Call(Cmd_PRINTEND);
        Call(Cmd_PRINTBEGIN, "'lpt1'");
        PrintDeviceWrite("two");
        PrintDeviceClose(); // as at the end of the program
        EXPECT_EQ(Get("lpt1-001.txt"), "one") << setting;
        EXPECT_EQ(Get("lpt1-002.txt"), "two") << setting;
        fs::remove(fs::path(ScriptFolder()) / "lpt1-001.txt");
        fs::remove(fs::path(ScriptFolder()) / "lpt1-002.txt");
    }
}

// Opening matches names without regard to case, so a name taken in any case is passed over.
TEST_F(PrintingTest, TheFallbackFileNeverReplacesAnExistingOne) {
    // LPT1-001.TXT is created in upper case, so a case-insensitive open must skip it. stderr is
    // captured to check that the file actually used is reported.
    Settings("Command =");
    std::ofstream(fs::path(ScriptFolder()) / "LPT1-001.TXT") << "keep";
    testing::internal::CaptureStderr();
    Call(Cmd_PRINTBEGIN);
    PrintDeviceWrite("job");
    Call(Cmd_PRINTEND);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Get("LPT1-001.TXT"), "keep");
    EXPECT_EQ(Get("lpt1-002.txt"), "job");
    EXPECT_NE(said.find(ScriptFolder() + "/lpt1-002.txt\n"), std::string::npos) << said;
}

// The print job holds slot 0. Closing that slot frees it for the next open, and the job must then
// neither write into other.txt nor close it at PRINTEND, so other.txt stays open and empty.
TEST_F(PrintingTest, ADeviceClosedByItsHandleTakesNoMoreText) {
    Call(Cmd_PRINTBEGIN, "'job.txt'");
    FileSlotClose(0); // FILECLOSE 5000 from the script
    const int reused = FileSlotOpen("other.txt", SlotCreate);
    ASSERT_EQ(reused, 0);
    EXPECT_FALSE(PrintDeviceWrite("lost?"));
    Call(Cmd_PRINTEND); // leaves the other file open
    EXPECT_NE(FileSlot(0), nullptr);
    FileSlotClose(0);
    EXPECT_EQ(Get("other.txt"), "");
}

} // namespace
} // namespace korva::script

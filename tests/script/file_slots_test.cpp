/*
 * Tests the numbered file slots that scripts open files through. FileSlotOpen returns a slot index
 * or kNoSlot, FileSlot returns the open entry for an index or null, and the BufferedFile calls
 * read, write and flush through that entry. Each test runs in its own temporary folder, which is
 * also the current directory. The cases cover a full slot table, open modes, case-blind names with
 * backslashes, creating over an existing spelling, and a sandbox that refuses names and links
 * leading outside.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "script/file_slots.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;

// Works inside a fresh folder that is also the current directory, as scripts do.
class FileSlotsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name go into the folder name, so two processes or two tests
        // do not share a folder.
        base_ = fs::temp_directory_path() /
                ("korvane-slots-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        root_ = base_ / "root";
        fs::create_directories(root_ / "Data" / "Sub");
        // The old directory is saved so TearDown can step back out before base_ is removed.
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        // Slots are closed first so buffered text is written out before the folder goes, and the
        // sandbox is cleared so it does not carry into the next test.
        FileSlotCloseAll();
        SetFileSandbox("");
        fs::current_path(previous_);
        fs::remove_all(base_);
    }
    static void Put(const fs::path& path, const std::string& text) { test::WriteText(path, text); }
    static std::string Get(const fs::path& path) { return test::ReadText(path); }
    static std::string ReadAll(int slot) {
        // Reads at most 100 bytes, and the string is cut to the count BufferedFileRead returns, so
        // a 10-byte file gives 10 characters.
        std::string text(100, '\0');
        text.resize(BufferedFileRead(FileSlot(slot), text.data(), 100));
        return text;
    }

    fs::path base_, root_, previous_;
};

TEST_F(FileSlotsTest, AllSlotsInUseRefuseEvenAnExistingFile) {
    Put("a.txt", "a");
    // One file can be held by many slots, and each open takes the next index from 0 upward.
    for (int i = 0; i < kFileSlots; ++i) ASSERT_EQ(FileSlotOpen("a.txt", SlotRead), i);
    EXPECT_EQ(FileSlotOpen("a.txt", SlotRead), kNoSlot);
    // With no slot free, a create is refused before the file is made.
    EXPECT_EQ(FileSlotOpen("b.txt", SlotCreate), kNoSlot);
    EXPECT_FALSE(fs::exists("b.txt")); // a refused create leaves nothing behind
    // Freeing slot 17 leaves it as the only free slot, so the next open must land there.
    FileSlotClose(17);
    EXPECT_EQ(FileSlot(17), nullptr);
    EXPECT_EQ(FileSlotOpen("a.txt", SlotRead), 17); // the first empty slot
    FileSlotCloseAll();
    for (int i = 0; i < kFileSlots; ++i) EXPECT_EQ(FileSlot(i), nullptr);
}

TEST_F(FileSlotsTest, ModesOpenCreateAndShareAsAsked) {
    Put("exists.txt", "0123456789");
    EXPECT_EQ(FileSlotOpen("missing.txt", SlotRead), kNoSlot);
    EXPECT_EQ(FileSlotOpen("missing.txt", SlotReadWrite), kNoSlot);
    // Mode values other than the named modes, here 3 and -1, are refused.
    EXPECT_EQ(FileSlotOpen("exists.txt", 3), kNoSlot);
    EXPECT_EQ(FileSlotOpen("exists.txt", -1), kNoSlot);
    EXPECT_EQ(FileSlotOpen("", SlotRead), kNoSlot);
    EXPECT_EQ(FileSlotOpen(nullptr, SlotRead), kNoSlot);
    EXPECT_EQ(FileSlotOpen("Data", SlotRead), kNoSlot); // a directory is no file

    const int reader = FileSlotOpen("exists.txt", SlotRead);
    ASSERT_NE(reader, kNoSlot);
    EXPECT_EQ(ReadAll(reader), "0123456789");
    // The write goes into the buffer; the error shows only when the flush reaches the read-only
    // handle.
    BufferedFileWrite(FileSlot(reader), "x", 1);
    BufferedFileFlush(FileSlot(reader));
    EXPECT_TRUE(FileSlot(reader)->WriteError); // read only

    const int both = FileSlotOpen("exists.txt", SlotReadWrite);
    ASSERT_NE(both, kNoSlot);
    // Read-write does not truncate, so the close turns 0123456789 into AB23456789.
    BufferedFileWrite(FileSlot(both), "AB", 2);
    FileSlotClose(both);
    FileSlotClose(both); // an empty slot is ignored
    EXPECT_EQ(Get("exists.txt"), "AB23456789");

    const int created = FileSlotOpen("exists.txt", SlotCreate);
    ASSERT_NE(created, kNoSlot);
    EXPECT_EQ(fs::file_size("exists.txt"), 0u);
    BufferedFileWrite(FileSlot(created), "new", 3);
    // BufferSize reads 3072 after a three-byte write, so it is not a count of pending bytes.
    EXPECT_EQ(FileSlot(created)->BufferSize, 3072u);
    FileSlotCloseAll(); // writes out what was buffered
    EXPECT_EQ(Get("exists.txt"), "new");
}

TEST_F(FileSlotsTest, NamesKeepTheScriptsSpelling) {
    Put(root_ / "Data" / "Sub" / "File.TXT", "x");
    // On disk the file is Data/Sub/File.TXT, but Name keeps the text the script passed.
    const int slot = FileSlotOpen("data\\sub\\file.txt", SlotRead);
    ASSERT_NE(slot, kNoSlot);
    EXPECT_EQ(FileSlot(slot)->Name, "data\\sub\\file.txt");
}

TEST_F(FileSlotsTest, BackslashesAndCaseResolveComponentByComponent) {
    Put(root_ / "Data" / "Sub" / "File.TXT", "content");
    Put(root_ / "Data" / "exact.txt", "exact");
    Put(root_ / "Data" / "EXACT.TXT", "upper");
    struct Case {
        const char* name;
        const char* want; // null: refused
    };
    const std::string absolute = (root_ / "DATA" / "sub" / "file.txt").string();
    // A leading ., doubled separators and a drive prefix such as C: are passed over; exact.txt and
    // EXACT.TXT both exist, and each name opens its own file.
    const Case cases[] = {
        {"Data/Sub/File.TXT", "content"},     {"data\\sub\\file.txt", "content"},
        {"DATA/SUB/FILE.TXT", "content"},     {".\\Data\\\\Sub\\File.txt", "content"},
        {"C:data\\sub\\file.txt", "content"}, {absolute.c_str(), "content"},
        {"Data/exact.txt", "exact"}, // an exact name wins over other spellings
        {"Data/EXACT.TXT", "upper"},          {"Data/Sub/missing.txt", nullptr},
        {"Nope/File.TXT", nullptr},
    };
    for (const auto& c : cases) {
        const int slot = FileSlotOpen(c.name, SlotRead);
        if (!c.want) {
            EXPECT_EQ(slot, kNoSlot) << c.name;
            continue;
        }
        ASSERT_NE(slot, kNoSlot) << c.name;
        EXPECT_EQ(ReadAll(slot), c.want) << c.name;
        FileSlotClose(slot);
    }
}

TEST_F(FileSlotsTest, CreatingResolvesTheDirectoryAndReusesAnExistingSpelling) {
    Put(root_ / "Data" / "Sub" / "Old.txt", "old");
    // DATA\\SUB matches Data/Sub without regard to case, and the new file keeps the spelling
    // new.txt as given.
    int slot = FileSlotOpen("DATA\\SUB\\new.txt", SlotCreate);
    ASSERT_NE(slot, kNoSlot);
    FileSlotClose(slot);
    EXPECT_TRUE(fs::exists(root_ / "Data" / "Sub" / "new.txt"));

    // Creating OLD.TXT empties Old.txt instead of leaving a second file beside it that later
    // opens of either spelling could confuse.
    slot = FileSlotOpen("data/sub/OLD.TXT", SlotCreate);
    ASSERT_NE(slot, kNoSlot);
    BufferedFileWrite(FileSlot(slot), "fresh", 5);
    FileSlotClose(slot);
    EXPECT_EQ(Get(root_ / "Data" / "Sub" / "Old.txt"), "fresh");
    EXPECT_FALSE(fs::exists(root_ / "Data" / "Sub" / "OLD.TXT"));

    // Missing directories on the way are not made.
    EXPECT_EQ(FileSlotOpen("NoDir\\x.txt", SlotCreate), kNoSlot);
}

TEST_F(FileSlotsTest, SandboxRefusesNamesThatLeadOutside) {
    Put(base_ / "outside.txt", "secret");
    Put(root_ / "inside.txt", "inside");
    fs::create_directories(base_ / "elsewhere");
    // LinkOut leads out as a directory and to_outside.txt as a file, dangling.txt points at a file
    // that does not exist outside, and LinkIn stays inside.
    fs::create_directory_symlink(base_ / "elsewhere", root_ / "LinkOut");
    fs::create_symlink(base_ / "outside.txt", root_ / "to_outside.txt");
    fs::create_symlink(base_ / "elsewhere" / "made.txt", root_ / "dangling.txt");
    fs::create_directory_symlink(root_ / "Data", root_ / "LinkIn");
    SetFileSandbox(root_.string());

    struct Case {
        std::string name;
        int mode;
        bool allowed;
    };
    // A path that climbs out with .. is refused, while one that climbs back inside is allowed;
    // SlotCreate is refused outside just as SlotRead is.
    const Case cases[] = {
        {"inside.txt", SlotRead, true},
        {"Data/../inside.txt", SlotRead, true},
        {(root_ / "inside.txt").string(), SlotRead, true},
        {"linkin\\new.txt", SlotCreate, true},
        {"../outside.txt", SlotRead, false},
        {"..\\OUTSIDE.TXT", SlotReadWrite, false},
        {"Data/../../outside.txt", SlotRead, false},
        {(base_ / "outside.txt").string(), SlotRead, false},
        {"/etc/passwd", SlotRead, false},
        {"to_outside.txt", SlotRead, false},
        {"LinkOut/new.txt", SlotCreate, false},
        {"dangling.txt", SlotCreate, false},
        {"../new.txt", SlotCreate, false},
        {"..", SlotRead, false},
    };
    for (const auto& c : cases) {
        const int slot = FileSlotOpen(c.name.c_str(), c.mode);
        EXPECT_EQ(slot != kNoSlot, c.allowed) << c.name;
        FileSlotClose(slot);
    }
    // No refused create made a file outside, not even at the dangling link's target.
    EXPECT_FALSE(fs::exists(base_ / "elsewhere" / "new.txt"));
    EXPECT_FALSE(fs::exists(base_ / "elsewhere" / "made.txt"));
    EXPECT_FALSE(fs::exists(base_ / "new.txt"));
    EXPECT_EQ(Get(base_ / "outside.txt"), "secret");
    EXPECT_TRUE(fs::exists(root_ / "Data" / "new.txt"));

    // With the sandbox cleared the same climb is allowed, so the refusals came from the sandbox.
    SetFileSandbox("");
    const int slot = FileSlotOpen("../outside.txt", SlotRead);
    EXPECT_NE(slot, kNoSlot);
}

} // namespace
} // namespace korva::script

/*
 * Exercises BufferedFile's C-style interface (open, create, whole and line reads, byte and block
 * writes, seeks, size, end test, flush, times and close) against real files in a private temporary
 * folder. The fixture makes that folder before each test and deletes it with everything in it
 * afterwards. Put and Get move whole files in and out through std streams, so results are checked
 * apart from the buffered code. Every file is closed with BufferedFileClose before Get reads it
 * back, because written bytes can still sit in the buffer until then. A parameterised model test
 * repeats random reads, writes and seeks for three buffer sizes and checks each step against a
 * plain string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "script/buffered_file.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;

class BufferedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A name of its own: parameterised tests' names hold a '/'.
        std::string pattern = (fs::temp_directory_path() / "korvane-buffered-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the writable pattern.data() is
        // passed; on failure it returns null and the assertion ends SetUp.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // pattern now holds the folder name that mkdtemp actually made.
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name = "file.txt") const { return (dir_ / name).string(); }
    void Put(const std::string& text, const char* name = "file.txt") const {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the code under test opens it; binary mode keeps "\r\n" byte for byte.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Get(const char* name = "file.txt") const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Letters a..w repeat every 23 bytes, and 23 does not divide 3072 (3072 % 23 = 13), so a block
    // read from the wrong place shows up as the wrong letters; Pattern(25) is "abc…w" followed by
    // "ab".
    static std::string Pattern(size_t n) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 23);
        return s;
    }
    // The string is cut to the count BufferedFileRead returns, so a read that meets the end gives
    // a shorter string, not trailing NULs.
    static std::string Read(BufferedFile* f, uint32_t n) {
        std::string s(n, '\0');
        s.resize(BufferedFileRead(f, s.data(), n));
        return s;
    }

    fs::path dir_;
};

// A line longer than count - 1 characters comes back in pieces of count - 1 characters. Carriage
// returns just before a line end are dropped, while one inside the line stays. An empty file gives
// no lines at all.
TEST_F(BufferedFileTest, ReadLineSplitsLongLinesAndDropsLineEnds) {
    struct Case {
        std::string text;
        uint32_t count;
        std::vector<std::string> lines;
    };
    const std::string longLine(1000, 'x');
    // With count 255 the 1000 x's split as 254 + 254 + 254 + 238 (substr(762)); with 768 they
    // split as 767 + 233, and the "\r\n" after them is dropped.
    const std::vector<Case> cases = {
        {longLine + "\r\nnext\r\n", 768, {longLine.substr(0, 767), longLine.substr(767), "next"}},
        {longLine + "\n",
         255,
         {longLine.substr(0, 254), longLine.substr(254, 254), longLine.substr(508, 254),
          longLine.substr(762)}},
        {"one\r\n\r\ntwo", 768, {"one", "", "two"}},
        {"trailing\r\r\n\n", 768, {"trailing", ""}},
        {"cr\rinside\n", 768, {"cr\rinside"}},
        {"", 768, {}},
    };
    for (const auto& c : cases) {
        Put(c.text);
        BufferedFile* f = BufferedFileOpen(Path().c_str(), 3072, false);
        ASSERT_NE(f, nullptr);
        std::vector<std::string> lines;
        std::string line;
        // The cap of 20 lines ends the loop if BufferedFileAtEnd never turns true, so the test
        // fails instead of hanging.
        while (!BufferedFileAtEnd(f) && lines.size() < 20) {
            BufferedFileReadLine(f, line, c.count);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.text.substr(0, 20) << " count " << c.count;
        BufferedFileClose(f);
    }
}

// Counts 0 and 1 leave no room for any character: they clear the old text and consume nothing,
// which is why count 2 still returns the first byte, "a".
TEST_F(BufferedFileTest, ReadLineWithNoRoomGivesEmptyText) {
    Put("abc\n");
    BufferedFile* f = BufferedFileOpen(Path().c_str(), 3072, false);
    std::string line = "old";
    for (uint32_t count : {0u, 1u}) {
        BufferedFileReadLine(f, line, count);
        EXPECT_EQ(line, "");
    }
    BufferedFileReadLine(f, line, 2);
    EXPECT_EQ(line, "a");
    BufferedFileClose(f);
}

// The write starts at read position 3 and overwrites "34" with "AB", moving the position to 5.
TEST_F(BufferedFileTest, WritingAfterReadingContinuesAtTheReadPosition) {
    Put("0123456789");
    BufferedFile* f = BufferedFileOpen(Path().c_str(), 3072, true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Read(f, 3), "012");
    EXPECT_EQ(BufferedFileWrite(f, "AB", 2), 2u);
    EXPECT_EQ(BufferedFilePosition(f), 5);
    EXPECT_EQ(Read(f, 10), "56789"); // reading again sees the file after the written bytes
    BufferedFileSeek(f, 2);
    EXPECT_EQ(Read(f, 4), "2AB5"); // and the written bytes themselves
    BufferedFileClose(f);
    EXPECT_EQ(Get(), "012AB56789");
}

// The position always reports the seek target, even 20000 past the 10000-byte end, and a read from
// at or past the end returns nothing.
TEST_F(BufferedFileTest, SeekInsideAndOutsideTheBuffer) {
    const std::string content = Pattern(10000);
    Put(content);
    BufferedFile* f = BufferedFileOpen(Path().c_str(), 3072, true);
    ASSERT_NE(f, nullptr);
    struct Step {
        int64_t seek;
        uint32_t read;
    };
    // Inside the buffered bytes, backwards past them, forwards past the buffer, at the end.
    for (const Step s : {Step{0, 10}, Step{5, 4}, Step{3000, 100}, Step{1, 1}, Step{9000, 500},
                         Step{4000, 3072}, Step{9999, 5}, Step{10000, 1}, Step{20000, 1}}) {
        BufferedFileSeek(f, s.seek);
        EXPECT_EQ(BufferedFilePosition(f), s.seek);
        const std::string want = s.seek < 10000 ? content.substr(size_t(s.seek), s.read) : "";
        EXPECT_EQ(Read(f, s.read), want) << "seek " << s.seek;
    }
    // Write mode: seek back into pending bytes and past them.
    BufferedFileSeek(f, 100);
    BufferedFileWrite(f, "WXYZ", 4);
    BufferedFileSeek(f, 101);
    BufferedFileWrite(f, "q", 1);
    BufferedFileSeek(f, 9998);
    BufferedFileWrite(f, "end!", 4);
    EXPECT_EQ(BufferedFileSize(f), 10002);
    BufferedFileClose(f);
    std::string want = content;
    want.replace(100, 4, "WqYZ");
    want.replace(9998, 2, "end!");
    EXPECT_EQ(Get(), want);
}

// Every operation against a plain string that stands for the file, with buffers of several
// sizes (0 is unbuffered) and requests smaller and larger than them.
class BufferedFileModel : public BufferedFileTest,
                          public ::testing::WithParamInterface<uint32_t> {};

// Each step asserts position, size and end state, so the first step where the file and the model
// differ is the one reported.
TEST_P(BufferedFileModel, MixedReadsWritesAndSeeksMatchAPlainFile) {
    std::string model = Pattern(5000);
    Put(model);
    BufferedFile* f = BufferedFileOpen(Path().c_str(), GetParam(), true);
    ASSERT_NE(f, nullptr);
    // A fixed seed makes the sequence repeatable, so a reported failing step can be reproduced.
    std::mt19937 random(42);
    size_t pos = 0;
    // These sizes fall below, at and just past the 3072 and 16 buffer sizes, and 5000 covers the
    // whole starting file.
    const uint32_t sizes[] = {1, 2, 7, 100, 3071, 3072, 3073, 5000};
    for (int step = 0; step < 2000; ++step) {
        const uint32_t n = sizes[random() % std::size(sizes)];
        // Cases 0 and 1 both read, so reads come about twice as often as writes or seeks.
        switch (random() % 4) {
        case 0:
        case 1: {
            const std::string want = pos < model.size() ? model.substr(pos, n) : "";
            ASSERT_EQ(Read(f, n), want) << "step " << step;
            pos += want.size();
            break;
        }
        case 2: {
            std::string data(n, char('A' + step % 26));
            ASSERT_EQ(BufferedFileWrite(f, data.data(), n), n);
            // After a seek past the end, a write is expected to fill the gap with zero bytes.
            if (pos > model.size()) model.resize(pos, '\0');
            // Overwrites up to n bytes and appends the rest: at pos 4998 in 5000 bytes with n = 7,
            // 2 bytes are replaced and the model grows to 5005.
            model.replace(pos, std::min<size_t>(n, model.size() - pos), data);
            pos += n;
            break;
        }
        default:
            // Seeks land anywhere up to 9 bytes past the current end.
            pos = random() % (model.size() + 10);
            BufferedFileSeek(f, int64_t(pos));
            break;
        }
        ASSERT_EQ(BufferedFilePosition(f), int64_t(pos)) << "step " << step;
        // Size is expected to count a position past the end even before anything is written there.
        ASSERT_EQ(BufferedFileSize(f), int64_t(std::max(model.size(), pos))) << "step " << step;
        ASSERT_EQ(BufferedFileAtEnd(f), pos >= model.size()) << "step " << step;
    }
    EXPECT_FALSE(f->WriteError);
    BufferedFileClose(f);
    EXPECT_EQ(Get(), model);
}

// A buffer size of 0 means unbuffered, 16 is smaller than most requests, and 3072 matches the
// other tests.
INSTANTIATE_TEST_SUITE_P(BufferSizes, BufferedFileModel, ::testing::Values(0u, 16u, 3072u));

TEST_F(BufferedFileTest, SizeCountsPendingWritesThatTheDiskHasNotSeen) {
    BufferedFile* f = BufferedFileCreate(Path().c_str(), 3072);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(BufferedFileAtEnd(f));
    const std::string text = Pattern(100);
    BufferedFileWrite(f, text.data(), 100);
    // The 100 bytes are still in the buffer, so the file on disk is empty while BufferedFileSize
    // already counts them.
    EXPECT_EQ(fs::file_size(Path()), 0u);
    EXPECT_EQ(BufferedFileSize(f), 100);
    EXPECT_TRUE(BufferedFileAtEnd(f));
    BufferedFileSeek(f, 0);
    EXPECT_FALSE(BufferedFileAtEnd(f)); // the seek wrote them out
    EXPECT_EQ(Read(f, 200), text);
    BufferedFileClose(f);
}

// Create empties an existing file, and the three single-byte writes reach disk on close.
TEST_F(BufferedFileTest, CreateTruncatesAndCloseWritesOut) {
    Put("old contents that must go");
    BufferedFile* f = BufferedFileCreate(Path().c_str(), 3072);
    ASSERT_NE(f, nullptr);
    for (char c : std::string("new")) BufferedFileWriteByte(f, uint8_t(c));
    BufferedFileClose(f);
    EXPECT_EQ(Get(), "new");
}

// Folders are refused in both modes, and Create fails when the parent folder does not exist.
TEST_F(BufferedFileTest, OpenFailsForMissingFilesAndDirectories) {
    EXPECT_EQ(BufferedFileOpen(Path("missing").c_str(), 3072, false), nullptr);
    EXPECT_EQ(BufferedFileOpen(dir_.c_str(), 3072, false), nullptr);
    EXPECT_EQ(BufferedFileOpen(dir_.c_str(), 3072, true), nullptr);
    EXPECT_EQ(BufferedFileCreate(dir_.c_str(), 3072), nullptr);
    EXPECT_EQ(BufferedFileCreate(Path("no/such/dir").c_str(), 3072), nullptr);
}

// The 200-character name is a valid file name on the system, but the Name member keeps only the
// first 127 characters.
TEST_F(BufferedFileTest, NameIsCutTo127Characters) {
    const std::string name(200, 'n');
    Put("x", name.substr(0, 200).c_str());
    BufferedFile* f = BufferedFileOpen(Path(name.c_str()).c_str(), 3072, false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Name.size(), 127u);
    BufferedFileClose(f);
}

// Ten bytes fit in the 3072-byte buffer, so the failure can only appear at the flush; 5000 bytes
// exceed the buffer. In both cases the failure is expected only to set WriteError.
TEST_F(BufferedFileTest, ShortWritesOnlySetWriteError) {
    // A device that is always full refuses every byte.
    for (uint32_t n : {10u, 5000u}) {
        BufferedFile* f = BufferedFileOpen("/dev/full", 3072, true);
        if (!f) GTEST_SKIP() << "no /dev/full";
        const std::string data = Pattern(n);
        BufferedFileWrite(f, data.data(), n);
        BufferedFileFlush(f);
        EXPECT_TRUE(f->WriteError) << n;
        BufferedFileClose(f);
    }
}

// The file is measured at 10000 bytes, then cut to 10 behind the open handle. Line reads must
// still reach the end within the cap of 100 reads.
TEST_F(BufferedFileTest, FileCutShortBehindItsBackStillEnds) {
    Put(Pattern(10000));
    BufferedFile* f = BufferedFileOpen(Path().c_str(), 3072, false);
    ASSERT_FALSE(BufferedFileAtEnd(f)); // measures 10000
    ASSERT_EQ(::truncate(Path().c_str(), 10), 0);
    std::string line;
    int lines = 0;
    while (!BufferedFileAtEnd(f) && lines < 100) {
        BufferedFileReadLine(f, line, 768);
        ++lines;
    }
    EXPECT_LT(lines, 100);
    BufferedFileClose(f);
}

TEST_F(BufferedFileTest, TimesKeepTheirHigh32BitsAndSurviveTheClose) {
    // 2020-01-01 00:00:00 UTC in 100-ns ticks since 1601, high word only.
    constexpr uint64_t kTicks2020 = (1577836800ull + 11644473600ull) * 10000000ull;
    // Only the high 32 bits of the tick count are kept.
    const uint32_t t = uint32_t(kTicks2020 >> 32);
    BufferedFile* f = BufferedFileCreate(Path().c_str(), 3072);
    ASSERT_NE(f, nullptr);
    BufferedFileWrite(f, "pending", 7);
    BufferedFileSetTime(f, t); // the pending bytes go out first, not after the time is set
    EXPECT_EQ(BufferedFileGetTime(f), t);
    BufferedFileClose(f);

    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    // Shifting back leaves the low 32 bits as zero; dividing by 10^7 gives seconds since 1601, and
    // subtracting 11644473600 gives Unix seconds.
    const int64_t unixSeconds = int64_t((uint64_t(t) << 32) / 10000000ull) - 11644473600ll;
    EXPECT_EQ(st.st_mtim.tv_sec, unixSeconds);
    // 2^32 ticks is about 429.5 seconds, so dropping the low word moves the time back by at most
    // that much.
    EXPECT_LE(1577836800 - unixSeconds, 430); // within one step of 2^32 ticks
    EXPECT_EQ(Get(), "pending");
}

// Each call is given null: reads and writes return 0, ReadByte returns -1, AtEnd reports true, and
// Seek and Close simply return.
TEST_F(BufferedFileTest, ClosedAndNullFilesAreHarmless) {
    char byte = 0;
    EXPECT_EQ(BufferedFileRead(nullptr, &byte, 1), 0u);
    EXPECT_EQ(BufferedFileWrite(nullptr, &byte, 1), 0u);
    EXPECT_EQ(BufferedFileReadByte(nullptr), -1);
    EXPECT_TRUE(BufferedFileAtEnd(nullptr));
    BufferedFileSeek(nullptr, 3);
    BufferedFileClose(nullptr);
}

} // namespace
} // namespace korva::script

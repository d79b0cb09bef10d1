#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::platform {

int FileOpenRead(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

size_t FileRead(int fd, void* destination, size_t n) {
    auto* p = static_cast<char*>(destination);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(fd, p + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

int64_t FileSeek(int fd, int64_t offset, SeekFrom from) {
    const int whence = from == SeekFrom::Start     ? SEEK_SET
                       : from == SeekFrom::Current ? SEEK_CUR
                                                   : SEEK_END;
    return ::lseek(fd, off_t(offset), whence);
}

int64_t FileSize(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

void FileClose(int fd) {
    if (fd >= 0) ::close(fd);
}

namespace {

int OpenRegular(const char* path, int flags) {
    int fd = ::open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;

} // namespace

int FileOpenReadWrite(const char* path) {
    return OpenRegular(path, O_RDWR);
}

int FileCreate(const char* path) {
    return OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC);
}

size_t FileWrite(int fd, const void* source, size_t n) {
    const auto* p = static_cast<const char*>(source);
    size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(fd, p + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += size_t(put);
    }
    return done;
}

uint64_t FileWriteTime(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    const int64_t seconds = int64_t(st.st_mtim.tv_sec) + kEpochDifference;
    if (seconds < 0) return 0; // before 1601: no such time in ticks
    return uint64_t(seconds) * kTicksPerSecond + uint64_t(st.st_mtim.tv_nsec / 100);
}

bool FileSetTimes(int fd, uint64_t ticks) {
    timespec times[2]{};
    times[0].tv_sec = time_t(int64_t(ticks / kTicksPerSecond) - kEpochDifference);
    times[0].tv_nsec = long(ticks % kTicksPerSecond) * 100;
    times[1] = times[0];
    return futimens(fd, times) == 0;
}

int FileCreateUnique(const std::string& dir, std::string& path) {
    std::string pattern = (dir.empty() ? std::string(".") : dir) + "/.korvane-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    path = pattern;
    return fd;
}

bool FileSync(int fd) {
    return ::fsync(fd) == 0;
}

bool FileMoveNoReplace(const char* from, const char* to) {
    struct stat source {
    }, target{};
    if (::lstat(from, &source) != 0) return false;
    if (::lstat(to, &target) == 0) {
        // Another spelling of the same entry (a change of case): a plain rename is safe.
        if (source.st_dev != target.st_dev || source.st_ino != target.st_ino) return false;
        return ::rename(from, to) == 0;
    }
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // File systems without the flag: the check above is the best that can be done.
    if (errno != EINVAL && errno != ENOSYS) return false;
    return ::rename(from, to) == 0;
}

} // namespace korva::platform

namespace korva::platform {

std::string FileProblem(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a folder";
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    if (S_ISREG(st.st_mode) && st.st_size == 0) return "is empty";
    return {};
}

} // namespace korva::platform

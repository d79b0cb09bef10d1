#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::platform {

namespace {

// Opens without waiting: a pipe would wait for its other end, and some devices for their
// medium. Only a regular file is kept, and some character devices (a printer, /dev/null)
// where `devices` allows writing to them; the descriptor then blocks as usual again.
int OpenWithoutWaiting(const char* path, int flags, bool devices) {
    const int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    const bool kept =
        fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (devices && S_ISCHR(st.st_mode)));
    const int status = kept ? ::fcntl(fd, F_GETFL) : -1;
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int FileOpenRead(const char* path) {
    const int fd = OpenWithoutWaiting(path, O_RDONLY, false);
    if (fd >= 0) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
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

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;

} // namespace

int FileOpenReadWrite(const char* path) {
    return OpenWithoutWaiting(path, O_RDWR, false);
}

int FileCreate(const char* path) {
    // A pipe is never emptied nor written: nothing may be reading it.
    return OpenWithoutWaiting(path, O_RDWR | O_CREAT | O_TRUNC, true);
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
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    if (st.st_size == 0) return "is empty";
    return {};
}

} // namespace korva::platform

#include "platform/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <new>

namespace korva::platform {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// In memory shared with the box's child process, which writes its own id there: the
// handler can then kill it, and the child sees a stop that came while it was starting.
struct BoxChild {
    std::atomic<pid_t> pid{0};
    std::atomic<int> stopped{0};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

std::atomic<int> caught{0};
std::atomic<BoxChild*> boxChild{nullptr};
int pipeRead = -1, pipeWrite = -1;
// Copied into the child at fork: whether this fork is the box's, and who forked it.
std::atomic<bool> boxForking{false};
pid_t boxParent = 0;

void OnStopSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (!caught.compare_exchange_strong(none, signal)) _exit(128 + signal);
    if (BoxChild* child = boxChild.load()) {
        child->stopped.store(1);
        if (const pid_t pid = child->pid.load(); pid > 0) ::kill(pid, SIGKILL);
    }
    if (pipeWrite >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(pipeWrite, "!", 1);
    }
    errno = savedErrno;
}

// Runs in every child right after fork; only the box's child is touched.
void InForkedChild() {
    if (!boxForking.load()) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != boxParent) _exit(1); // the program ended before the line above
    for (const int signal : kStopSignals) ::signal(signal, SIG_DFL);
    if (BoxChild* child = boxChild.load()) {
        child->pid.store(::getpid());
        if (child->stopped.load()) _exit(1);
    }
}

void PrepareBoxChild() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* page = ::mmap(nullptr, sizeof(BoxChild), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return;
        auto* child = new (page) BoxChild();
        child->stopped.store(caught.load() != 0 ? 1 : 0);
        boxChild.store(child);
        ::pthread_atfork(nullptr, nullptr, InForkedChild);
    });
}

} // namespace

void CatchStopSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        PrepareBoxChild();
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            pipeRead = fds[0];
            pipeWrite = fds[1];
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
        for (const int signal : kStopSignals) {
            // A signal ignored by whoever started us (nohup, a background job) stays ignored.
            struct sigaction before {};
            if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

int StopSignal() {
    return caught.load(std::memory_order_relaxed);
}

int StopDescriptor() {
    return pipeRead;
}

int ExitStatus(int status) {
    const int signal = StopSignal();
    return signal != 0 ? 128 + signal : status;
}

BoxChildScope::BoxChildScope() {
    PrepareBoxChild();
    if (BoxChild* child = boxChild.load()) child->pid.store(0);
    boxParent = ::getpid();
    boxForking.store(true);
}

BoxChildScope::~BoxChildScope() {
    boxForking.store(false);
    if (BoxChild* child = boxChild.load()) child->pid.store(0);
}

} // namespace korva::platform

/*
 * Runs shell commands through /bin/sh with posix_spawn, passing on the environment. StartDetached
 * has the shell put the command in the background. StartWithInput connects a pipe to the command's
 * standard input and returns the write end; its process is later reaped with WaitProcess.
 * ProgramExists looks up the first word of a command line as the shell would, in PATH or a
 * fallback list.
 */
#include "platform/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace korva::platform {

namespace {

std::string FirstWord(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
        const char quote = line[i++];
        const size_t end = line.find(quote, i);
        // An unclosed quote takes the rest of the line as the word.
        return std::string(line.substr(i, end == std::string_view::npos ? end : end - i));
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    return std::string(line.substr(i, end - i));
}

bool Executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

int Spawn(char* const argv[], posix_spawn_file_actions_t* actions) {
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", actions, nullptr, argv, environ) != 0) return -1;
    return pid;
}

} // namespace

bool ProgramExists(std::string_view commandLine) {
    const std::string word = FirstWord(commandLine);
    if (word.empty()) return false;
    // A word with a slash is tested as given, never searched.
    if (word.find('/') != std::string::npos) return Executable(word);
    const char* path = std::getenv("PATH");
    // An unset or empty PATH falls back to the common system folders.
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // An empty PATH entry, as in "::" or a trailing colon, means the current folder.
        std::string candidate = dir.empty() ? std::string(".") : std::string(dir);
        candidate += '/';
        candidate += word;
        if (Executable(candidate)) return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

bool StartDetached(const std::string& command) {
    // The outer shell puts the command in the background and ends at once: it is reaped
    // here, and the command itself is adopted by init, so no zombie is left behind.
    std::string outer = "/bin/sh -c \"$1\" &";
    // The outer shell runs with $0 "sh" and $1 the command. The command text reaches the inner
    // shell as one argument, never spliced into the outer string.
    std::string zero = "sh", dashC = "-c", name = "sh", cmd = command;
    char* argv[] = {zero.data(), dashC.data(), outer.data(), name.data(), cmd.data(), nullptr};
    const int pid = Spawn(argv, nullptr);
    if (pid < 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // True only when the outer shell exited with status 0, which says nothing about the command it
    // put in the background.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int StartWithInput(const std::string& command, int& pid) {
    // A reader that goes away must not end the interpreter with SIGPIPE: the write only fails.
    std::signal(SIGPIPE, SIG_IGN);
    // Both ends are close-on-exec; the dup2 copy on descriptor 0 is not, so the child keeps only
    // its standard input.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    std::string zero = "sh", dashC = "-c", cmd = command;
    char* argv[] = {zero.data(), dashC.data(), cmd.data(), nullptr};
    pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    // The parent's read end is already closed, so the child holds the only reader; once it exits,
    // writes fail with EPIPE.
    if (pid < 0) {
        ::close(ends[1]);
        return -1;
    }
    // The caller owns this write end. Closing it ends the command's input, and WaitProcess then
    // reaps the child.
    return ends[1];
}

void WaitProcess(int pid) {
    // A pid of zero or below, such as a failed start's -1, is ignored.
    if (pid <= 0) return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace korva::platform

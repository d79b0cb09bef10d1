// Ending on SIGINT, SIGTERM or SIGHUP. The first such signal asks the program to end: every
// wait returns early, a message box on the screen goes, no new box is shown, and the program
// winds down as after its quit key, ending with status 128 + the signal's number. A second
// signal ends the process at once.
#pragma once

namespace korva::platform {

// Installs the handlers (the programs call it first thing; library users and tests do not).
void CatchStopSignals();
// The signal that asked the program to end, or 0.
int StopSignal();
// Readable once a stop signal has come (for poll); -1 before CatchStopSignals.
int StopDescriptor();
// The status to exit with: 128 + the stop signal's number once one came, else `status`.
int ExitStatus(int status);

// While one exists, a child process forked by this thread (the one that shows a message
// box) dies with this process and is killed as soon as a stop signal comes.
class BoxChildScope {
  public:
    BoxChildScope();
    ~BoxChildScope();
    BoxChildScope(const BoxChildScope&) = delete;
    BoxChildScope& operator=(const BoxChildScope&) = delete;
};

} // namespace korva::platform

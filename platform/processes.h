// Other programs: started through /bin/sh, as scripts name them.
#pragma once

#include <string>
#include <string_view>

namespace korva::platform {

// Whether the program a command line starts with (its first word) can be run: a path to an
// executable file, or a name found on PATH.
bool ProgramExists(std::string_view commandLine);

// Starts `command` through /bin/sh and returns without waiting for it; the program runs on
// by itself (nothing is left to reap). False when the shell could not be started.
bool StartDetached(const std::string& command);

// Starts `command` through /bin/sh reading its standard input from a pipe: the pipe's
// writing end (close it to end the input), or -1. `pid` gets the process for WaitProcess.
int StartWithInput(const std::string& command, int& pid);
// Waits for a process started by StartWithInput to end.
void WaitProcess(int pid);

} // namespace korva::platform

// `tonvale convert`: the program's conversion for scripts, with no window
// and no display, and the program's own usage and version.
#pragma once

// True when the arguments ask for the convert command.
bool IsConvertCommand(int argc, char** argv);
// Runs it to its end on a core application of its own; returns the exit status.
int RunConvertCommand(int argc, char** argv);

// `tonvale --help`, `-h` or `--version`: prints the usage or version and
// returns true; false for the arguments of a window run.
bool AnswerUsageQuestion(int argc, char** argv);

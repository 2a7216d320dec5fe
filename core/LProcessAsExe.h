// The child-instance entries: "-exe NAME" runs one registered job kind and
// reports to the parent over standard output; "-elevated NAME ARG" does the
// same for a run with administrator rights.
#pragma once

// Runs the job kind called name, if one is registered; the program then
// exits with status 0. Crashes end the child at once (no crash alert).
void LProcessAsExeRun(const char* name);

// As LProcessAsExeRun for an elevated run; returns the job's result, or 2
// (failed) when no kind has that name. The third argument is not used.
int LProcessAsExeRunElevated(const char* name, const char* argument);

// For the program entry: when the saved argument list starts with "-exe" or
// "-elevated" and a job name follows, runs that mode, stores the exit status
// the program should end with and returns true; otherwise returns false.
bool LProcessAsExeRunFromCommandLine(int* exitStatus);

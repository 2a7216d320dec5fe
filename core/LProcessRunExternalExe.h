#pragma once
// Running another program from a command line: the executable (quoted when
// it holds blanks) and its arguments. The program is started directly with
// an argument vector, never through a shell; waiting for it keeps the job's
// duties going, and its exit status decides the result.

#include "LProcessInterface.h"
#include "LStringLongTemplate.h"

struct LProcessRunExternalExeData {
    LStringLongTemplate<char> commandLine;
    bool wait = false;
};

// 0 started (or ran to a successful end when waiting), 1 stopped while
// waiting (the program keeps running), 2 failed: not there, not startable,
// ended with a failure, or still running after two hours.
LProcessResult Process(LProcessInterface& job, const LProcessRunExternalExeData& data);
LProcessResult ProcessRunExternalApplication(LProcessInterface& job, const char* commandLine);
LProcessResult ProcessRunExternalApplicationWaitToFinish(LProcessInterface& job, const char* commandLine);

// exe (260 bytes): the executable, up to the closing double quote when it
// starts with one, else up to the first blank (cut to 259 characters); args:
// what follows. False for an empty command or a lone double quote.
bool LSplitExecutableAndArguments(char* exe, LStringLongTemplate<char>& args, const char* command);

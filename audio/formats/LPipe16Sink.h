#pragma once
// A sink that feeds a child program 16-bit little-endian PCM on its standard
// input.

#include "LChildProcess.h"
#include "LPipeOut.h"
#include "LSampleFormats.h"
#include "LSoundSinkBase.h"

#include <memory>

class LPipe16Sink final : public LSoundSinkBase {
public:
    // Starts the program; when it cannot be started the sink is in error.
    LPipe16Sink(const LChildArguments& command, int rate, unsigned char channels);
    // Closes the pipe and waits for the program.
    ~LPipe16Sink() override;

    // Recorder thread: takes at most 8192 frames; a write the program does not
    // take whole (it ended, or the pipe broke) sets the error bit. Never raises
    // SIGPIPE.
    int Write(const int* buffer, int frames) override;

    // Closes the program's input and waits for it to finish; a program that does
    // not exit with 0 sets the error bit. False when the sink is in error.
    bool Finish();

private:
    LPipeOut pipe;
    bool open = false;
    std::unique_ptr<LSF16[]> samples;
};

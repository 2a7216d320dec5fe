#pragma once
// MP3 files written by the encoder program, fed through a pipe.

#include "LMp3Encoder.h"
#include "LPipe16Sink.h"
#include "LSoundSink.h"

#include <memory>

class LMp3EncodeSinkPipe final : public LSoundSinkBase {
public:
    LMp3EncodeSinkPipe(const char* path, const LMp3EncodeSettings& settings, int rate, unsigned char channels);
    // Finishes the file (see Finish).
    ~LMp3EncodeSinkPipe() override;

    // Recorder thread: passes the samples to the pipe; a broken pipe, an encoder
    // that ended or one that never started puts the sink in error.
    int Write(const int* buffer, int frames) override;

    // Starts the encoder with the sink's rate and channels; false (and the sink
    // in error) when it is not installed or cannot be started.
    bool StartEncoder();
    // Closes the encoder's input and waits for it to write the file; false when
    // the recording failed: the sink is in error or the encoder did not exit with 0.
    bool Finish();

private:
    LMp3Encoder encoder;
    std::unique_ptr<LPipe16Sink> pipe;
};

// The MP3 sink for a recording: the rate and channel count it takes (which may
// differ from those asked for; the writer must deliver audio in them) follow
// the MPEG rates and the settings. A folder that cannot be written gives an
// error sink (44100 Hz, mono); a missing or failing encoder a sink in error.
LSoundSink OpenMp3Sink(const char* path, const LMp3EncodeSettings& settings, int rate, unsigned char channels);

// The sample rate the MP3 sink takes for a requested rate.
int LMp3ChooseSampleRate(const LMp3EncodeSettings& settings, int requestedRate);
// The channel count it takes for a requested count.
unsigned char LMp3ChooseChannels(const LMp3EncodeSettings& settings, unsigned char requestedChannels);

// Completes a recording's sink: for an MP3 sink, waits for the encoder (see
// LMp3EncodeSinkPipe::Finish). False when the recording failed.
bool LMp3FinishSink(const LSoundSink& sink);

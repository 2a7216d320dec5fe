#pragma once
// The video file facade's writers: an output file (LVideoOutputFile, the
// in-house writer or FFmpeg's) seen as a video sink node and a sound sink
// node that share it. The file is finished when the last of them goes, or at
// once by Finish, which also tells whether the file is complete.

#include "LSoundSinkBase.h"
#include "LVideoFile.h"
#include "LVideoOutputFile.h"

#include <memory>
#include <string>
#include <vector>

class LVideoFileOutput {
public:
    LVideoFileOutput() = default;
    ~LVideoFileOutput() { Finish(); }
    LVideoFileOutput(const LVideoFileOutput&) = delete;
    LVideoFileOutput& operator=(const LVideoFileOutput&) = delete;

    LVideoOutputFile& File() { return m_file; }
    // Drains the encoders and completes the file once; later calls answer
    // the same. False when the file is unusable.
    bool Finish();
    bool IsFinished() const { return m_finished; }

private:
    LVideoOutputFile m_file;
    bool m_finished = false;
    bool m_result = false;
};

class LVideoFileVideoSink : public LVideoSinkBase {
public:
    explicit LVideoFileVideoSink(std::shared_ptr<LVideoFileOutput> output);
    bool WriteFrame(const LVideoFrame& frame) override;
    bool Finish() { return m_output->Finish(); }
    LVideoOutputFile::Writer GetWriter() const { return m_writer; }

private:
    void PackPlanes(LEncoderPicture& picture);

    std::shared_ptr<LVideoFileOutput> m_output;
    LVideoOutputFile::Writer m_writer;
    std::vector<unsigned char> vPacked; // reused for pictures with padded rows
};

class LVideoFileSoundSink : public LSoundSinkBase {
public:
    LVideoFileSoundSink(std::shared_ptr<LVideoFileOutput> output, int rate, unsigned char channels);
    int Write(const int* buffer, int frames) override;

private:
    std::shared_ptr<LVideoFileOutput> m_output;
};

// Finishes the output behind a sink made here (the copy loop lets go of its
// handles without asking): true when the file is complete. False for any
// other sink, and for one whose file failed.
bool LVideoFileFinishSink(const LVideoSink& sink);
// Which writer took the file, kWriterNone for a sink not made here.
LVideoOutputFile::Writer LVideoFileSinkWriter(const LVideoSink& sink);

// The facade's writers over media/output.
class LVideoFileWritersNative : public LVideoFileWriters {
public:
    // programFolder: where the encoder programs are (empty: beside this
    // program); store: the components (nullptr: the installed ones).
    explicit LVideoFileWritersNative(std::string programFolder = {}, LVideoComponentStore* store = nullptr)
        : m_programFolder(std::move(programFolder)), m_store(store)
    {
    }

    void OpenSinks(LProcessInterface& job, const char* path, const LVideoFormat& format, int sampleRate,
                   uint8_t channels, const LVideoOutputSettings& settings, LVideoSink& videoSink,
                   LSoundSink& soundSink, int pass, uint8_t** passStats, std::vector<NAVPackData>* navPacks,
                   LSubtitleContainer* subtitles) override;
    LVideoSink OpenVideoSink(LProcessInterface& job, const char* path, const LVideoFormat& format,
                             const LVideoOutputSettings& settings, int pass, uint8_t** passStats,
                             std::vector<NAVPackData>* navPacks, LSubtitleContainer* subtitles) override;

private:
    bool Open(LProcessInterface& job, const char* path, const LVideoFormat& format, int sampleRate, uint8_t channels,
              const LVideoOutputSettings& settings, uint8_t components, LVideoSink& videoSink, LSoundSink& soundSink,
              const LVideoOutputAttachments& attachments);

    std::string m_programFolder;
    LVideoComponentStore* m_store;
};

// Installs the facade's writers (at start-up of every program that writes
// video). Calling it again replaces the folder and store.
void LVideoOutputInstall(const std::string& programFolder = {}, LVideoComponentStore* store = nullptr);

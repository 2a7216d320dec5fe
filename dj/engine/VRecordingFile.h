#pragma once
// The file of one recording of the master mix: its name from the settings, its
// sink by extension, written under a temporary name in the same folder and given
// its own name only once the recording is complete.

#include "LSoundSink.h"

#include <ctime>
#include <string>

class VRecordingFile {
public:
    static constexpr int kMixRateHz = 44100;
    static constexpr const char* kDefaultExtension = ".aiff";
    static constexpr const char* kPartialSuffix = ".part";

    enum Result { kOpened, kUnsupportedExtension, kCannotOpen };

    // The path "DefaultRecordFolder"/name + "RecordingExtension" from the settings:
    // a fixed name ("AutoRecordFileName" "0") that exists gets the first free
    // "-1", "-2" ...; otherwise the name is the local date and time of now.
    static std::string BuildPath(std::time_t now);
    // folder/name + extension, or the first folder/name-N + extension that is free.
    static std::string FirstFreePath(const std::string& folder, const std::string& name, const std::string& extension);
    // The local date and time as "YYYY-MM-DD HH-MM-SS".
    static std::string DateTimeName(std::time_t now);

    // Opens the sink for path by its extension (".wav", ".mp3", ".aiff", case as
    // written) under the temporary name; kUnsupportedExtension and kCannotOpen
    // leave no file behind.
    Result Open(const std::string& path, int mixRate = kMixRateHz);
    // What the user is told when Open did not give kOpened.
    static std::string FailureMessage(Result result, const std::string& path);
    const LSoundSink& GetSink() const { return sink; }
    const std::string& GetPath() const { return finalPath; }
    const std::string& GetPartialPath() const { return partialPath; }

    // After the recorder has closed the sink: renames the finished file to its own
    // name. A recording that failed keeps its temporary name so that what was
    // written is not lost; false then (and when nothing was open).
    bool Finish(bool recorded);

private:
    LSoundSink sink{};
    std::string finalPath;
    std::string partialPath;
};

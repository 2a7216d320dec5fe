// Any bytes as a MOH file, a DCT dictation (plain, and with a key) and a DS2
// file: every reader must end cleanly, never read or write out of bounds,
// and leave nothing in the temporary folder.
#include "LDCTSoundSource.h"
#include "LDS2DataBlock.h"
#include "LMOHSource.h"
#include "LProcessDCTRead.h"
#include "LProcessInterfaceVoid.h"
#include "TempPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The inputs' private folder, removed with everything the readers left in
// it when the fuzzer ends. In memory where the system has a memory file
// system: each input is written three times and the readers make and remove
// temporaries of their own, and on a disk (whose removals also discard
// blocks) that file traffic took four fifths of the time.
class InputFolder {
public:
    InputFolder()
    {
        std::string pattern = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm/vorn-dictation-fuzz-XXXXXX"
                                                                   : testsupport::TempPattern("vorn-dictation-fuzz");
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        // Temporaries the readers make land here too.
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~InputFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& Folder()
{
    static InputFolder folder;
    return folder.path;
}

// Written with plain system calls: a stdio stream's buffer is a fresh
// allocation per file, which the sanitizer fills on every input.
std::string WriteInput(const uint8_t* data, size_t size, const char* name)
{
    const std::string path = Folder() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || (size > 0 && write(fd, data, size) != ssize_t(size)))
        std::abort();
    close(fd);
    return path;
}

void ReadAll(const LSoundSource& source)
{
    // Exactly one read's size: a write past it is caught.
    std::vector<int> buffer(size_t(1000) * source.GetChannels());
    for (int i = 0; i < 4 && source.GetPositionSample() < source.GetEndSample(); ++i)
        source.Read(buffer.data(), 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string moh = WriteInput(data, size, "in.moh");
    ReadAll(LMOHSource::OpenSource(moh.c_str()));

    const std::string dct = WriteInput(data, size, "in.dct");
    LProcessInterfaceVoid job;
    ReadAll(LDCTSoundSource::Open(job, dct.c_str()));
    LDCTMetaDataRead record;
    LList<LDCTAudioData> audio;
    LProcessDCTRead keyed(dct.c_str(), "key", &record, &audio);
    Process(job, keyed);

    const std::string ds2 = WriteInput(data, size, "in.ds2");
    const std::string raw = Folder() + "/out.raw";
    LDS2DataBlock block;
    block.Convert(job, ds2.c_str(), raw.c_str());
    unlink(raw.c_str());
    return 0;
}

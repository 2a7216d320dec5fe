#include "LMediaInputOpen.h"

#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LFile.h"
#include "LGenSourceOpeners.h"

#include <memory>

namespace {

// The first sound stream that reports a bit rate, channels and a rate.
constexpr int kFirstStream = 0;
constexpr bool kUsableOnly = true;

} // namespace

LSoundSource LMediaInputOpenSound(LProcessInterface& job, const char* path)
{
    char library[kMaxPathBytes];
    if (!LFFMPEGGetPathDownload(job, library, false))
        return LSoundSource(kSoundStatusNeedsCodec);
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    if (!manager->Open(path, &job))
        return LSoundSource(kSoundStatusUpstreamError);
    // The decoder programs come with the program: nothing to install.
    char component[kMaxPathBytes];
    manager->GetSoundStreamComponent(kFirstStream, component, kUsableOnly);
    LSoundSource source = manager->GetSoundSource(kFirstStream, kUsableOnly);
    if (source.Error())
        return source;
    manager->SetSamplesToDrop(manager->GetCodecDelay());
    if (!manager->Init())
        return LSoundSource(kSoundStatusUpstreamError);
    return source;
}

void LMediaInputInstall()
{
    LGenSourceOpeners openers = LGenSourceGetOpeners();
    openers.openMediaInputSound = LMediaInputOpenSound;
    LGenSourceSetOpeners(openers);
}

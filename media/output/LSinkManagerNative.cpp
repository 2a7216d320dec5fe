/*
 * Turns the chosen multiplexer kind into a new object that the caller owns, writing to a stream
 * that stays the caller's.
 */
#include "LSinkManagerNative.h"

#include "LMultiplexerFFMPEG.h"
#include "LMultiplexerTS.h"

std::unique_ptr<LMultiplexer> LSinkManagerNative::CreateMultiplexer(LMultiplexerKind kind,
                                                                    const LVideoOutputSettings& settings,
                                                                    LOutputStreamFileNotify& stream, const char* path)
{
    switch (kind) {
    case kMuxAVI:
        // The AVI limits given at construction are used here alone.
        return std::make_unique<LMultiplexerAVI>(stream, m_aviLimits);
    case kMuxFFmpeg:
        return std::make_unique<LMultiplexerFFMPEG>(settings, stream, path);
    case kMuxTS:
        // The clip information goes beside the stream actually written.
        return std::make_unique<LMultiplexerTS>(settings, stream, LMultiplexerTS::ClipInfoPath(path ? path : ""));
    default:
        // kMuxNone ends here too, so callers must test for null.
        return nullptr;
    }
}

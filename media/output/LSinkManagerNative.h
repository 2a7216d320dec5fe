#pragma once
// The sink manager's parts for the program: the encoder programs, the
// in-house multiplexers (native AVI, transport stream) and FFmpeg's muxers
// for the other containers of H.264 video.

#include "LMultiplexerAVI.h"
#include "LSinkManager.h"

class LSinkManagerNative : public LSinkManagerProgramEncoders {
public:
    // programFolder: where the encoder programs are; empty: beside this program.
    explicit LSinkManagerNative(std::string programFolder = {}, LMultiplexerAVI::Limits aviLimits = {})
        : LSinkManagerProgramEncoders(std::move(programFolder)), m_aviLimits(aviLimits)
    {
    }

    std::unique_ptr<LMultiplexer> CreateMultiplexer(LMultiplexerKind kind, const LVideoOutputSettings& settings,
                                                    LOutputStreamFileNotify& stream, const char* path) override;

private:
    LMultiplexerAVI::Limits m_aviLimits;
};

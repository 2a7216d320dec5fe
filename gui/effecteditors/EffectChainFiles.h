#pragma once
// The effect chain files: the deck chain (file type 12, the chain's own
// entries) and the master chain (file type 11: per effect a type chunk and
// a settings container). Both carry the extension ".ecf"; the header's file
// type alone tells them apart. Writing goes through a temporary file and a
// rename, so a failed save keeps the old file. Reading checks every chunk
// against its container and the file, and changes the chain only when the
// whole file was read. Main thread only.

#include "LList.h"
#include "LProcessInterface.h"
#include "LSoundProcess.h"
#include "VSoundProcessChain.h"

#include <cstdint>

// Chunk ids of a master chain file's root container.
constexpr std::uint16_t kMasterFxTypeChunkId = 0x3000;
constexpr std::uint16_t kMasterFxSettingsChunkId = 0x2000;
// A chain file is read whole; no chain comes near this.
constexpr std::uint64_t kEffectChainFileMaxBytes = 64ull << 20;

// The texts the chain windows show.
constexpr const char* kEffectWriteErrorCaption = "Write Error";
constexpr const char* kEffectWriteErrorText = "Can not open file to save the effects.";
constexpr const char* kEffectReadErrorCaption = "Read Error";
constexpr const char* kEffectReadErrorText = "Can not open file to load the effects.";
constexpr const char* kMasterFxInvalidCaption = "Invalid Master Effects List";
constexpr const char* kMasterFxInvalidText = "The loaded file is not a Master Effects list.";
constexpr const char* kDeckFxInvalidText = "The provided file is not a Deck Effects list.";
constexpr const char* kDeckFxUnsupportedCaption = "Unsupported Effect List";
constexpr const char* kDeckFxUnsupportedText = "This effect list file is not supported by this version of Vorn DJ.";
constexpr const char* kEffectFileCutShortText =
    "The effect list file is damaged: no effect of it was loaded.";

// The master chain file's bytes; false when a chunk cannot be written.
bool BuildMasterFxChainFile(const LList<LSoundProcess>& chain, std::string& bytes);
// Writes the master chain to path; false (old file kept) on any failure.
bool ExportMasterFxChain(const char* path, const LList<LSoundProcess>* chain);

enum class EffectFileResult {
    kLoaded,          // effects appended (perhaps none)
    kCannotOpen,      // the file cannot be opened
    kReadFailed,      // the file opened but a read failed (a failing disk): kept as it is
    kWrongKind,       // not an SDF file of the expected type
    kUnsupported,     // a deck chain of a data version this program does not read
    kDamaged,         // chunks run past their container or the file: nothing appended
    kStopped,         // the job asked to stop: nothing appended
    kEmpty,           // a deck chain file without entries
};

// Appends the effects of a master chain file; effects of unknown types and
// those that read back invalid are left out. Anything but kLoaded leaves
// the chain as it was. readError, when given, gets the errno of kReadFailed.
EffectFileResult ImportMasterFxChainBytes(const std::string& bytes, LList<LSoundProcess>& chain);
EffectFileResult ImportMasterFxChain(const char* path, LList<LSoundProcess>* chain, int* readError = nullptr);

// Appends the entries of a deck chain file (data versions 1 and 2), reporting
// progress and left-out effects to job. Anything but kLoaded leaves the chain
// as it was.
EffectFileResult LoadDeckEffectChainBytes(const std::string& bytes, VSoundProcessChain& chain, LProcessInterface& job);
EffectFileResult LoadDeckEffectChainFile(const char* path, VSoundProcessChain& chain, LProcessInterface& job,
                                         int* readError = nullptr);

// The whole file, at most kEffectChainFileMaxBytes: kLoaded, kCannotOpen, or
// kReadFailed with the read's errno in readError. A read error is never
// taken for the end of the file.
EffectFileResult ReadEffectChainFile(const char* path, std::string& bytes, int& readError);
// What the window says of a chain file that could not be read.
std::string EffectFileReadFailedText(const char* path, int readError);

#pragma once
// The deck effect chain: one list of effects per deck, run in step (entry i of
// deck A's list and of deck B's are two settings objects of the same effect),
// each entry switched on or off per deck. A deck wraps its track's source in
// its applied effects whenever it rebuilds its source chain.

#include "DJDeckPosition.h"
#include "LProcessInterface.h"
#include "LSoundProcess.h"

#include <memory>
#include <string>

class VSoundProcess {
public:
    // Takes ownership of effect.
    explicit VSoundProcess(LSoundProcess* effect, bool applied = false) : effect(effect), applied(applied) {}
    VSoundProcess(const VSoundProcess&) = delete;
    VSoundProcess& operator=(const VSoundProcess&) = delete;
    virtual ~VSoundProcess() { delete effect; }

    VSoundProcess* next = nullptr;
    LSoundProcess* effect;
    bool applied;
};

class VSoundProcessChain {
public:
    // Chunk ids of the chain file (file type kSDFFileTypeDeckEffectChain).
    static constexpr std::uint16_t kEntryFlagsChunkId = 4096;
    static constexpr std::uint16_t kDeckAAppliedChunkId = 0;
    static constexpr std::uint16_t kDeckBAppliedChunkId = 1;
    static constexpr std::uint16_t kEffectTypeChunkId = 0x3000;
    static constexpr std::uint16_t kEffectSettingsChunkId = 8192;
    // SetAppliedDeckPosition's code for both decks.
    static constexpr unsigned kBothDecks = 7;

    VSoundProcessChain() = default;
    VSoundProcessChain(const VSoundProcessChain&) = delete;
    VSoundProcessChain& operator=(const VSoundProcessChain&) = delete;
    ~VSoundProcessChain();

    // Appends the entry to the deck's list (nothing for a null entry or a
    // position past deck B); the chain owns it from then on.
    void AddProcess(DJDeckPosition position, VSoundProcess* entry);
    // The address of the deck's list head, for walking and editing; 0 or 1 only.
    VSoundProcess** GetProcessList(DJDeckPosition position) { return &heads[position]; }
    // The source wrapped in the deck's applied effects that are not bypassed,
    // in list order (the first entry next to the track).
    LSoundSource OpenSource(DJDeckPosition position, LSoundSource source) const;
    // Code 0 applies entry index on deck A only, 1 on deck B only, 7 on both;
    // any other code switches it off on both. An index past deck A's list
    // changes nothing.
    void SetAppliedDeckPosition(unsigned long index, unsigned code, bool on);
    // The bypass flag of the deck's entry index; false without such an entry.
    bool IsDeckEffectMuted(DJDeckPosition position, unsigned long index) const;
    // Writes one entry per position of deck A's list into the writer's
    // current container; a failure leaves the writer failed.
    void SaveToSDF(LSoundProcessWriter& writer) const;
    // Writes the whole chain file (file type kSDFFileTypeDeckEffectChain) to
    // path through a temporary file and a rename; false, with the old file
    // left as it was, when it cannot be written.
    bool SaveToFile(const char* path) const;
    // The bytes SaveToFile writes; false when the chain cannot be written.
    bool SaveToBytes(std::string& bytes) const;
    // Appends the entries read from the chunks of the root container to both
    // lists: 0 done, 1 stopped (at an entry's start), 2 when the file ends
    // inside an entry. An entry whose effect is not known is skipped with an
    // error report and the rest still loads. The data version is not used.
    LProcessResult LoadFromSDF(LProcessInterface& job, LSoundProcessReader& reader, LSoundProcessChunks& chunks,
                               unsigned dataVersion);

private:
    static void DeleteList(VSoundProcess*& head);

    VSoundProcess* heads[kDeckCount] = {};
};

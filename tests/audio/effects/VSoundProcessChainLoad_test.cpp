// The effect factory and the loading of a saved deck effect chain: every effect
// the editors offer comes back whole, unknown entries are left out with a
// report, and a file cut short loads only complete entries and says so.
#include "CreateSoundProcessByType.h"
#include "EffectSDF.h"
#include "LSPChorus.h"
#include "LSPDRCSimple.h"
#include "LSPDistortion.h"
#include "LSPDoppler.h"
#include "LSPEcho.h"
#include "LSPEqBand.h"
#include "LSPEqPointLine.h"
#include "LSPFlanger.h"
#include "LSPGain.h"
#include "LSPHighPass.h"
#include "LSPLowPass.h"
#include "LSPPitch.h"
#include "LSPReverb3.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSPWahwah.h"
#include "VSPEqSimple.h"
#include "VSoundProcessChain.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The job that a load reports to. Waits return at once as timed out, errors are kept in the order
// they come, and of each status line only the latest text remains.
class RecordingJob : public LProcessInterface {
public:
    bool IsToStop() override { return stop; }
    int ProcessWait(unsigned) override { return kWaitTimedOut; }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return kWaitTimedOut; }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return kWaitTimedOut; }
    void SetError(const char* text) override { errors.push_back(text); }
    void SetStatus(const char* text, int line) override { status[line == 1] = text; }

    bool stop = false;
    std::vector<std::string> errors;
    std::string status[2];
};

// Every effect the system offers, in the order the ids run.
const LSoundProcessType kOfferedTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22};

// The saved chunks serve as a fingerprint: equal bytes mean equal stored settings and an equal
// bypass flag, so no effect class needs a comparison of its own.
std::string EffectBytes(const LSoundProcess& effect)
{
    return SavedChunks(effect);
}

// Reads in binary mode, so the bytes arrive as stored. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each parameter at its highest value (levels at +12 dB or their highest, since
// stored levels end at +42 dB), the equalisers given a shape of their own, and
// every third effect bypassed: nothing is left at its new value.
std::unique_ptr<LSoundProcess> Changed(LSoundProcessType type, int place)
{
    // An unknown type gives null here. The loop condition, the dynamic casts, which turn null into
    // null, and the last check let it pass, so the caller gets null back.
    std::unique_ptr<LSoundProcess> effect(CreateSoundProcessByType(type));
    for (int i = 0; effect && i < effect->GetNumParameters(); ++i) {
        // A new record for each index, so a parameter that is not described cannot show the value
        // of the one before it.
        LSoundProcessParameter parameter;
        effect->GetParameterByIndex(i, &parameter);
        if (!parameter.HoldsValue())
            continue;
        if (parameter.type == kParamDecibels) {
            // A level whose maximum is 42 is set to 12, and one whose maximum is 6 is set to 6.
            // The template argument is needed because 12 is an int and the level a signed char.
            const signed char level = std::min<signed char>(12, *static_cast<signed char*>(parameter.max));
            effect->SetParameterByIndex(i, &level);
        } else {
            // The maximum is stored in the parameter's own type, so its pointer can be handed over
            // without a case for each type.
            effect->SetParameterByIndex(i, parameter.max);
        }
    }
    if (auto* band = dynamic_cast<LSPEqBand*>(effect.get())) {
        band->AddBand(2);
        band->GetBand(1)->gain = -9;
        band->GetBand(3)->width = 2.5f;
    }
    if (auto* line = dynamic_cast<LSPEqPointLine*>(effect.get())) {
        line->Insert({1000.0f, 6.0f});
        line->SetLogScale(true);
    }
    // Places 1, 4, 7 and so on are bypassed, so a chain of 19 entries holds both states of the
    // flag.
    if (effect)
        effect->SetBypass(place % 3 == 1);
    return effect;
}

// One entry of every offered effect, applied to A, B, both or neither in turn.
void FillWithEveryEffect(VSoundProcessChain& chain)
{
    // Counts entries separately from the types, because the ids have gaps: type 10 is at place 8.
    int place = 0;
    for (LSoundProcessType type : kOfferedTypes) {
        // Each deck gets an effect object of its own, made in the same way. release() gives up
        // ownership to the new entry, so the two lists do not share an effect.
        for (DJDeckPosition deck : {kDeckA, kDeckB})
            chain.AddProcess(deck, new VSoundProcess(Changed(type, place).release()));
        const unsigned codes[] = {0, 1, VSoundProcessChain::kBothDecks, 2};
        // Runs after both decks have their entry, because the place refers to one that already
        // exists. Place 6 gives 6 % 4 = 2 and so applies the effect to both decks.
        chain.SetAppliedDeckPosition(static_cast<unsigned long>(place), codes[place % 4], true);
        ++place;
    }
}

// The whole chain file in memory; empty when it cannot be written.
std::string ChainFileBytes(const VSoundProcessChain& chain)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    // The writer wants a list of unknown chunks to carry along; a new chain has none.
    const LList<LSDFUnknownChunk> none;
    if (!writer.Open(stream, kSDFFileTypeDeckEffectChain, kSDFDataVersionDeckEffectChain, none))
        return {};
    chain.SaveToSDF(writer);
    // Close has to come before the bytes are taken, because it completes the file and can still
    // fail.
    return writer.Close() ? stream.Bytes() : std::string();
}

int Count(VSoundProcessChain& chain, DJDeckPosition deck)
{
    // GetProcessList gives the address of the head pointer, hence the extra dereference; a null
    // head counts as 0.
    int n = 0;
    for (VSoundProcess* entry = *chain.GetProcessList(deck); entry; entry = entry->next)
        ++n;
    return n;
}

// A refused header and a damaged chain both return kProcessFailed. A caller that has to tell them
// apart passes opened, which is set before either return.
LProcessResult Load(VSoundProcessChain& chain, const std::string& bytes, RecordingJob& job, bool* opened = nullptr)
{
    // The reader works on the stream and the chunks on the reader. Declared in this order, they
    // are destroyed in reverse, so none outlives what it reads from.
    LSDFMemoryStream stream(bytes);
    LSoundProcessReader reader;
    const bool open = reader.Open(stream, kSDFFileTypeDeckEffectChain);
    if (opened)
        *opened = open;
    if (!open)
        return kProcessFailed;
    LSoundProcessChunks chunks(reader);
    return chain.LoadFromSDF(job, reader, chunks, reader.GetDataVersion());
}

// Gives a test a folder of its own. The destructor also runs when a failed ASSERT leaves the test
// early, so the folder is cleared away then too.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name into the buffer it is given, so the pattern has to be a
        // modifiable string.
        std::string name = testsupport::TempPattern("vorn-chain");
        path = mkdtemp(name.data());
    }
    ~TempFolder()
    {
        // The files go first because rmdir removes only an empty folder.
        for (const std::string& file : Files())
            std::remove((path + "/" + file).c_str());
        rmdir(path.c_str());
    }
    // Names that start with a dot are left out, which drops the entries for the folder itself and
    // its parent. readdir promises no order, so callers should not rely on one.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }
    std::string path;
};

TEST(CreateSoundProcessByType, MakesEveryOfferedEffectWithTheValuesOfANewOne)
{
    struct Case {
        LSoundProcessType type;
        const char* name;
        // Null where the test compares only type, name and bypass flag and not the settings.
        std::unique_ptr<LSoundProcess> expected;
    };
    Case cases[] = {
        {1, "Amplify", std::make_unique<LSPGain>(1 << 24)},
        {2, "Compressor", std::make_unique<LSPDRCSimple>()},
        {3, "Echo", std::make_unique<LSPEcho>(50, LSoundTime(100))},
        {4, "Chorus", std::make_unique<LSPChorus>(40, 0.5, 5, 70)},
        {5, "Distortion", std::make_unique<LSPDistortion>(0.5, 52428, 100)},
        {6, "High Pass", std::make_unique<LSPHighPass>(50, 100)},
        {7, "Flanger", std::make_unique<LSPFlanger>(5, 5.0, 70, 60)},
        {8, "Reverb", std::make_unique<LSPReverb3>(100, 20, 0, 0)},
        {14, "Pitch Shifter", std::make_unique<LSPPitch>(1.0, true)},
        {15, "Low Pass", std::make_unique<LSPLowPass>(1600)},
        {16, "7 Band Equalizer", std::make_unique<VSPEqSimple>()},
        {19, "Tremolo", std::make_unique<LSPTremolo>(1.0, 100)},
        {20, "Vibrato", std::make_unique<LSPVibrato>(1.0, 0.01)},
        {21, "Doppler", std::make_unique<LSPDoppler>(1.0 / 3.6, 0, 1, true)},
        {22, "Wah-Wah", std::make_unique<LSPWahwah>(75, 100, 500, 5.0)},
        {10, "Parametric EQ", nullptr},
        {11, "Graphic EQ", nullptr},
        {12, "Visual EQ", nullptr},
        {13, "Pitch Shifter", nullptr},
        {23, "Unnamed Effect", nullptr},  // the point-line compressor chain files may hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<LSoundProcess> made(CreateSoundProcessByType(c.type));
        ASSERT_NE(made, nullptr);
        // The name alone would not do: types 13 and 14 are both called Pitch Shifter.
        EXPECT_EQ(made->GetSoundProcessType(), c.type);
        char name[kSoundProcessTextBytes];
        made->GetName(name);
        EXPECT_STREQ(name, c.name);
        EXPECT_FALSE(made->IsBypassed());
        if (c.expected) {
            EXPECT_EQ(EffectBytes(*made), EffectBytes(*c.expected));
        }
    }
    // Covers gaps between the ids (9, 17, 18), the numbers next to both ends (0, 24) and extreme
    // values. The factory answers with null and not with a default effect, so callers have to
    // check.
    for (LSoundProcessType unknown : {0, 9, 17, 18, 24, -1, 0x7FFFFFFF})
        EXPECT_EQ(CreateSoundProcessByType(unknown), nullptr) << unknown;
}

TEST(VSoundProcessChainLoad, EveryEffectComesBackAndSavesTheSameBytes)
{
    TempFolder folder;
    const std::string first = folder.path + "/EffectChain.sdf";
    const std::string second = folder.path + "/again.ecf";
    VSoundProcessChain chain;
    FillWithEveryEffect(chain);
    ASSERT_TRUE(chain.SaveToFile(first.c_str()));

    VSoundProcessChain loaded;
    RecordingJob job;
    ASSERT_EQ(Load(loaded, ReadFile(first), job), kProcessDone);
    EXPECT_TRUE(job.errors.empty());
    EXPECT_EQ(job.status[1], "19 Effect(s) have been added.");
    ASSERT_TRUE(loaded.SaveToFile(second.c_str()));
    // Comparing the files covers what is stored for all entries at once. A value lost by the save
    // itself would be missing from both files, so the applied flags are also checked against the
    // chain in memory.
    EXPECT_EQ(ReadFile(second), ReadFile(first));

    // Both decks hold the same settings and bypass flags, and their own applied flags.
    VSoundProcess* original[2] = {*chain.GetProcessList(kDeckA), *chain.GetProcessList(kDeckB)};
    VSoundProcess* a = *loaded.GetProcessList(kDeckA);
    VSoundProcess* b = *loaded.GetProcessList(kDeckB);
    for (LSoundProcessType type : kOfferedTypes) {
        SCOPED_TRACE(type);
        // Leaves the test before a list that is too short is followed through a null pointer.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->effect->GetSoundProcessType(), type);
        EXPECT_EQ(EffectBytes(*b->effect), EffectBytes(*a->effect));
        EXPECT_EQ(a->applied, original[0]->applied);
        EXPECT_EQ(b->applied, original[1]->applied);
        a = a->next;
        b = b->next;
        original[0] = original[0]->next;
        original[1] = original[1]->next;
    }
    // After 19 steps both lists have to be used up; an entry left over would mean the load added
    // too much.
    EXPECT_FALSE(a || b);

    // Loading again appends the entries after those already there.
    EXPECT_EQ(Load(loaded, ReadFile(first), job), kProcessDone);
    // 19 entries were there and 19 were added. The status line below still says 19, because it
    // counts the entries of one load and not the length of the chain.
    EXPECT_EQ(Count(loaded, kDeckA), 38);
    EXPECT_EQ(Count(loaded, kDeckB), 38);
    EXPECT_EQ(job.status[1], "19 Effect(s) have been added.");
    // Only the two chain files are left: the temporary names were renamed.
    EXPECT_EQ(folder.Files().size(), 2u);
}

TEST(VSoundProcessChainLoad, SavingWhereNoFileCanBeWrittenFailsAndKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder.path + "/EffectChain.sdf";
    VSoundProcessChain chain;
    FillWithEveryEffect(chain);
    ASSERT_TRUE(chain.SaveToFile(path.c_str()));
    const std::string before = ReadFile(path);
    VSoundProcessChain empty;
    // The folder named missing was never created, so no file can be written there and the save has
    // to return false.
    EXPECT_FALSE(empty.SaveToFile((folder.path + "/missing/EffectChain.sdf").c_str()));
    EXPECT_EQ(ReadFile(path), before);
}

// A hand-made entry: the applied flags, the type chunk and the settings container.
std::string Entry(bool deckA, bool deckB, LSoundProcessType type, const std::string& settings)
{
    // std::string(1, deckA) makes a body of one byte, 0 or 1. Inside the first container id 0
    // stands for deck A and id 1 for deck B.
    return ChunkBytes(4096, kSDFKindContainer,
                      ChunkBytes(0, kSDFKindBool, std::string(1, deckA)) +
                          ChunkBytes(1, kSDFKindBool, std::string(1, deckB))) +
           ChunkBytes(0x3000, kSDFKindInt, IntBody(type)) + ChunkBytes(8192, kSDFKindContainer, settings);
}

TEST(VSoundProcessChainLoad, AnUnknownEffectIsLeftOutWithAReportAndTheRestLoads)
{
    // Both effects differ from what the factory makes, gain 1 << 24 and echo 50 and 100, so
    // settings that were not loaded would show in the bytes.
    const std::string gain = SavedChunks(LSPGain(3 << 24));
    const std::string echo = SavedChunks(LSPEcho(70, LSoundTime(250)));
    // The unknown entry sits between two known ones and has settings of its own, so the loader
    // must step over them to find the echo.
    const std::string file = FileWith(Entry(true, false, 1, gain) +
                                      Entry(true, true, 99, ChunkBytes(8193, kSDFKindInt, IntBody(5))) +
                                      Entry(false, true, 3, echo));
    VSoundProcessChain chain;
    RecordingJob job;
    EXPECT_EQ(Load(chain, file, job), kProcessDone);
    ASSERT_EQ(job.errors.size(), 1u);
    EXPECT_NE(job.errors[0].find("(type 99)"), std::string::npos) << job.errors[0];
    EXPECT_EQ(job.status[1], "2 Effect(s) have been added.");
    // An entry is placed on both decks even when it is applied to one of them. Two entries
    // therefore give two per deck, and the applied flags hold the difference.
    ASSERT_EQ(Count(chain, kDeckA), 2);
    ASSERT_EQ(Count(chain, kDeckB), 2);
    VSoundProcess* a = *chain.GetProcessList(kDeckA);
    VSoundProcess* b = *chain.GetProcessList(kDeckB);
    EXPECT_EQ(EffectBytes(*a->effect), gain);
    EXPECT_TRUE(a->applied);
    EXPECT_FALSE(b->applied);
    EXPECT_EQ(EffectBytes(*a->next->effect), echo);
    EXPECT_EQ(EffectBytes(*b->next->effect), echo);
    EXPECT_FALSE(a->next->applied);
    EXPECT_TRUE(b->next->applied);
}

TEST(VSoundProcessChainLoad, EntryWithoutDeckBFlagOrTypeChunk)
{
    const std::string gain = SavedChunks(LSPGain(2 << 24));
    // No deck B flag: off on deck B. No type chunk: the entry is unknown.
    const std::string file =
        FileWith(ChunkBytes(4096, kSDFKindContainer, ChunkBytes(0, kSDFKindBool, std::string(1, 1))) +
                 ChunkBytes(0x3000, kSDFKindInt, IntBody(1)) + ChunkBytes(8192, kSDFKindContainer, gain) +
                 ChunkBytes(8192, kSDFKindContainer, gain));
    VSoundProcessChain chain;
    RecordingJob job;
    // An entry without a type is reported, but the load still ends as done.
    EXPECT_EQ(Load(chain, file, job), kProcessDone);
    ASSERT_EQ(Count(chain, kDeckA), 1);
    EXPECT_TRUE((*chain.GetProcessList(kDeckA))->applied);
    EXPECT_FALSE((*chain.GetProcessList(kDeckB))->applied);
    // The second settings container has no type chunk before it. It does not inherit type 1 from
    // the entry ahead of it, which would have given two effects and no error.
    EXPECT_EQ(job.errors.size(), 1u);
}

TEST(VSoundProcessChainLoad, AStopIsHonouredWhereAnEntryStarts)
{
    VSoundProcessChain chain;
    FillWithEveryEffect(chain);
    VSoundProcessChain loaded;
    RecordingJob job;
    // Set before the load starts, so the stop takes effect at the first entry and the chain stays
    // empty.
    job.stop = true;
    EXPECT_EQ(Load(loaded, ChainFileBytes(chain), job), kProcessStopped);
    EXPECT_EQ(Count(loaded, kDeckA), 0);
}

TEST(VSoundProcessChainLoad, AFileCutShortLoadsOnlyWholeEntriesAndSaysSo)
{
    VSoundProcessChain chain;
    FillWithEveryEffect(chain);
    const std::string whole = ChainFileBytes(chain);
    ASSERT_FALSE(whole.empty());
    // Both decks were filled with equal settings, so the bytes from deck A serve as the reference
    // for what a shortened file may hold.
    std::vector<std::string> originals;
    for (VSoundProcess* entry = *chain.GetProcessList(kDeckA); entry; entry = entry->next)
        originals.push_back(EffectBytes(*entry->effect));

    int middle = 0;
    // Tries each length from empty to one byte short, so the end falls at each possible place
    // inside headers, bodies and tags.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        VSoundProcessChain loaded;
        RecordingJob job;
        bool opened = false;
        const LProcessResult result = Load(loaded, whole.substr(0, cut), job, &opened);
        // A cut within the file header is refused on opening, so there are no entries to check.
        if (!opened)
            continue;
        ++middle;
        // Only the closing tag missing: every entry is there.
        const bool tagOnly = cut >= whole.size() - 4;
        // The closing tag is the last 4 bytes. In a file of 1000 bytes, cuts 996 to 999 lose only
        // bytes of the tag and load as done, while 995 reaches into the data before it and fails
        // with an error.
        EXPECT_EQ(result, tagOnly ? kProcessDone : kProcessFailed);
        EXPECT_EQ(job.errors.empty(), tagOnly);
        const int n = Count(loaded, kDeckA);
        // An entry cut in half must not end up on one deck alone, so the two counts have to agree.
        EXPECT_EQ(Count(loaded, kDeckB), n);
        // Ends the test here if there are too many entries, because the loop below uses i as an
        // index into originals.
        ASSERT_LE(n, static_cast<int>(originals.size()));
        int i = 0;
        for (VSoundProcess* entry = *loaded.GetProcessList(kDeckA); entry; entry = entry->next, ++i)
            EXPECT_EQ(EffectBytes(*entry->effect), originals[static_cast<std::size_t>(i)]) << "entry " << i;
    }
    // Without this the test could pass by doing nothing: if each cut were refused on opening, the
    // checks above would be skipped every time.
    EXPECT_GT(middle, 1000);
}

} // namespace

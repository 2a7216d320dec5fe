// The ".ecf" chain files: the exact layout written, the two kinds refusing
// each other, data versions, appending, unknown effects, damaged files that
// change nothing, and failed saves that keep the old file.
#include "EffectChainFiles.h"
#include "EffectTestSupport.h"
#include "LProcessInterfaceVoid.h"
#include "LSPEcho.h"
#include "LSPLowPass.h"
#include "TempPath.h"
#include "VDeckEffectChainEdit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

uint64_t Get64(const std::string& b, size_t at)
{
    return LSDFGet64(reinterpret_cast<const unsigned char*>(b.data()) + at);
}

class ChainFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-ecf");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        chmod(folder.c_str(), 0700);
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string Path(const char* name) { return folder + "/" + name; }
    static int Gain(const LSoundProcess* e) { return static_cast<const LSPGain*>(e)->GetGainQ24(); }

    std::string folder;
    LProcessInterfaceVoid job;
};

TEST_F(ChainFiles, AOneEffectMasterChainIsWrittenChunkForChunk)
{
    LList<LSoundProcess> chain;
    chain.Append(new LSPGain(12345));
    std::string bytes;
    ASSERT_TRUE(BuildMasterFxChainFile(chain, bytes));
    const std::string header("lsdf\x01\x00\x0b\x00\x00\x00\x10\x00", 12);
    EXPECT_EQ(bytes.substr(0, 12), header);
    // Root container 0 holding everything up to the trailer.
    EXPECT_EQ(bytes.substr(12, 4), std::string("\0\0\0\0", 4));
    EXPECT_EQ(Get64(bytes, 16), bytes.size() - 12 - 12 - 4);
    // The type chunk: id 0x3000, kind 2, 4 bytes, type 1.
    EXPECT_EQ(bytes.substr(24, 16), std::string("\x00\x30\x02\x00\x04\0\0\0\0\0\0\0\x01\0\0\0", 16));
    // The settings container 0x2000 up to the trailer.
    EXPECT_EQ(bytes.substr(40, 4), std::string("\x00\x20\x00\x00", 4));
    EXPECT_EQ(Get64(bytes, 44), bytes.size() - 52 - 4);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "lsdf");

    LList<LSoundProcess> back;
    ASSERT_EQ(ImportMasterFxChainBytes(bytes, back), EffectFileResult::kLoaded);
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(Gain(back.GetFirst()), 12345);
}

TEST_F(ChainFiles, MasterExportAndImportKeepOrderAndBypassAndImportingTwiceDoubles)
{
    LList<LSoundProcess> chain;
    chain.Append(new LSPGain(1));
    chain.Append(new LSPEcho(30, 200));
    chain.GetLast()->SetBypass(true);
    ASSERT_TRUE(ExportMasterFxChain(Path("m.ecf").c_str(), &chain));
    LList<LSoundProcess> into;
    into.Append(new LSPGain(7));
    ASSERT_EQ(ImportMasterFxChain(Path("m.ecf").c_str(), &into), EffectFileResult::kLoaded);
    ASSERT_EQ(ImportMasterFxChain(Path("m.ecf").c_str(), &into), EffectFileResult::kLoaded);
    std::vector<int> types;
    std::vector<bool> bypassed;
    for (LSoundProcess* e = into.GetFirst(); e != nullptr; e = e->next) {
        types.push_back(e->GetSoundProcessType());
        bypassed.push_back(e->IsBypassed());
    }
    EXPECT_EQ(types, (std::vector<int> { 1, 1, 3, 1, 3 }));
    EXPECT_EQ(bypassed, (std::vector<bool> { false, false, true, false, true }));
    EXPECT_EQ(ImportMasterFxChain(Path("missing.ecf").c_str(), &into), EffectFileResult::kCannotOpen);
}

TEST_F(ChainFiles, AnUnknownEffectTypeIsLeftOutAndTheNextOneLoads)
{
    LSDFMemoryStream stream;
    LSoundProcessWriter writer;
    const LList<LSDFUnknownChunk> none;
    ASSERT_TRUE(writer.Open(stream, kSDFFileTypeMasterEffectChain, kSDFDataVersionMasterEffectChain, none));
    for (int type : { 99, 1 }) {
        writer.WriteInt(kMasterFxTypeChunkId, type, kSDFNoIndex);
        writer.StartContainer(kMasterFxSettingsChunkId, kSDFNoIndex);
        LSPGain(4242).SaveToSDF(writer);
        writer.EndContainer(kMasterFxSettingsChunkId);
    }
    ASSERT_TRUE(writer.Close());
    LList<LSoundProcess> chain;
    ASSERT_EQ(ImportMasterFxChainBytes(stream.Bytes(), chain), EffectFileResult::kLoaded);
    ASSERT_EQ(chain.GetCount(), 1u);
    EXPECT_EQ(Gain(chain.GetFirst()), 4242);
}

TEST_F(ChainFiles, EachKindOfChainFileRefusesTheOther)
{
    VSoundProcessChain deck;
    DeckChainAdd(deck, new LSPGain(1), new LSPGain(1));
    ASSERT_TRUE(deck.SaveToFile(Path("deck.ecf").c_str()));
    LList<LSoundProcess> master;
    master.Append(new LSPGain(1));
    ASSERT_TRUE(ExportMasterFxChain(Path("master.ecf").c_str(), &master));

    LList<LSoundProcess> intoMaster;
    EXPECT_EQ(ImportMasterFxChain(Path("deck.ecf").c_str(), &intoMaster), EffectFileResult::kWrongKind);
    EXPECT_TRUE(intoMaster.IsEmpty());
    VSoundProcessChain intoDeck;
    EXPECT_EQ(LoadDeckEffectChainFile(Path("master.ecf").c_str(), intoDeck, job), EffectFileResult::kWrongKind);
    EXPECT_EQ(DeckChainCount(intoDeck), 0);
    EXPECT_STREQ(kMasterFxInvalidText, "The loaded file is not a Master Effects list.");
    EXPECT_STREQ(kDeckFxInvalidText, "The provided file is not a Deck Effects list.");
}

TEST_F(ChainFiles, DeckChainRoundTripsWithFlagsAndReadsVersionTwoButNotThree)
{
    VSoundProcessChain deck;
    DeckChainAdd(deck, new LSPGain(5), new LSPGain(5));
    DeckChainAdd(deck, new LSPLowPass(300), new LSPLowPass(300));
    deck.SetAppliedDeckPosition(1, kDeckB, true);
    ASSERT_TRUE(deck.SaveToFile(Path("deck.ecf").c_str()));
    std::string bytes = ReadAll(Path("deck.ecf"));
    EXPECT_EQ(bytes.substr(0, 12), std::string("lsdf\x01\x00\x0c\x00\x00\x00\x01\x00", 12));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "lsdf");

    struct Case {
        uint16_t version;
        EffectFileResult result;
        int rows;
    };
    for (const Case& c : { Case { 1, EffectFileResult::kLoaded, 2 }, Case { 2, EffectFileResult::kLoaded, 2 },
                           Case { 3, EffectFileResult::kUnsupported, 0 } }) {
        SCOPED_TRACE(c.version);
        std::string versioned = bytes;
        versioned[10] = char(c.version);
        VSoundProcessChain back;
        EXPECT_EQ(LoadDeckEffectChainBytes(versioned, back, job), c.result);
        ASSERT_EQ(DeckChainCount(back), c.rows);
        if (c.rows == 2) {
            EXPECT_EQ(DeckChoiceOf(DeckChainEntry(back, kDeckA, 1), DeckChainEntry(back, kDeckB, 1)), kDeckChoiceB);
            EXPECT_EQ(DeckChainEntry(back, kDeckA, 1)->effect->GetSoundProcessType(), kSoundProcessTypeLowPass);
        }
    }
    // Appending twice doubles the rows.
    VSoundProcessChain twice;
    ASSERT_EQ(LoadDeckEffectChainBytes(bytes, twice, job), EffectFileResult::kLoaded);
    ASSERT_EQ(LoadDeckEffectChainBytes(bytes, twice, job), EffectFileResult::kLoaded);
    EXPECT_EQ(DeckChainCount(twice), 4);
    // An empty chain loads nothing and says nothing.
    VSoundProcessChain empty;
    ASSERT_TRUE(empty.SaveToFile(Path("empty.ecf").c_str()));
    EXPECT_EQ(LoadDeckEffectChainFile(Path("empty.ecf").c_str(), twice, job), EffectFileResult::kEmpty);
    EXPECT_EQ(DeckChainCount(twice), 4);
}

TEST_F(ChainFiles, ACutOrCorruptedFileChangesNothing)
{
    VSoundProcessChain deck;
    LList<LSoundProcess> master;
    for (int i = 0; i < 3; ++i) {
        DeckChainAdd(deck, new LSPEcho, new LSPEcho);
        master.Append(new LSPEcho);
    }
    std::string masterBytes;
    ASSERT_TRUE(BuildMasterFxChainFile(master, masterBytes));
    ASSERT_TRUE(deck.SaveToFile(Path("deck.ecf").c_str()));
    const std::string deckBytes = ReadAll(Path("deck.ecf"));
    for (size_t cut : { size_t(30), masterBytes.size() / 2, masterBytes.size() - 10 }) {
        SCOPED_TRACE(cut);
        LList<LSoundProcess> into;
        into.Append(new LSPGain(1));
        EXPECT_NE(ImportMasterFxChainBytes(masterBytes.substr(0, cut), into), EffectFileResult::kLoaded);
        EXPECT_EQ(into.GetCount(), 1u);
        VSoundProcessChain intoDeck;
        EXPECT_NE(LoadDeckEffectChainBytes(deckBytes.substr(0, std::min(cut, deckBytes.size() - 10)), intoDeck, job),
                  EffectFileResult::kLoaded);
        EXPECT_EQ(DeckChainCount(intoDeck), 0);
    }
    // A chunk claiming more than its container holds.
    std::string grown = masterBytes;
    LSDFPut64(reinterpret_cast<unsigned char*>(grown.data()) + 44, 1ull << 40);
    LList<LSoundProcess> into;
    EXPECT_EQ(ImportMasterFxChainBytes(grown, into), EffectFileResult::kDamaged);
    EXPECT_TRUE(into.IsEmpty());
}

TEST_F(ChainFiles, AFailedSaveKeepsTheOldFile)
{
    LList<LSoundProcess> master;
    for (int i = 0; i < 8; ++i)
        master.Append(new LSPEcho);
    VSoundProcessChain deck;
    DeckChainAdd(deck, new LSPEcho, new LSPEcho);
    const std::string old = "the old chain";
    WriteAll(Path("m.ecf"), old);
    WriteAll(Path("d.ecf"), old);

    // Writes are refused past a few bytes (works for root too).
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool masterSaved = ExportMasterFxChain(Path("m.ecf").c_str(), &master);
    const bool deckSaved = deck.SaveToFile(Path("d.ecf").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(masterSaved);
    EXPECT_FALSE(deckSaved);
    EXPECT_EQ(ReadAll(Path("m.ecf")), old);
    EXPECT_EQ(ReadAll(Path("d.ecf")), old);

    if (geteuid() != 0) {
        ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
        EXPECT_FALSE(ExportMasterFxChain(Path("m.ecf").c_str(), &master));
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(ReadAll(Path("m.ecf")), old);
    }
}

} // namespace

// A writer keeps its lock on a chain file for the moment it replaces it: a
// read meeting that lock waits for it instead of calling the file unreadable.
TEST_F(ChainFiles, AReadWaitsOutAWritersMomentaryLock)
{
    LList<LSoundProcess> chain;
    chain.Append(new LSPGain(99));
    ASSERT_TRUE(ExportMasterFxChain(Path("m.ecf").c_str(), &chain));
    const int held = open(Path("m.ecf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::atomic<bool> reading { false };
    std::thread writer([&] {
        while (!reading.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(held);
    });
    LList<LSoundProcess> back;
    reading.store(true);
    EXPECT_EQ(ImportMasterFxChain(Path("m.ecf").c_str(), &back), EffectFileResult::kLoaded);
    writer.join();
    ASSERT_EQ(back.GetCount(), 1u);
    EXPECT_EQ(Gain(back.GetFirst()), 99);
}

// A read that fails (a failing disk, a folder or a pipe in the file's place)
// is told as such and never taken for the end of the file; a file that ends
// inside the header was cut short; only whole other bytes are "not a list".
TEST_F(ChainFiles, AReadErrorAndAFileCutInsideItsHeaderAreNotTakenForAnotherKindOfFile)
{
    VSoundProcessChain good;
    DeckChainAdd(good, new LSPLowPass(300), new LSPLowPass(300));
    std::string deck;
    ASSERT_TRUE(good.SaveToBytes(deck));
    LList<LSoundProcess> masterChain;
    masterChain.Append(new LSPGain(7));
    std::string master;
    ASSERT_TRUE(BuildMasterFxChainFile(masterChain, master));
    ASSERT_EQ(mkdir(Path("folder.ecf").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(Path("pipe.ecf").c_str(), 0600), 0);
    // Reading this file at its start fails in the kernel with EIO.
    ASSERT_EQ(symlink("/proc/self/mem", Path("eio.ecf").c_str()), 0);
    struct Case {
        const char* name;
        std::string deckBytes, masterBytes; // written unless a fixture is there
        EffectFileResult result;
        int error;
    };
    const Case cases[] = {
        { "folder.ecf", {}, {}, EffectFileResult::kReadFailed, EISDIR },
        { "pipe.ecf", {}, {}, EffectFileResult::kReadFailed, EINVAL },
        { "eio.ecf", {}, {}, EffectFileResult::kReadFailed, EIO },
        { "empty.ecf", "", "", EffectFileResult::kDamaged, 0 },
        { "tag.ecf", deck.substr(0, 3), master.substr(0, 3), EffectFileResult::kDamaged, 0 },
        { "header.ecf", deck.substr(0, 20), master.substr(0, 20), EffectFileResult::kDamaged, 0 },
        { "text.ecf", "a shopping list, not an effect list", "a shopping list, not an effect list",
          EffectFileResult::kWrongKind, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        const bool fixture = c.result == EffectFileResult::kReadFailed;
        if (!fixture)
            WriteAll(path, c.deckBytes);
        VSoundProcessChain intoDeck;
        int error = -1;
        EXPECT_EQ(LoadDeckEffectChainFile(path.c_str(), intoDeck, job, &error), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(DeckChainCount(intoDeck), 0);
        if (!fixture)
            WriteAll(path, c.masterBytes);
        LList<LSoundProcess> intoMaster;
        error = -1;
        EXPECT_EQ(ImportMasterFxChain(path.c_str(), &intoMaster, &error), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(intoMaster.GetCount(), 0u);
    }
    const std::string told = EffectFileReadFailedText(Path("eio.ecf").c_str(), EIO);
    EXPECT_NE(told.find("\"" + Path("eio.ecf") + "\""), std::string::npos) << told;
    EXPECT_NE(told.find(std::strerror(EIO)), std::string::npos) << told;
    EXPECT_NE(told.find("kept as it is"), std::string::npos) << told;
    EXPECT_EQ(std::filesystem::read_symlink(Path("eio.ecf")), "/proc/self/mem") << "the file kept";
}

// Every delay and modulation effect with settings away from its defaults: saved,
// loaded into a fresh object and saved again gives the same bytes and the same
// parameters; a file cut short anywhere is reported and leaves a playable effect.
#include "EffectRun.h"
#include "LSPChorus.h"
#include "LSPDoppler.h"
#include "LSPEcho.h"
#include "LSPFlanger.h"
#include "LSPReverb3.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSPWahwah.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// One row is one effect. Both factories return a new object that the caller owns, which the tests
// wrap in a unique_ptr. The arguments given to the edited one must differ from the defaults, or a
// loader that ignored its input would still pass.
struct Row {
    const char* name;
    std::function<LSoundProcess*()> edited;
    std::function<LSoundProcess*()> fresh;
};

class SettingsRoundTrip : public testing::TestWithParam<Row> {};

// Compares type, name and raw value bytes in order, so floating-point values must agree in every
// bit. A failed ASSERT leaves only this helper, and the calling test carries on.
void ExpectSameParameters(const LSoundProcess& a, const LSoundProcess& b)
{
    const LSoundProcessState first = a.GetCurrentState();
    const LSoundProcessState second = b.GetCurrentState();
    ASSERT_EQ(first.count, second.count);
    for (int i = 0; i < first.count; ++i) {
        const LSoundProcessParameter& p = first.parameters[i];
        const LSoundProcessParameter& q = second.parameters[i];
        ASSERT_EQ(p.type, q.type) << i;
        ASSERT_STREQ(p.name, q.name);
        ASSERT_EQ(std::memcmp(p.value, q.value, static_cast<std::size_t>(p.size)), 0) << p.name;
    }
}

TEST_P(SettingsRoundTrip, SavedSettingsLoadBackWhole)
{
    std::unique_ptr<LSoundProcess> edited(GetParam().edited());
    edited->SetBypass(true);
    const std::string saved = SavedChunks(*edited);
    std::unique_ptr<LSoundProcess> loaded(GetParam().fresh());
    ASSERT_TRUE(LoadChunks(*loaded, saved));
    EXPECT_TRUE(loaded->IsBypassed());
    // Comparing whole byte strings also catches a chunk that is lost or reordered, which equal
    // parameters alone could hide.
    EXPECT_EQ(SavedChunks(*loaded), saved);
    ExpectSameParameters(*edited, *loaded);
    EXPECT_EQ(loaded->GetIndexInPreset(), edited->GetIndexInPreset());
}

TEST_P(SettingsRoundTrip, FileCutShortAnywhereIsReportedAndStillPlays)
{
    std::unique_ptr<LSoundProcess> edited(GetParam().edited());
    const std::string saved = SavedChunks(*edited);
    // LoadCutShort already drops the four-byte closing tag, so a cut of 1 takes the last byte of
    // the chunks and the largest cut leaves just the file header and the root's header. The root's
    // length field still states the full size each time.
    for (std::size_t cut = 1; cut <= saved.size(); ++cut) {
        std::unique_ptr<LSoundProcess> loaded(GetParam().fresh());
        EXPECT_FALSE(LoadCutShort(*loaded, saved, cut)) << cut;
        // The output is not compared. The blocks are 512, 512, 512 and 464 frames, and the point
        // is that a half-loaded effect can be opened and read through.
        LSoundSource stage = OpenOver(*loaded, Impulse(2000, 2), 2);
        ReadAll(stage, 2000, 512);
    }
}

TEST_P(SettingsRoundTrip, HostileLengthsAndKindsAreSkippedWithoutHarm)
{
    // A container claiming more than the file, a value chunk of container kind, a
    // body far longer than its value: the loader must stop cleanly.
    std::unique_ptr<LSoundProcess> loaded(GetParam().fresh());
    // The four-byte body of the container is too short for a chunk header, which takes two bytes
    // of id, two of kind and eight of length. The last chunk carries a NaN as its value.
    const std::string hostile = ChunkBytes(8193, kSDFKindContainer, IntBody(5)) +
                                ChunkBytes(8194, kSDFKindInt, std::string(4000, '\x7F')) +
                                ChunkBytes(4096, kSDFKindInt, IntBody(1)) + ChunkBytes(8195, kSDFKindReal, FloatBody(NAN));
    LoadChunks(*loaded, hostile);
    std::string lying = FileWith(ChunkBytes(8196, kSDFKindInt, IntBody(1)));
    // Offset 4 in the root's header is the first byte of its length, after the id and the kind.
    lying[kSDFFileHeaderBytes + 4] = '\x70';  // the root claims far more than there is
    LSDFMemoryStream stream(lying);
    LSoundProcessReader reader;
    // Either outcome of Open is accepted. If it succeeds, the second load runs on the object the
    // first hostile load has already touched.
    if (reader.Open(stream, kSDFFileTypeDeckEffectChain)) {
        LSoundProcessChunks it(reader);
        loaded->LoadFromSDF(reader, it);
    }
    LSoundSource stage = OpenOver(*loaded, Impulse(3000, 2), 2);
    ReadAll(stage, 3000, 1000);
}

// Eight rows and three test bodies make 24 tests. The last argument turns the row's name into the
// test's suffix, so a name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Effects, SettingsRoundTrip,
    testing::Values(Row{"Echo", [] { return new LSPEcho(75, 750); }, [] { return new LSPEcho; }},
                    Row{"Reverb", [] { return new LSPReverb3(1000, 50, -12, 3); }, [] { return new LSPReverb3; }},
                    Row{"Flanger", [] { return new LSPFlanger(7, 2.5, 40, 90); }, [] { return new LSPFlanger; }},
                    Row{"Chorus", [] { return new LSPChorus(65, 0.75, 12, 80); }, [] { return new LSPChorus; }},
                    Row{"Tremolo", [] { return new LSPTremolo(8.0, 75); }, [] { return new LSPTremolo; }},
                    Row{"Vibrato", [] { return new LSPVibrato(6.0, 0.5); }, [] { return new LSPVibrato; }},
                    Row{"Wahwah", [] { return new LSPWahwah(60, 80, 450, 5.0); }, [] { return new LSPWahwah; }},
                    Row{"Doppler", [] { return new LSPDoppler(27.5, 40, 75, false); },
                        [] { return new LSPDoppler; }}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace

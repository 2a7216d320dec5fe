#include "MidiFileSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

// Debian's General MIDI sets, the fuller one first.
constexpr const char* kSoundFontPaths[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

// The synthesiser renders in blocks of this many frames; rendering whole
// blocks only keeps a rewind on a block boundary, where nothing of the old
// sequence is left in its buffers.
constexpr int kBlockFrames = 64;

bool Readable(const char* path)
{
    return path != nullptr && path[0] != '\0' && access(path, R_OK) == 0;
}

void IgnoreLog(int, const char*, void*) {}

// FluidSynth reports on stderr by default; a player keeps the terminal quiet
// and reports failures through its own results instead.
void QuietLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, IgnoreLog, nullptr);
    });
}

} // namespace

struct MidiFileSynth::State {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<uint8_t> file;
    float left[kBlockFrames] {};
    float right[kBlockFrames] {};
    int blockUsed = kBlockFrames; // frames of the current block already handed out

    ~State()
    {
        if (player != nullptr) {
            fluid_player_stop(player);
            delete_fluid_player(player);
        }
        if (synth != nullptr)
            delete_fluid_synth(synth);
        if (settings != nullptr)
            delete_fluid_settings(settings);
    }
};

std::string MidiFileSynth::FindSoundFont()
{
    const char* chosen = std::getenv(kSoundFontVariable);
    if (Readable(chosen))
        return chosen;
    for (const char* path : kSoundFontPaths)
        if (Readable(path))
            return path;
    return {};
}

std::unique_ptr<MidiFileSynth> MidiFileSynth::Open(std::vector<uint8_t> file, int rate, std::string& error)
{
    QuietLibraryLog();
    const std::string soundFont = FindSoundFont();
    if (soundFont.empty()) {
        error = "No General MIDI SoundFont is installed.";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->file = std::move(file);
    state->settings = new_fluid_settings();
    if (state->settings == nullptr) {
        error = "The MIDI synthesiser could not be set up.";
        return nullptr;
    }
    fluid_settings_setnum(state->settings, "synth.sample-rate", rate);
    fluid_settings_setint(state->settings, "synth.reverb.active", 0);
    fluid_settings_setint(state->settings, "synth.chorus.active", 0);
    fluid_settings_setint(state->settings, "synth.cpu-cores", 1);
    // The sequence is timed by the samples rendered, not by the clock.
    fluid_settings_setstr(state->settings, "player.timing-source", "sample");
    state->synth = new_fluid_synth(state->settings);
    if (state->synth == nullptr) {
        error = "The MIDI synthesiser could not be set up.";
        return nullptr;
    }
    if (fluid_synth_sfload(state->synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        error = "The SoundFont " + soundFont + " could not be loaded.";
        return nullptr;
    }
    std::unique_ptr<MidiFileSynth> synth(new MidiFileSynth(std::move(state)));
    if (!synth->StartPlayer()) {
        error = "The MIDI synthesiser refused the file.";
        return nullptr;
    }
    return synth;
}

MidiFileSynth::MidiFileSynth(std::unique_ptr<State> state) : mState(std::move(state)) {}

MidiFileSynth::~MidiFileSynth() = default;

bool MidiFileSynth::StartPlayer()
{
    State& s = *mState;
    s.player = new_fluid_player(s.synth);
    if (s.player == nullptr)
        return false;
    if (fluid_player_add_mem(s.player, s.file.data(), s.file.size()) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK)
        return false;
    s.blockUsed = kBlockFrames;
    return true;
}

bool MidiFileSynth::Rewind()
{
    State& s = *mState;
    if (s.player != nullptr) {
        fluid_player_stop(s.player);
        delete_fluid_player(s.player);
        s.player = nullptr;
    }
    fluid_synth_system_reset(s.synth);
    return StartPlayer();
}

void MidiFileSynth::RenderBlock()
{
    State& s = *mState;
    fluid_synth_write_float(s.synth, kBlockFrames, s.left, 0, 1, s.right, 0, 1);
    s.blockUsed = 0;
}

void MidiFileSynth::Render(float* interleaved, int frames)
{
    State& s = *mState;
    for (int f = 0; f < frames; ++f) {
        if (s.blockUsed == kBlockFrames)
            RenderBlock();
        interleaved[2 * f] = s.left[s.blockUsed];
        interleaved[2 * f + 1] = s.right[s.blockUsed];
        ++s.blockUsed;
    }
}

} // namespace platform

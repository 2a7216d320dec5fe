#include "MidiFileSynth.h"

#include <fluidsynth.h>

#include <dlfcn.h>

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

// The synthesiser renders in blocks of this many frames; handing them out
// from our own buffer keeps its timing the same whatever the read sizes.
constexpr int kBlockFrames = 64;

bool Readable(const char* path)
{
    return path != nullptr && path[0] != '\0' && access(path, R_OK) == 0;
}

// FluidSynth is opened at run time, on the first MIDI file: the programs that
// can open one (every tool that opens sound files) do not load it and the
// sound servers and toolkits it links unless they do.
#define VORN_FLUID_FUNCTIONS(X)                                                                                 \
    X(fluid_set_log_function) X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum)          \
    X(fluid_settings_setint) X(fluid_settings_setstr) X(new_fluid_synth) X(delete_fluid_synth)                 \
    X(fluid_synth_sfload) X(fluid_synth_write_float) X(new_fluid_player) X(delete_fluid_player)                \
    X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_stop) X(fluid_player_get_status)              \
    X(fluid_player_get_total_ticks) X(fluid_player_seek) X(fluid_synth_all_sounds_off)

constexpr const char* kFluidSynthSoname = "libfluidsynth.so.3";

struct FluidFunctions {
#define VORN_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    VORN_FLUID_FUNCTIONS(VORN_FLUID_MEMBER)
#undef VORN_FLUID_MEMBER
};

// The process's table (never unloaded); null when the library or one of its
// functions is missing.
const FluidFunctions* LoadedFluid()
{
    static FluidFunctions table;
    static const bool loaded = [] {
        void* library = dlopen(kFluidSynthSoname, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        bool complete = true;
#define VORN_FLUID_LOAD(name)                                                                                   \
    table.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                   \
    complete = complete && table.name != nullptr;
        VORN_FLUID_FUNCTIONS(VORN_FLUID_LOAD)
#undef VORN_FLUID_LOAD
        return complete;
    }();
    return loaded ? &table : nullptr;
}

// Used only once Open found the library.
const FluidFunctions& Fluid() { return *LoadedFluid(); }

void IgnoreLog(int, const char*, void*) {}

// FluidSynth reports on stderr by default; a player keeps the terminal quiet
// and reports failures through its own results instead.
void QuietLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            Fluid().fluid_set_log_function(level, IgnoreLog, nullptr);
    });
}

} // namespace

struct MidiFileSynth::State {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    float left[kBlockFrames] {};
    float right[kBlockFrames] {};
    int blockUsed = kBlockFrames; // frames of the current block already handed out

    ~State()
    {
        if (player != nullptr) {
            Fluid().fluid_player_stop(player);
            Fluid().delete_fluid_player(player);
        }
        if (synth != nullptr)
            Fluid().delete_fluid_synth(synth);
        if (settings != nullptr)
            Fluid().delete_fluid_settings(settings);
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
    if (LoadedFluid() == nullptr) {
        error = "The MIDI synthesiser (FluidSynth) is not installed.";
        return nullptr;
    }
    QuietLibraryLog();
    const std::string soundFont = FindSoundFont();
    if (soundFont.empty()) {
        error = "No General MIDI SoundFont is installed.";
        return nullptr;
    }
    std::unique_ptr<MidiFileSynth> synth(new MidiFileSynth(std::move(file), soundFont, rate));
    synth->mState = synth->NewState(error);
    if (!synth->mState)
        return nullptr;
    return synth;
}

MidiFileSynth::MidiFileSynth(std::vector<uint8_t> file, std::string soundFont, int rate)
    : mFile(std::move(file)), mSoundFont(std::move(soundFont)), mRate(rate)
{
}

MidiFileSynth::~MidiFileSynth() = default;

std::unique_ptr<MidiFileSynth::State> MidiFileSynth::NewState(std::string& error) const
{
    auto state = std::make_unique<State>();
    state->settings = Fluid().new_fluid_settings();
    if (state->settings == nullptr) {
        error = "The MIDI synthesiser could not be set up.";
        return nullptr;
    }
    Fluid().fluid_settings_setnum(state->settings, "synth.sample-rate", mRate);
    Fluid().fluid_settings_setint(state->settings, "synth.reverb.active", 0);
    Fluid().fluid_settings_setint(state->settings, "synth.chorus.active", 0);
    Fluid().fluid_settings_setint(state->settings, "synth.cpu-cores", 1);
    // The sequence is timed by the samples rendered, not by the clock.
    Fluid().fluid_settings_setstr(state->settings, "player.timing-source", "sample");
    state->synth = Fluid().new_fluid_synth(state->settings);
    if (state->synth == nullptr) {
        error = "The MIDI synthesiser could not be set up.";
        return nullptr;
    }
    if (Fluid().fluid_synth_sfload(state->synth, mSoundFont.c_str(), 1) == FLUID_FAILED) {
        error = "The SoundFont " + mSoundFont + " could not be loaded.";
        return nullptr;
    }
    state->player = Fluid().new_fluid_player(state->synth);
    if (state->player == nullptr || Fluid().fluid_player_add_mem(state->player, mFile.data(), mFile.size()) != FLUID_OK ||
        Fluid().fluid_player_play(state->player) != FLUID_OK) {
        error = "The MIDI synthesiser refused the file.";
        return nullptr;
    }
    // The first block is rendered now (it is the first one handed out): the
    // player reads the file at its first tick, and only then can it seek.
    Fluid().fluid_synth_write_float(state->synth, kBlockFrames, state->left, 0, 1, state->right, 0, 1);
    state->blockUsed = 0;
    return state;
}

bool MidiFileSynth::Rewind()
{
    // A new synthesiser: nothing of the old one's voices, queues or timing
    // can reach the new start. Made while the old one still holds the
    // SoundFont, so the library shares its samples instead of loading them.
    std::string error;
    std::unique_ptr<State> fresh = NewState(error);
    if (!fresh)
        return false;
    mState = std::move(fresh);
    return true;
}

bool MidiFileSynth::SeekToTick(int tick)
{
    // A player that reached the end no longer follows the rendering: start a
    // new one, which plays from the seek as a fresh one would.
    if (Fluid().fluid_player_get_status(mState->player) != FLUID_PLAYER_PLAYING && !Rewind())
        return false;
    State& s = *mState;
    // Past the last event only releases sound: the end stands for all of it.
    tick = std::clamp(tick, 0, std::max(Fluid().fluid_player_get_total_ticks(s.player), 0));
    if (Fluid().fluid_player_seek(s.player, tick) != FLUID_OK)
        return false;
    Fluid().fluid_synth_all_sounds_off(s.synth, -1);
    s.blockUsed = kBlockFrames; // what was rendered for the old place is dropped
    return true;
}

void MidiFileSynth::RenderBlock()
{
    State& s = *mState;
    Fluid().fluid_synth_write_float(s.synth, kBlockFrames, s.left, 0, 1, s.right, 0, 1);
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

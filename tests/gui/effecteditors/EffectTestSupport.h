#pragma once
// Effects with chosen parameters, a console stand-in that remembers which
// effects its last rebuild uses, and effects that report being deleted while
// that console still uses them.

#include "LSPGain.h"
#include "LSoundProcess.h"
#include "VEffectChainNotify.h"
#include "VSoundProcessChain.h"

#include <cstring>
#include <set>
#include <vector>

struct FakeParameter {
    int type;
    const char* name;
    const char* unit;
    double minimum;
    double maximum;
    double value;
};

// An effect whose parameters are a table; values are kept as doubles and
// written and read at each type's width.
class TableEffect : public LSoundProcess {
public:
    explicit TableEffect(std::vector<FakeParameter> parameters) : table(std::move(parameters)) { }
    LSoundSource OpenSource(LSoundSource& upstream) override { return upstream; }
    void GetName(char* text) const override { std::strcpy(text, "Table"); }
    int GetNumParameters() const override { return int(table.size()); }
    void GetParameterByIndex(int index, LSoundProcessParameter* p) const override
    {
        const FakeParameter& f = table[size_t(index)];
        switch (f.type) {
        case kParamInt32:
        case kParamTime:
        case kParamValue32:
            p->Set<int32_t>(f.type, f.name, f.unit, int32_t(f.minimum), int32_t(f.maximum), int32_t(f.value));
            break;
        case kParamInt16:
            p->Set<int16_t>(f.type, f.name, f.unit, int16_t(f.minimum), int16_t(f.maximum), int16_t(f.value));
            break;
        case kParamUInt8:
        case kParamBool:
            p->Set<uint8_t>(f.type, f.name, f.unit, uint8_t(f.minimum), uint8_t(f.maximum), uint8_t(f.value));
            break;
        case kParamUInt16:
            p->Set<uint16_t>(f.type, f.name, f.unit, uint16_t(f.minimum), uint16_t(f.maximum), uint16_t(f.value));
            break;
        case kParamDouble:
            p->Set<double>(f.type, f.name, f.unit, f.minimum, f.maximum, f.value);
            break;
        case kParamFloat:
            p->Set<float>(f.type, f.name, f.unit, float(f.minimum), float(f.maximum), float(f.value));
            break;
        case kParamDecibels:
            p->Set<int8_t>(f.type, f.name, f.unit, int8_t(f.minimum), int8_t(f.maximum), int8_t(f.value));
            break;
        default:
            p->Set<int32_t>(kParamValue32, f.name, f.unit, 0, 0, 0);
            p->type = f.type;
            break;
        }
    }
    void SetParameterByIndex(int index, const void* value) override
    {
        ++writes;
        FakeParameter& f = table[size_t(index)];
        switch (f.type) {
        case kParamInt16: { int16_t v; std::memcpy(&v, value, 2); f.value = v; break; }
        case kParamUInt8:
        case kParamBool: { uint8_t v; std::memcpy(&v, value, 1); f.value = v; break; }
        case kParamUInt16: { uint16_t v; std::memcpy(&v, value, 2); f.value = v; break; }
        case kParamDouble: { double v; std::memcpy(&v, value, 8); f.value = v; break; }
        case kParamFloat: { float v; std::memcpy(&v, value, 4); f.value = v; break; }
        case kParamDecibels: { int8_t v; std::memcpy(&v, value, 1); f.value = v; break; }
        default: { int32_t v; std::memcpy(&v, value, 4); f.value = v; break; }
        }
    }
    int GetNumPresets() const override { return int(presets.size()); }
    void GetPresetsName(int index, char* text) const override { std::strcpy(text, presets[size_t(index)].first); }
    void SetPreset(int index) override
    {
        if (index < 0 || index >= int(presets.size()))
            return;
        for (size_t i = 0; i < table.size() && i < presets[size_t(index)].second.size(); ++i)
            table[i].value = presets[size_t(index)].second[i];
    }
    int GetIndexInPreset() const override
    {
        for (size_t p = 0; p < presets.size(); ++p) {
            bool all = true;
            for (size_t i = 0; i < table.size() && i < presets[p].second.size(); ++i)
                all = all && table[i].value == presets[p].second[i];
            if (all)
                return int(p);
        }
        return -1;
    }

    std::vector<FakeParameter> table;
    std::vector<std::pair<const char*, std::vector<double>>> presets;
    int writes = 0;
};

// Stands for the console: an immediate rebuild takes the applied effects
// that are on (deck chain) or all that are on (master list) as the ones it
// plays from then on.
class FakeConsole : public VSoundProcessChainNotify, public VMasterFxChainNotify {
public:
    VSoundProcessChain* deckChain = nullptr;
    LList<LSoundProcess>* masterChain = nullptr;
    std::set<const LSoundProcess*> held;
    int deferred = 0;
    int now = 0;
    int deletedWhileHeld = 0;

    void djntfProcessChainUpdate() override { ++deferred; }
    void djntfProcessChainUpdateNow() override
    {
        ++now;
        Take();
    }
    void djntfProcessMasterFxChainUpdate() override { ++deferred; }
    void djntfProcessMasterFxChainUpdateNow() override
    {
        ++now;
        Take();
    }
    void Take()
    {
        held.clear();
        if (deckChain != nullptr)
            for (DJDeckPosition deck : { kDeckA, kDeckB })
                for (VSoundProcess* e = *deckChain->GetProcessList(deck); e != nullptr; e = e->next)
                    if (e->applied && !e->effect->IsBypassed())
                        held.insert(e->effect);
        if (masterChain != nullptr)
            for (LSoundProcess* e = masterChain->GetFirst(); e != nullptr; e = e->next)
                if (!e->IsBypassed())
                    held.insert(e);
    }
};

// A gain that tells the console when it is deleted while still played.
class TrackedGain : public LSPGain {
public:
    explicit TrackedGain(FakeConsole& console) : console(&console) { }
    ~TrackedGain() override
    {
        if (console->held.count(this) != 0)
            ++console->deletedWhileHeld;
    }
    FakeConsole* console;
};

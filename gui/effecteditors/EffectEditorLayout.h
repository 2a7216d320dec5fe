#pragma once
// The arithmetic of the effect editors, apart from any window: which control
// each parameter gets, its ids, range and steps, the order the slider rows
// show in, and where the editor host puts its bars and editor.

#include "LSoundProcess.h"

#include <string>
#include <vector>

// ---- slider editor

enum class SliderControlKind { kNone, kIntegerSlider, kDecimalSlider, kDecibelField, kCheckBox };

struct SliderControlSpec {
    SliderControlKind kind = SliderControlKind::kNone;
    int parameter = 0;   // index among all parameters
    int labelId = 0;     // 5000 + 2i
    int controlId = 0;   // 5001 + 2i, the command a change sends
    int valueType = 0;   // LSoundProcessValueType
    double minimum = 0;
    double maximum = 0;
    double value = 0;
    int integerStep = 0;     // the arrows' step of an integer slider
    double decimalStep = 0;  // of a decimal slider
    int decimals = 0;
    std::string label;
};

constexpr int kSliderLabelIdBase = 5000;
constexpr int kSliderControlIdBase = 5001;
constexpr int kSliderDecimals = 2;
constexpr int kSliderStepsPerRange = 32;

SliderControlKind SliderControlKindOf(int valueType);
// "%s (%s):" with a unit, "%s:" without.
std::string SliderLabelText(const char* name, const char* unit);
// The value of a parameter record of any width, as a double.
double SliderParameterValue(int valueType, const void* value);
SliderControlSpec SliderControlFor(const LSoundProcessParameter& parameter, int index);
// One spec per parameter of the effect, in parameter order.
std::vector<SliderControlSpec> SliderControlsOf(const LSoundProcess& effect);
// The controls shown, top first: integer sliders, decimal sliders, decibel
// fields, check boxes, each group in parameter order (kind 6 and unknown
// kinds show nothing).
std::vector<SliderControlSpec> SliderDisplayOrder(const std::vector<SliderControlSpec>& specs);

constexpr int kSliderRowPixels = 48;
constexpr int kCheckRowPixels = 40;
// The slider editor's content height for n parameters.
constexpr int SliderContentHeight(int n) { return kSliderRowPixels * n - 10; }

// ---- editor host

enum class EffectEditorKind { kNone, kSliders, kBandEq, kVisualEq, kCompressorCurve };
EffectEditorKind EffectEditorKindOf(int editorType);
// Types 9, 10, 11, 12 and 23 have no presets bar; their editor starts at 60.
bool EffectShowsPresets(LSoundProcessType type);
int EffectEditorTop(LSoundProcessType type);

// The slider editor's content size in a host of client width W whose editor
// area is editorHeight high.
void SliderEditorContentSize(int clientWidth, int editorHeight, int parameters, int& width, int& height);
// An own-size editor's content size from the size it asks for (ew, eh).
void CustomEditorContentSize(int clientWidth, int editorHeight, int& ew, int& eh);

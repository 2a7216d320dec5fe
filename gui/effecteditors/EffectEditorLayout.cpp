#include "EffectEditorLayout.h"

#include "LSPDRCPointLine.h"

#include "LdB.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kEditorTopWithPresets = 100;
constexpr int kEditorTopWithoutPresets = 60;
constexpr int kCustomEditorWidth = 720;
constexpr int kCustomEditorWidest = 734;
constexpr int kScrollBarRoom = 15;
constexpr int kCustomEditorMargin = 36;
constexpr int kSliderMargin = 20;
constexpr int kSliderMarginScrolling = 35;
constexpr int kHorizontalScrollBar = 16;
constexpr LSoundProcessType kCompressorCurveType = 23;
constexpr LSoundProcessType kTypesWithoutPresets[] = { 9, kSoundProcessTypeParametricEq, kSoundProcessTypeGraphicEq,
                                                       kSoundProcessTypeVisualEq, kCompressorCurveType };

template <class T>
double Read(const void* value)
{
    T v;
    std::memcpy(&v, value, sizeof v);
    return double(v);
}

int Group(SliderControlKind kind)
{
    switch (kind) {
    case SliderControlKind::kIntegerSlider:
        return 0;
    case SliderControlKind::kDecimalSlider:
        return 1;
    case SliderControlKind::kDecibelField:
        return 2;
    case SliderControlKind::kCheckBox:
        return 3;
    default:
        return 4;
    }
}

} // namespace

SliderControlKind SliderControlKindOf(int valueType)
{
    switch (valueType) {
    case kParamInt32:
    case kParamInt16:
    case kParamUInt8:
    case kParamTime:
    case kParamUInt16:
        return SliderControlKind::kIntegerSlider;
    case kParamDouble:
    case kParamFloat:
        return SliderControlKind::kDecimalSlider;
    case kParamDecibels:
        return SliderControlKind::kDecibelField;
    case kParamBool:
        return SliderControlKind::kCheckBox;
    default:
        return SliderControlKind::kNone;
    }
}

std::string SliderLabelText(const char* name, const char* unit)
{
    std::string text = name != nullptr ? name : "";
    if (unit != nullptr && unit[0] != 0)
        text += std::string(" (") + unit + ")";
    return text + ":";
}

double SliderParameterValue(int valueType, const void* value)
{
    if (value == nullptr)
        return 0;
    switch (valueType) {
    case kParamInt32:
    case kParamTime:
    case kParamValue32:
        return Read<std::int32_t>(value);
    case kParamInt16:
        return Read<std::int16_t>(value);
    case kParamUInt8:
        return Read<std::uint8_t>(value);
    case kParamUInt16:
        return Read<std::uint16_t>(value);
    case kParamDouble:
        return Read<double>(value);
    case kParamFloat:
        return Read<float>(value);
    case kParamDecibels:
        return Read<std::int8_t>(value);
    case kParamBool:
        return Read<std::uint8_t>(value) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

SliderControlSpec SliderControlFor(const LSoundProcessParameter& parameter, int index)
{
    SliderControlSpec spec;
    spec.parameter = index;
    spec.labelId = kSliderLabelIdBase + 2 * index;
    spec.controlId = kSliderControlIdBase + 2 * index;
    spec.valueType = parameter.type;
    spec.label = SliderLabelText(parameter.name, parameter.unit);
    if (!parameter.HoldsValue())
        return spec;
    spec.kind = SliderControlKindOf(parameter.type);
    spec.minimum = SliderParameterValue(parameter.type, parameter.min);
    spec.maximum = SliderParameterValue(parameter.type, parameter.max);
    spec.value = SliderParameterValue(parameter.type, parameter.value);
    if (spec.kind == SliderControlKind::kIntegerSlider)
        spec.integerStep = std::max(int(spec.maximum - spec.minimum) / kSliderStepsPerRange, 1);
    if (spec.kind == SliderControlKind::kDecimalSlider) {
        spec.decimalStep = (spec.maximum - spec.minimum) / kSliderStepsPerRange;
        spec.decimals = kSliderDecimals;
    }
    return spec;
}

std::vector<SliderControlSpec> SliderControlsOf(const LSoundProcess& effect)
{
    std::vector<SliderControlSpec> specs;
    for (int i = 0; i < effect.GetNumParameters(); ++i) {
        LSoundProcessParameter parameter;
        effect.GetParameterByIndex(i, &parameter);
        specs.push_back(SliderControlFor(parameter, i));
    }
    return specs;
}

std::vector<SliderControlSpec> SliderDisplayOrder(const std::vector<SliderControlSpec>& specs)
{
    std::vector<SliderControlSpec> shown;
    for (const SliderControlSpec& spec : specs)
        if (spec.kind != SliderControlKind::kNone)
            shown.push_back(spec);
    std::stable_sort(shown.begin(), shown.end(), [](const SliderControlSpec& a, const SliderControlSpec& b) {
        return Group(a.kind) < Group(b.kind);
    });
    return shown;
}

EffectEditorKind EffectEditorKindOf(int editorType)
{
    switch (editorType) {
    case kEditorTypeGeneric:
        return EffectEditorKind::kSliders;
    case kEditorTypeBandEq:
        return EffectEditorKind::kBandEq;
    case kEditorTypeVisualEq:
        return EffectEditorKind::kVisualEq;
    case kEditorTypeCompressorCurve:
        return EffectEditorKind::kCompressorCurve;
    default:
        return EffectEditorKind::kNone;
    }
}

bool EffectShowsPresets(LSoundProcessType type)
{
    return std::find(std::begin(kTypesWithoutPresets), std::end(kTypesWithoutPresets), type) ==
           std::end(kTypesWithoutPresets);
}

int EffectEditorTop(LSoundProcessType type)
{
    return EffectShowsPresets(type) ? kEditorTopWithPresets : kEditorTopWithoutPresets;
}

void SliderEditorContentSize(int clientWidth, int editorHeight, int parameters, int& width, int& height)
{
    height = SliderContentHeight(parameters);
    width = clientWidth - (editorHeight > height ? kSliderMargin : kSliderMarginScrolling);
}

void CustomEditorContentSize(int clientWidth, int editorHeight, int& ew, int& eh)
{
    if (ew <= kCustomEditorWidest)
        ew = kCustomEditorWidth;
    if (clientWidth - 20 > ew + kScrollBarRoom)
        ew = clientWidth - kCustomEditorMargin;
    if (editorHeight > eh)
        eh = editorHeight - 1;
    if (ew >= kCustomEditorWidth)
        eh -= kHorizontalScrollBar;
    if (eh >= editorHeight)
        ew -= kScrollBarRoom;
}

/*
 * Turns the control descriptions from SliderControlsOf into live controls and carries values both
 * ways between them and the effect. SetupSliders creates the controls and files them by kind, each
 * with its parameter index; LayoutControls later places them in the order held in shown. A user's
 * change arrives in Command, which finds the entry by control id and writes the value through
 * UpdateEffectParameter. UpdateToModel goes the other way after the effect has changed by itself.
 * Controls are built only when both an effect and the window are present.
 */
#include "LMultiEffectPanelSliderEditor.h"

#include "LDBEdit.h"
#include "LdB.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kLabelHeight = 18;
constexpr int kControlHeight = 28;
constexpr int kCheckHeight = 20;
constexpr int kTop = 10;
constexpr int kLeft = 10;
// New controls wait at this off-screen position until LayoutControls gives them their row.
constexpr int kParked = -2000;

} // namespace

LMultiEffectPanelSliderEditor::LMultiEffectPanelSliderEditor() : LEmbeddedWindow(false, true) { }

LMultiEffectPanelSliderEditor::~LMultiEffectPanelSliderEditor()
{
    // The sliders are windows inside this one, so they go before it does.
    ClearSliders();
    Destroy();
}

void LMultiEffectPanelSliderEditor::InitDialog()
{
    SetBackgroundSolidColor(pTheme->GetColour(kFaceColour));
    PaintBackgroundInit(*this);
    if (pEffect != nullptr)
        SetupSliders();
}

void LMultiEffectPanelSliderEditor::DestroyDialog()
{
    ClearSliders();
    PaintBackgroundDestroy();
    // Forgotten along with the window: SetEffect has to be called again before the next Init, or
    // no controls are built.
    pEffect = nullptr;
}

// Integer and decimal sliders are objects owned here, so each window is destroyed before its owner
// is released. The dB fields and check boxes are held as ids only.
void LMultiEffectPanelSliderEditor::ClearSliders()
{
    for (IntegerEntry& entry : integerSliders)
        entry.slider->Destroy();
    for (DecimalEntry& entry : decimalSliders)
        entry.slider->Destroy();
    integerSliders.clear();
    decimalSliders.clear();
    decibelFields.clear();
    checkBoxes.clear();
    shown.clear();
}

// Expects a non-null effect and a valid index and checks neither; Command tests the effect before
// it gets here.
int LMultiEffectPanelSliderEditor::ParameterType(int index) const
{
    LSoundProcessParameter parameter;
    pEffect->GetParameterByIndex(index, &parameter);
    return parameter.type;
}

// Starts from nothing on each call, so it also serves to switch to another effect. Without an
// effect or a window it leaves the editor empty.
void LMultiEffectPanelSliderEditor::SetupSliders()
{
    ClearSliders();
    if (pEffect == nullptr || GetRootView() == nullptr)
        return;
    LDBEdit::InstallWindowHook();
    const LGuiColor& text = pTheme->GetColour(kTextColour);
    for (const SliderControlSpec& spec : SliderControlsOf(*pEffect)) {
        // ClearSliders does not remove labels, so on a rebuild the id may already exist; such a
        // label just gets its new text.
        if (!IsControlValid(spec.labelId)) {
            _AddStatic(spec.labelId, spec.label.c_str(), kParked, kParked, 10, kLabelHeight);
            SetStaticTextColor(spec.labelId, text.red, text.green, text.blue);
        } else {
            SetStaticText(spec.labelId, spec.label.c_str());
        }
        switch (spec.kind) {
        case SliderControlKind::kIntegerSlider: {
            auto slider = std::make_unique<LEditSlider>();
            slider->iMinimum = int(spec.minimum);
            slider->iMaximum = int(spec.maximum);
            // The id the slider reports to Command, and the key by which GetIntegerSlider finds
            // it.
            slider->iCommand = spec.controlId;
            // This continue belongs to the for loop, not the switch: a slider that fails to start
            // is neither filed nor added to shown, so the layout gives it no row.
            if (!slider->Init(*this))
                continue;
            slider->MovePixels(kParked, kParked, 100, kControlHeight);
            // Set without a notice, since loading the starting value is not an edit.
            slider->SetValueNoNotify(int(spec.value));
            integerSliders.push_back({ std::move(slider), spec.parameter });
            break;
        }
        case SliderControlKind::kDecimalSlider: {
            auto slider = std::make_unique<LEditSliderDouble>();
            slider->fMinimum = spec.minimum;
            slider->fMaximum = spec.maximum;
            slider->iDecimals = uint8_t(spec.decimals);
            slider->iCommand = spec.controlId;
            if (!slider->Init(*this))
                continue;
            slider->MovePixels(kParked, kParked, 100, kControlHeight);
            slider->SetValueDoubleNoNotify(spec.value);
            decimalSliders.push_back({ std::move(slider), spec.parameter });
            break;
        }
        case SliderControlKind::kDecibelField:
            AddDBEdit(spec.controlId, kParked, kParked, 100);
            DBEditInit(spec.controlId);
            // dB values are held in a signed char, so limits and value must lie within -128 to
            // 127, and a fraction is cut off: -6.5 becomes -6.
            SetDBEditRange(spec.controlId, LdB<signed char>(static_cast<signed char>(spec.minimum)),
                           LdB<signed char>(static_cast<signed char>(spec.maximum)));
            SetDBEdit(spec.controlId, LdB<signed char>(static_cast<signed char>(spec.value)));
            decibelFields.push_back({ spec.controlId, spec.parameter });
            break;
        case SliderControlKind::kCheckBox:
            AddCheckBox(spec.controlId, "", kParked, kParked, 20, kCheckHeight);
            SetCheck(spec.controlId, spec.value != 0);
            checkBoxes.push_back({ spec.controlId, spec.parameter });
            break;
        case SliderControlKind::kNone:
            break;
        }
        // Only descriptions that produced a control get a row.
        if (spec.kind != SliderControlKind::kNone)
            shown.push_back(spec);
    }
    // Only shown is put into display order; the lists by kind keep the order of building, on which
    // UpdateToModel depends.
    shown = SliderDisplayOrder(shown);
    RelayoutWindow();
}

// Pairs descriptions and controls by counting: the third decimal description goes to the third
// decimal slider. This needs SliderControlsOf to give the same order as it did when the controls
// were built.
void LMultiEffectPanelSliderEditor::UpdateToModel()
{
    if (pEffect == nullptr)
        return;
    size_t integer = 0, decimal = 0, decibel = 0, check = 0;
    for (const SliderControlSpec& spec : SliderControlsOf(*pEffect)) {
        switch (spec.kind) {
        case SliderControlKind::kIntegerSlider:
            if (integer < integerSliders.size())
                integerSliders[integer++].slider->SetValue(int(std::lround(spec.value)));
            break;
        case SliderControlKind::kDecimalSlider:
            if (decimal < decimalSliders.size())
                decimalSliders[decimal++].slider->SetValueDouble(spec.value);
            break;
        case SliderControlKind::kDecibelField:
            if (decibel < decibelFields.size())
                SetDBEdit(decibelFields[decibel++].controlId,
                          LdB<signed char>(static_cast<signed char>(spec.value)));
            break;
        case SliderControlKind::kCheckBox:
            if (check < checkBoxes.size())
                SetCheck(checkBoxes[check++].controlId, spec.value != 0);
            break;
        case SliderControlKind::kNone:
            break;
        }
    }
}

// Looks for the id in the four lists in turn and writes the new value into the effect; an id found
// in none of them goes to the base class.
void LMultiEffectPanelSliderEditor::Command(int id, int value)
{
    if (pEffect == nullptr) {
        LEmbeddedWindow::Command(id, value);
        return;
    }
    for (IntegerEntry& entry : integerSliders) {
        if (entry.slider->iCommand != id)
            continue;
        const int number = entry.slider->GetValue();
        // The cast must match the parameter's stored width, as UpdateEffectParameter ignores a
        // value of any other size: a 4-byte int offered to a 2-byte parameter would change
        // nothing.
        switch (ParameterType(entry.parameter)) {
        case kParamUInt8:
            UpdateEffectParameter<unsigned char>(entry.parameter, static_cast<unsigned char>(number));
            break;
        case kParamUInt16:
            UpdateEffectParameter<unsigned short>(entry.parameter, static_cast<unsigned short>(number));
            break;
        case kParamInt16:
            UpdateEffectParameter<short>(entry.parameter, static_cast<short>(number));
            break;
        default:
            UpdateEffectParameter<int>(entry.parameter, number);
            break;
        }
        return;
    }
    for (DecimalEntry& entry : decimalSliders) {
        if (entry.slider->iCommand != id)
            continue;
        // std::clamp needs its lower bound first, while a slider's minimum may be the larger
        // number. With a minimum of 10 and a maximum of -10, an entry of 12 is clamped between -10
        // and 10 and gives 10.
        const double number =
            std::clamp(entry.slider->GetValueDouble(), std::min(entry.slider->fMinimum, entry.slider->fMaximum),
                       std::max(entry.slider->fMinimum, entry.slider->fMaximum));
        if (ParameterType(entry.parameter) == kParamDouble)
            UpdateEffectParameter<double>(entry.parameter, number);
        else
            UpdateEffectParameter<float>(entry.parameter, float(number));
        return;
    }
    for (FieldEntry& entry : decibelFields) {
        if (entry.controlId == id) {
            UpdateEffectParameter<LdB<signed char>>(entry.parameter, GetDBEdit(id));
            return;
        }
    }
    for (FieldEntry& entry : checkBoxes) {
        if (entry.controlId == id) {
            UpdateEffectParameter<bool>(entry.parameter, GetCheck(id));
            return;
        }
    }
    LEmbeddedWindow::Command(id, value);
}

// Returns null when the id is not an integer slider, which LayoutControls uses to try the next
// kind. The pointer stays owned here and is good until the next ClearSliders.
LEditSlider* LMultiEffectPanelSliderEditor::GetIntegerSlider(int controlId) const
{
    for (const IntegerEntry& entry : integerSliders)
        if (entry.slider->iCommand == controlId)
            return entry.slider.get();
    return nullptr;
}

LEditSliderDouble* LMultiEffectPanelSliderEditor::GetDecimalSlider(int controlId) const
{
    for (const DecimalEntry& entry : decimalSliders)
        if (entry.slider->iCommand == controlId)
            return entry.slider.get();
    return nullptr;
}

// The widest label sets one common column, so the controls line up; 0 when nothing is shown.
int LMultiEffectPanelSliderEditor::LabelWidth() const
{
    int widest = 0;
    for (const SliderControlSpec& spec : shown)
        widest = std::max(widest, MeasureStaticTextWidthPixels(spec.label.c_str()));
    return widest;
}

void LMultiEffectPanelSliderEditor::LayoutControls(int, int, int width, int)
{
    if (pEffect == nullptr)
        return;
    const int label = LabelWidth();
    const int x = label + 20;
    // With a width of 400 and labels of 80, the controls start at 100 and are 290 wide, which
    // leaves 10 at the right. A narrow window still gives them 40.
    const int controlWidth = std::max(width - label - 30, 40);
    int y = kTop;
    for (const SliderControlSpec& spec : shown) {
        const bool check = spec.kind == SliderControlKind::kCheckBox;
        // Centres the 18-pixel label on its control: (28 - 18) / 2 = 5 beside a slider or dB
        // field, (20 - 18) / 2 = 1 beside a check box.
        MoveControlPixels(spec.labelId, kLeft, y + (check ? 1 : 5), label, kLabelHeight);
        if (LEditSlider* slider = GetIntegerSlider(spec.controlId))
            slider->MovePixels(x, y, controlWidth, kControlHeight);
        else if (LEditSliderDouble* decimal = GetDecimalSlider(spec.controlId))
            decimal->MovePixels(x, y, controlWidth, kControlHeight);
        else
            MoveControlPixels(spec.controlId, x, y, controlWidth, check ? kCheckHeight : kControlHeight);
        y += check ? kCheckRowPixels : kSliderRowPixels;
    }
    UpdateIfResized();
}

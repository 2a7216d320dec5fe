#pragma once
// The generic effect editor: one labelled control per parameter the effect
// describes (integer and decimal edit sliders, dB fields, check boxes; see
// EffectEditorLayout.h for which and in what order). Every change is written
// straight into the effect and posts command 2000 to the parent, the editor
// host; a value equal to the effect's own posts nothing, so reloading the
// controls after a preset makes no edit. The effect is not owned. Main
// thread only.

#include "DJTheme.h"
#include "EffectEditorLayout.h"
#include "LEditSlider.h"
#include "LEditSliderDouble.h"
#include "LEmbeddedWindow.h"
#include "LPaintBackground.h"

#include <cstring>
#include <memory>
#include <vector>

class LMultiEffectPanelSliderEditor : public LEmbeddedWindow, public LPaintBackground, public DJThemeUser {
public:
    static constexpr int kCmdEffectChanged = 2000;
    static constexpr int kFaceColour = DJColour::kPanelFace;
    static constexpr int kTextColour = DJColour::kPanelText;

    LMultiEffectPanelSliderEditor();
    ~LMultiEffectPanelSliderEditor() override;

    void SetEffect(LSoundProcess* effect) { pEffect = effect; }
    LSoundProcess* GetEffect() const { return pEffect; }

    void SetupSliders();
    void ClearSliders();
    void UpdateToModel();
    // Writes one value into the effect when it differs from the current one.
    template <class T>
    void UpdateEffectParameter(int index, T value);

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;

    // The controls as built, top row first.
    const std::vector<SliderControlSpec>& GetShownControls() const { return shown; }
    LEditSlider* GetIntegerSlider(int controlId) const;
    LEditSliderDouble* GetDecimalSlider(int controlId) const;

private:
    struct IntegerEntry {
        std::unique_ptr<LEditSlider> slider;
        int parameter;
    };
    struct DecimalEntry {
        std::unique_ptr<LEditSliderDouble> slider;
        int parameter;
    };
    struct FieldEntry {
        int controlId;
        int parameter;
    };
    int ParameterType(int index) const;
    int LabelWidth() const;

    LSoundProcess* pEffect = nullptr;
    std::vector<IntegerEntry> integerSliders;
    std::vector<DecimalEntry> decimalSliders;
    std::vector<FieldEntry> decibelFields;
    std::vector<FieldEntry> checkBoxes;
    std::vector<SliderControlSpec> shown;
};

template <class T>
void LMultiEffectPanelSliderEditor::UpdateEffectParameter(int index, T value)
{
    if (pEffect == nullptr || index < 0 || index >= pEffect->GetNumParameters())
        return;
    LSoundProcessParameter parameter;
    pEffect->GetParameterByIndex(index, &parameter);
    if (!parameter.HoldsValue() || size_t(LSoundProcessValueWidth(parameter.type)) != sizeof(T))
        return;
    T current;
    std::memcpy(&current, parameter.value, sizeof current);
    if (current == value)
        return;
    pEffect->SetParameterByIndex(index, &value);
    PostParentCommand(kCmdEffectChanged);
}

#pragma once
// Asks for a user preset's name: OK is enabled only while the trimmed name is
// not empty; Open returns true with the trimmed name.

#include "LDialog.h"

#include <string>

class LUserPresetInputDialog : public LDialog {
public:
    static constexpr int kIdLabel = 102;
    static constexpr int kIdName = 101;

    bool Open(LWindow& parent);
    const std::string& GetName() const { return mName; }

    void InitDialog() override;
    void EnableControls() override;

private:
    std::string mName;
};

void DlgGendlgUSERPRESETINPUT(LDialog& dialog, int x, int y, bool withButtons);

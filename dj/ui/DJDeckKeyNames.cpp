/*
 * Answers questions about key names by searching the main menu's key table on every call, so no
 * copy can fall behind the table.
 */
#include "DJDeckKeyNames.h"

#include "LMenu.h"

namespace {

class MainMenuKeyNames final : public DJDeckKeyNames {
public:
    bool IsBuilt() const override
    {
        unsigned long count = 0;
        return LMainMenu::GetKeys(count) != nullptr && count > 0;
    }
    std::string KeyFor(int command) const override
    {
        unsigned long count = 0;
        const LKeyToCommandMap* keys = LMainMenu::GetKeys(count);
        // The first entry with this command and a real key wins; a null table yields an empty
        // name.
        for (unsigned long i = 0; keys != nullptr && i < count; ++i)
            if (int(keys[i].command) == command && keys[i].key.code != 0) {
                char text[LKey::kDescriptionBytes] = "";
                keys[i].key.GetDescription(text);
                return text;
            }
        return {};
    }
    std::string CommandText(int) const override { return {}; }
};

} // namespace

const DJDeckKeyNames& DJDeckKeyNames::MainMenuKeys()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const MainMenuKeyNames keys;
    return keys;
}

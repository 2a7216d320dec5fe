#pragma once
// The deck panel's view of the keyboard command map: whether it has been
// built, and the description of the key bound to a key command. The panel's
// menu and tips name the keys through it; the default reads the key table of
// the main window's menus.

#include <string>

class DJDeckKeyNames {
public:
    virtual ~DJDeckKeyNames() = default;
    // False until the key command map exists: texts then carry no keys.
    virtual bool IsBuilt() const = 0;
    // The description of the key of command ("Ctrl+J"), empty when it has none.
    virtual std::string KeyFor(int command) const = 0;
    // The key command's own description, empty when the map gives none.
    virtual std::string CommandText(int command) const = 0;

    // The main window's key table (LMainMenu::GetKeys).
    static const DJDeckKeyNames& MainMenuKeys();
};

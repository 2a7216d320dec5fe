#pragma once
// Text tests lay out with DejaVu only, whatever the machine has installed:
// fontconfig reads the folder's own configuration when it first starts.

#include <cstdlib>

namespace pinned_fonts {

inline const bool kPinned = [] {
    setenv("FONTCONFIG_FILE", VORN_SOURCE_DIR "/tests/gui/controls/fonts.conf", 1);
    return true;
}();

} // namespace pinned_fonts

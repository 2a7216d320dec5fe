// The file-format tests' fixture helpers (scratch folders, peer programs),
// shared rather than copied.
#include "../../../audio/formats/support/FormatFixtures.cpp"

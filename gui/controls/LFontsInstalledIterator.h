#pragma once

#include <cstddef>
#include <cstdint>

// Name records of an installed font (fontconfig's names).
enum LFontNameCode : int32_t {
    kFontNameFamily = 1,
    kFontNameStyle = 2,
    kFontNameFull = 4,
    kFontNamePostScript = 6,
};

// The installed font families, one entry per family (its Regular font when
// it has one), sorted by full name ignoring case. Font ids are 1-based and
// stay valid until the list is rebuilt. Main thread only.
class LFontsInstalledIterator {
public:
    LFontsInstalledIterator();

    bool IsValid() const;
    void Next() { ++iCurrent; }
    const char* GetFontName() const;
    int32_t GetFontID() const;

    // Builds the list when it is not built yet, or anew when asked.
    static void CreateList(bool rebuild);

private:
    size_t iCurrent = 0;
};

// The name record code of font id into buffer (at most size bytes); false,
// buffer empty, when there is none.
bool LGetFontName(char* buffer, size_t size, int32_t fontId, int32_t nameCode);
// The font whose family, full or PostScript name is name: first among the
// families ignoring case (with the list), then among all fonts exactly.
bool LGetFontID(int32_t& id, const char* name, bool useList);

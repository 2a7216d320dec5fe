/*
 * Reads the installed fonts through fontconfig into one process-wide list and answers lookups by
 * name and by id from it. CreateList fills the list on first use: ReadInstalledFonts collects the
 * fonts, and BuildFamilies reduces them to one sorted entry per family. An id is a font's place in
 * the unsorted font vector plus 1, so sorting the families does not disturb it. Iterators hold
 * just an index into the shared list, so a rebuild changes what they point at.
 */
#include "LFontsInstalledIterator.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct InstalledFont {
    std::string family, style, full, postScript;
};

struct FamilyEntry {
    std::string family, full, postScript;
    bool multiple = false;
    bool regular = false;
    int32_t id = 0;
};

struct FontList {
    bool built = false;
    std::vector<InstalledFont> fonts; // font id - 1
    std::vector<FamilyEntry> families;
};

FontList& List()
{
    static FontList list;
    return list;
}

std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    // The text belongs to the pattern; the returned string is a copy that outlives
    // FcFontSetDestroy.
    return reinterpret_cast<const char*>(value);
}

void ReadInstalledFonts(std::vector<InstalledFont>& fonts)
{
    // An empty pattern matches every font, and the object set limits the result to the four names
    // used here.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = FcFontList(nullptr, all, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i)
            fonts.push_back({StringOf(set->fonts[i], FC_FAMILY), StringOf(set->fonts[i], FC_STYLE),
                             StringOf(set->fonts[i], FC_FULLNAME), StringOf(set->fonts[i], FC_POSTSCRIPT_NAME)});
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
}

void BuildFamilies(FontList& list)
{
    for (size_t i = 0; i < list.fonts.size(); ++i) {
        const InstalledFont& font = list.fonts[i];
        // Fonts without a family name or with one starting with a dot get no family entry. They
        // stay in the font vector, so they keep their ids and can still be found by id or exact
        // name.
        if (font.family.empty() || font.family[0] == '.')
            continue;
        const bool regular = strcasecmp(font.style.c_str(), "Regular") == 0;
        const int32_t id = int32_t(i + 1);
        auto same = std::find_if(list.families.begin(), list.families.end(),
                                 [&](const FamilyEntry& e) { return e.family == font.family; });
        if (same != list.families.end()) {
            same->multiple = true;
            // The first Regular font takes over the entry. If a family's Bold has id 1 and its
            // Regular id 2, the entry starts with id 1 and ends with id 2; a later Regular changes
            // nothing.
            if (!same->regular && regular)
                *same = {font.family, font.full, font.postScript, true, true, id};
            continue;
        }
        list.families.push_back({font.family, font.full, font.postScript, false, regular, id});
    }
    // Stable, so entries with equal full names keep the order in which fontconfig listed them.
    std::stable_sort(list.families.begin(), list.families.end(), [](const FamilyEntry& a, const FamilyEntry& b) {
        return strcasecmp(a.full.c_str(), b.full.c_str()) < 0;
    });
}

const InstalledFont* FontOf(int32_t id)
{
    const FontList& list = List();
    // Rejecting ids below 1 first keeps a negative id from turning into a huge size_t.
    if (id < 1 || size_t(id) > list.fonts.size())
        return nullptr;
    return &list.fonts[size_t(id) - 1];
}

} // namespace

void LFontsInstalledIterator::CreateList(bool rebuild)
{
    FontList& list = List();
    if (list.built && !rebuild)
        return;
    // Every pointer and id taken from the old list ends here, including names returned by
    // GetFontName.
    list = FontList();
    ReadInstalledFonts(list.fonts);
    BuildFamilies(list);
    // An empty result does not count as built, so the next call reads the fonts again.
    list.built = !list.families.empty();
}

LFontsInstalledIterator::LFontsInstalledIterator()
{
    CreateList(false);
}

bool LFontsInstalledIterator::IsValid() const
{
    return List().built && iCurrent < List().families.size();
}

const char* LFontsInstalledIterator::GetFontName() const
{
    return IsValid() ? List().families[iCurrent].family.c_str() : "";
}

int32_t LFontsInstalledIterator::GetFontID() const
{
    return IsValid() ? List().families[iCurrent].id : 0;
}

bool LGetFontName(char* buffer, size_t size, int32_t fontId, int32_t nameCode)
{
    if (!buffer || size == 0)
        return false;
    buffer[0] = '\0';
    LFontsInstalledIterator::CreateList(false);
    const InstalledFont* font = FontOf(fontId);
    if (!font)
        return false;
    const std::string* name = nullptr;
    switch (nameCode) {
    case kFontNameFamily: name = &font->family; break;
    case kFontNameStyle: name = &font->style; break;
    case kFontNameFull: name = &font->full; break;
    case kFontNamePostScript: name = &font->postScript; break;
    default: return false;
    }
    // Names are never cut short. The terminating zero needs room too: a name of 5 characters fits
    // a size of 6, while a size of 5 returns false with the buffer empty.
    if (name->empty() || name->size() >= size)
        return false;
    std::memcpy(buffer, name->c_str(), name->size() + 1);
    return true;
}

// id is written only on success. An empty name is refused at once, because it would match fonts
// that lack one of the names.
bool LGetFontID(int32_t& id, const char* name, bool useList)
{
    if (!name || !*name)
        return false;
    LFontsInstalledIterator::CreateList(false);
    const FontList& list = List();
    if (useList) {
        // The family entries come first because they prefer the Regular font. With a Bold of id 1
        // and a Regular of id 2, the bare family name gives 2 here, while the family pass below
        // would stop at id 1.
        for (const FamilyEntry& e : list.families) {
            if (strcasecmp(e.family.c_str(), name) == 0 || strcasecmp(e.full.c_str(), name) == 0 ||
                strcasecmp(e.postScript.c_str(), name) == 0) {
                id = e.id;
                return true;
            }
        }
    }
    // Any font by its full, family or PostScript name, in that order.
    for (std::string InstalledFont::*field : {&InstalledFont::full, &InstalledFont::family, &InstalledFont::postScript}) {
        for (size_t i = 0; i < list.fonts.size(); ++i) {
            if (list.fonts[i].*field == name) {
                id = int32_t(i + 1);
                return true;
            }
        }
    }
    return false;
}

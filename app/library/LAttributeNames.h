#pragma once
// The names of track attributes, each kept once for the whole program and
// known by a small number: a library of half a million tracks then stores a
// number per attribute instead of the name's text. Names are never dropped
// (a library names a few dozen). Any thread may look up and add names; a
// look-up takes no lock.

#include <cstdint>
#include <string>
#include <string_view>

class LAttributeNames {
public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    // The number of name, or kAbsent when no one has added it yet (then no
    // item carries it).
    static std::uint32_t Find(std::string_view name);
    // The number of name, added when new.
    static std::uint32_t Add(std::string_view name);
    // The name of a number Find or Add gave.
    static const std::string& Name(std::uint32_t id);
    // How many names there are.
    static std::uint32_t Count();
};

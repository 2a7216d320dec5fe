// Splits a command line into arguments: blanks separate them, double quotes
// group (a closing quote ends the argument at once), and a backslash before a
// blank stores the blank.
#pragma once

#include "LStringLongTemplate.h"

class LCommandLineArgumentStringExpander {
public:
    explicit LCommandLineArgumentStringExpander(const char* text = "") : m_cursor(text ? text : "") {}

    // Reads the next argument; false when none is left (an empty quoted
    // argument also reads as the end).
    bool NextArgument();
    // The argument read last.
    const LStringLongTemplate<char>& GetArgument() const { return m_argument; }
    // The number of arguments of text after the first (the program).
    int GetArgumentCount(const char* text) const;

private:
    const char* m_cursor;
    LStringLongTemplate<char> m_argument;
};

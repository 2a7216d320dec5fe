// The state of one XML load: the text, the reading position with its line
// and column, the first error, and who is asked whether to stop. The loader
// reads character by character, folds every CR, LF, CR LF and LF CR into one
// LF, and records only the first syntax error ("Ln %d, Col %d: ...").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LProcessInterface;

class LXMLLoader {
public:
    // Size of the caller's error buffer, terminator included.
    static constexpr std::size_t kErrorBytes = 260;
    // Size of a tag or attribute name buffer, terminator included.
    static constexpr std::size_t kNameBytes = 260;
    // Deeper nesting than this is refused: a hostile file must not exhaust
    // the stack of the thread that loads it.
    static constexpr int kMaxNestingDepth = 256;
    // The stop test runs after this many characters of one element's content.
    static constexpr std::size_t kStopCheckIntervalChars = 512;

    // text must stay valid and NUL-terminated for the whole load (a NUL byte
    // inside it ends the text there). error is a kErrorBytes buffer; it is
    // set to "" here. The job is asked IsToStop every
    // kStopCheckIntervalChars characters (no job: never stops).
    LXMLLoader(const char* text, char* error, LProcessInterface* job = nullptr);

    // The next character, line breaks folded to LF; NUL at the end, where
    // the position stays.
    char GetChar();
    // The character GetChar would deliver next, without consuming it (a CR
    // is shown as LF).
    char PeekChar() const;
    std::size_t Position() const { return m_position; }

    // Records "Ln %d, Col %d: " + message when no error was recorded yet.
    void RecordError(const char* message);
    // The same with the message formatted first.
    template <class... A>
    void RecordErrorFormat(const char* format, const A&... arguments);
    bool HasError() const { return m_error && m_error[0]; }
    const char* Error() const { return m_error ? m_error : ""; }

    // After '&': the bytes the entity stands for, appended to out. A NUL
    // byte is appended where the reference is malformed (it cuts the text
    // being read at that point).
    void ReadEntity(std::string& out);
    // A tag or attribute name into a kNameBytes buffer; returns the
    // character that ended it (NUL at the end of the text).
    char ReadName(char* name);
    // An attribute value after its '='; returns the ending character.
    char ReadAttributeValue(std::string& value);

    // Whether the load is to end now: a stop request answered before, or
    // asked again when the content has moved far enough since checkPoint.
    bool IsToStop(std::size_t& checkPoint);
    bool IsStopped() const { return m_stopped; }
    // Marks the load as ended (depth limit reached).
    void Stop() { m_stopped = true; }

    // Nesting bookkeeping of the element constructor.
    bool EnterElement();
    void LeaveElement() { --m_depth; }

private:
    // Shared by names and attribute values: quoting, entities, the ending
    // characters. limit is the number of bytes stored at most.
    template <class Store>
    char ReadToken(Store&& store, std::size_t limit, bool isName, char* nameBuffer);

    const char* m_text;
    std::size_t m_position = 0;
    char* m_error;
    int m_line = 1;
    int m_column = 1;
    LProcessInterface* m_job;
    bool m_stopped = false;
    int m_depth = 0;
};

#include "LStringShortTemplate.h"

template <class... A>
void LXMLLoader::RecordErrorFormat(const char* format, const A&... arguments)
{
    if (HasError())
        return;
    LStringShortTemplate<char> message(LStringPrintFormatTemplate<char>(format), arguments...);
    RecordError(message);
}

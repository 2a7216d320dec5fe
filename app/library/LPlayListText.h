#pragma once
// Text and path rules shared by the playlist readers and writers: XML
// escaping, the character sets other programs write playlists in, and how a
// path listed in a playlist becomes a path of this machine.

#include <cstdint>
#include <string>
#include <string_view>

namespace playlisttext {

// Appends one character (below U+10000) as UTF-8.
void AppendUtf8(std::string& out, uint32_t code);

// Escapes text for XML character data or attribute values: & < > " ' as
// entities, tab, LF and CR as character references (so a line break survives
// a round trip), other control characters as character references too.
void AppendXmlEscaped(std::string& out, std::string_view text);
// A name an element may carry: a letter, '_' or ':' (or any byte of a
// multi-byte character) first, then those, digits, '-' and '.'.
bool IsXmlName(std::string_view name);

bool IsValidUtf8(std::string_view text);
// Windows-1252 bytes to UTF-8 (the five unassigned bytes become U+FFFD).
std::string Cp1252ToUtf8(std::string_view text);
// "%XX" sequences decoded; a '%' not followed by two hex digits stays.
std::string PercentDecode(std::string_view text);
// Lower-case ASCII prefix test.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The folder of a path: the text before its last slash or backslash, "/" for
// a path in the root folder, "" for a name without folder.
std::string FolderOf(std::string_view path);
// The name after the last slash or backslash, without its extension (the
// last '.', unless it is the name's first character).
std::string NameWithoutExtension(std::string_view path);
// Whether a path is absolute as playlists write them: a leading slash or
// backslash, or a drive letter ("C:").
bool IsListedPathAbsolute(std::string_view path);
// Removes "." components and ".." with the component before it, and runs of
// slashes, from an absolute path; ".." at the root stays at the root.
std::string NormalisePath(std::string_view path);

// How a reader takes a line of a playlist from another program:
// - a "file://" address is percent-decoded (an empty or "localhost" host);
// - text that is not UTF-8 and names no file is read as Windows-1252 when
//   legacyCharset is set;
// - a relative path is joined to folder and "." and ".." are resolved;
// - backslashes become slashes when only that form names a file.
std::string ResolveListedPath(std::string_view line, const std::string& folder, bool legacyCharset);

// The WPL form: leading "./" and "../" (either slash) are applied to folder,
// the rest appended; absolute values stand; backslashes as above.
std::string ResolveWplSource(std::string_view value, const std::string& folder);

} // namespace playlisttext

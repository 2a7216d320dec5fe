#include "Clipboard.h"

#include "DesktopSession.h"

#include "GtkFunctions.h"

#include <map>
#include <memory>

namespace platform {

namespace {

// Called only once the session is available, so the table is loaded.
const GtkFunctions& Gtk() { return *GtkFunctions::Get(); }

} // namespace

namespace {

constexpr const char* kEmptyTarget = "application/x-vorn-empty";

using Formats = std::map<std::string, std::vector<uint8_t>>;

// What this program offers now; each ownership taken gets its own copy, freed
// by GTK when that ownership ends (GTK calls the clear function of the old
// ownership when a new one is set).
Formats& Offered()
{
    static Formats formats;
    return formats;
}

std::string& SelectionName()
{
    static std::string name = "CLIPBOARD";
    return name;
}

GtkClipboard* TheClipboard()
{
    if (!DesktopSessionAvailable())
        return nullptr;
    return Gtk().gtk_clipboard_get(Gtk().gdk_atom_intern(SelectionName().c_str(), FALSE));
}

void ServeFormat(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data)
{
    auto* formats = static_cast<Formats*>(data);
    if (info >= formats->size())
        return; // the placeholder of an empty clipboard serves nothing
    auto at = std::next(formats->begin(), info);
    const std::vector<uint8_t>& bytes = at->second;
    Gtk().gtk_selection_data_set(selection, Gtk().gtk_selection_data_get_target(selection), 8,
                           bytes.empty() ? reinterpret_cast<const guchar*>("") : bytes.data(),
                           gint(bytes.size()));
}

void ForgetFormats(GtkClipboard*, gpointer data) { delete static_cast<Formats*>(data); }

bool Publish()
{
    GtkClipboard* clipboard = TheClipboard();
    if (!clipboard)
        return false;
    auto snapshot = std::make_unique<Formats>(Offered());
    std::vector<GtkTargetEntry> entries;
    guint info = 0;
    for (auto& format : *snapshot)
        entries.push_back(GtkTargetEntry{const_cast<gchar*>(format.first.c_str()), 0, info++});
    // GTK cannot own the clipboard with no target at all: an empty clipboard
    // offers a placeholder that serves nothing.
    if (entries.empty())
        entries.push_back(GtkTargetEntry{const_cast<gchar*>(kEmptyTarget), 0, info});
    if (!Gtk().gtk_clipboard_set_with_data(clipboard, entries.data(),
                                     guint(entries.size()), ServeFormat, ForgetFormats, snapshot.get()))
        return false;
    snapshot.release(); // GTK owns it now and frees it through ForgetFormats
    return true;
}

} // namespace

bool Clipboard::Available() { return DesktopSessionAvailable(); }

void Clipboard::SetSelection(const char* name)
{
    SelectionName() = name && *name ? name : "CLIPBOARD";
    Offered().clear();
}

bool Clipboard::Clear()
{
    Offered().clear();
    return Publish();
}

bool Clipboard::Put(const char* target, const void* bytes, size_t size)
{
    if (!target || !*target || !Available())
        return false;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    Offered()[target] = size ? std::vector<uint8_t>(begin, begin + size) : std::vector<uint8_t>();
    return Publish();
}

bool Clipboard::Targets(std::vector<std::string>& out)
{
    out.clear();
    GtkClipboard* clipboard = TheClipboard();
    if (!clipboard)
        return false;
    GdkAtom* atoms = nullptr;
    gint count = 0;
    if (!Gtk().gtk_clipboard_wait_for_targets(clipboard, &atoms, &count))
        return false;
    for (gint i = 0; i < count; ++i) {
        gchar* name = Gtk().gdk_atom_name(atoms[i]);
        out.emplace_back(name);
        Gtk().g_free(name);
    }
    Gtk().g_free(atoms);
    return true;
}

bool Clipboard::Get(const char* target, std::vector<uint8_t>& out)
{
    out.clear();
    GtkClipboard* clipboard = TheClipboard();
    if (!clipboard || !target || !*target)
        return false;
    GtkSelectionData* selection = Gtk().gtk_clipboard_wait_for_contents(clipboard, Gtk().gdk_atom_intern(target, FALSE));
    if (!selection)
        return false;
    gint length = Gtk().gtk_selection_data_get_length(selection);
    bool ok = length >= 0;
    if (length > 0) {
        const guchar* data = Gtk().gtk_selection_data_get_data(selection);
        out.assign(data, data + length);
    }
    Gtk().gtk_selection_data_free(selection);
    return ok;
}

} // namespace platform

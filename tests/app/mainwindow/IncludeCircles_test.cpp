// The main window's folder, drawn as who includes whom, file by file: a
// header and its source are one part, and a source without a header of its
// own belongs to the part whose header it includes first (the window's many
// sources belong to the window). A circle in that picture is two parts each
// needing the other: neither can be read, built or tested alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A part of the picture: what it includes, by part.
using Picture = std::map<std::string, std::set<std::string>>;

std::vector<std::string> QuotedIncludes(const fs::path& file)
{
    std::vector<std::string> names;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string prefix = "#include \"";
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::size_t end = line.find('"', prefix.size());
        if (end != std::string::npos)
            names.push_back(fs::path(line.substr(prefix.size(), end - prefix.size())).filename().string());
    }
    return names;
}

struct Folder {
    std::map<std::string, std::string> partOfHeader; // "DeckTransport.h" -> "transport/DeckTransport"
    std::vector<std::string> clashes;                 // two headers of one name
    Picture picture;
};

Folder Draw(const fs::path& root)
{
    Folder folder;
    std::vector<fs::path> sources, headers;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file())
            continue;
        if (e.path().extension() == ".h")
            headers.push_back(e.path());
        else if (e.path().extension() == ".cpp")
            sources.push_back(e.path());
    }
    auto partName = [&](const fs::path& p) { return fs::relative(p, root).replace_extension().generic_string(); };
    for (const fs::path& h : headers) {
        const auto [at, fresh] = folder.partOfHeader.emplace(h.filename().string(), partName(h));
        if (!fresh)
            folder.clashes.push_back(h.filename().string());
    }
    auto add = [&](const std::string& part, const fs::path& file) {
        std::set<std::string>& out = folder.picture[part];
        for (const std::string& name : QuotedIncludes(file))
            if (const auto it = folder.partOfHeader.find(name); it != folder.partOfHeader.end() && it->second != part)
                out.insert(it->second);
    };
    for (const fs::path& h : headers)
        add(partName(h), h);
    for (const fs::path& s : sources) {
        std::string part = partName(s);
        if (!fs::exists(fs::path(s).replace_extension(".h"))) {
            for (const std::string& name : QuotedIncludes(s))
                if (const auto it = folder.partOfHeader.find(name); it != folder.partOfHeader.end()) {
                    part = it->second;
                    break;
                }
        }
        add(part, s);
    }
    return folder;
}

// The circles: the strongly connected groups of more than one part, each
// written as its parts in order, joined by " + ".
std::set<std::string> Circles(const Picture& picture)
{
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack, circles;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        if (const auto it = picture.find(v); it != picture.end())
            for (const std::string& w : it->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.count(w)) {
                    low[v] = std::min(low[v], index[w]);
                }
            }
        if (low[v] != index[v])
            return;
        std::vector<std::string> group;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            group.push_back(w);
        } while (w != v);
        if (group.size() < 2)
            return;
        std::sort(group.begin(), group.end());
        std::string text;
        for (const std::string& part : group)
            text += (text.empty() ? "" : " + ") + part;
        circles.insert(text);
    };
    for (const auto& [part, includes] : picture)
        if (!index.count(part))
            visit(part);
    return circles;
}

TEST(IncludeCircles, FindsACircleAndOnlyACircle)
{
    const Picture picture = {
        { "A", { "B" } }, { "B", { "C" } }, { "C", { "A" } }, // a circle of three
        { "D", { "A", "E" } }, { "E", {} },                   // leading into it, and a leaf
        { "F", { "G" } }, { "G", { "F" } },                   // two parts needing each other
    };
    EXPECT_EQ(Circles(picture), (std::set<std::string>{ "A + B + C", "F + G" }));
    EXPECT_TRUE(Circles({ { "A", { "B" } }, { "B", {} } }).empty());
}

// The parts still in a circle, each to leave it as its work moves into a
// feature that reaches the window through ports. A part no longer in one
// must leave this list too, so the list never claims more than is true.
const std::set<std::string> kPartsInACircle = {
    "MainComposition", "MainDialog",
};

TEST(IncludeCircles, TheMainWindowsFolderHasNoCircleButThoseListed)
{
    const Folder folder = Draw(fs::path(VORN_SOURCE_DIR) / "app" / "mainwindow");
    ASSERT_GT(folder.picture.size(), 10u);
    EXPECT_TRUE(folder.clashes.empty()) << "two headers named " << folder.clashes.front();
    std::set<std::string> inACircle;
    for (const std::string& circle : Circles(folder.picture)) {
        for (std::size_t at = 0, end = 0; at <= circle.size(); at = end + 3) {
            end = std::min(circle.find(" + ", at), circle.size());
            const std::string part = circle.substr(at, end - at);
            inACircle.insert(part);
            EXPECT_TRUE(kPartsInACircle.count(part)) << part << " is in the circle " << circle;
        }
    }
    for (const std::string& part : kPartsInACircle)
        EXPECT_TRUE(inACircle.count(part)) << "no longer in a circle, take it off the list: " << part;
}

// The window's header is the shell's own: its sources (MainDialog*.cpp
// without a header of their own) and the composition that builds the
// features around it include it; the adapters and features reach the shell
// through its small interfaces.

TEST(IncludeCircles, OnlyTheShellAndTheCompositionIncludeTheWindow)
{
    const fs::path root = fs::path(VORN_SOURCE_DIR) / "app" / "mainwindow";
    std::set<std::string> others;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file())
            continue;
        const std::string name = e.path().filename().string();
        const std::vector<std::string> includes = QuotedIncludes(e.path());
        if (std::find(includes.begin(), includes.end(), "MainDialog.h") == includes.end())
            continue;
        // A shell source is the window's: MainDialog.cpp, or a MainDialog*.cpp
        // without a header of its own (the key and MIDI hosts have theirs).
        const bool shell = name == "MainDialog.cpp" ||
                           (name.rfind("MainDialog", 0) == 0 && e.path().extension() == ".cpp" &&
                            e.path().parent_path() == root && !fs::exists(fs::path(e.path()).replace_extension(".h")));
        if (!shell && name != "MainComposition.cpp")
            others.insert(name);
    }
    EXPECT_EQ(others, std::set<std::string>{});
}

// File by file (only headers are ever included, so only they can close a
// circle), the folder has none at all.
TEST(IncludeCircles, NoHeaderOfTheMainWindowsFolderIncludesItselfBack)
{
    const fs::path root = fs::path(VORN_SOURCE_DIR) / "app" / "mainwindow";
    std::set<std::string> headers;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".h")
            headers.insert(e.path().filename().string());
    Picture picture;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".h")
            for (const std::string& name : QuotedIncludes(e.path()))
                if (headers.count(name))
                    picture[e.path().filename().string()].insert(name);
    ASSERT_GT(picture.size(), 10u);
    EXPECT_EQ(Circles(picture), std::set<std::string>{});
}

} // namespace

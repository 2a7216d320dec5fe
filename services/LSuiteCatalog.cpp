#include "LSuiteCatalog.h"

#include "LMakerServices.h"
#include "LSurvey.h"

#include <strings.h>

const LSuiteProgram arProgTable[] = {
    {"Tovik", "Tovik Audio Editor", "toviksetup", "tovik/index", 221,
     "Record, edit and restore sound files: cut, fade, normalise and apply effects to music and voice."},
    {"Marrow", "Marrow Multitrack Studio", "marrowsetup", "marrow/index", 48,
     "Mix many tracks of audio and instruments, add effects and export the finished song."},
    {"Quillet", "Quillet Audio Converter", "quilletsetup", "quillet/index", 0,
     "Convert sound files between formats in batches, keeping tags and folder layout."},
    {"Brannock", "Brannock Tone Generator", "brannocksetup", "+brannock/index", 0,
     "Make test tones, sweeps and noise for measuring and tuning sound systems."},
    {"Sayle", "Sayle Sound Recorder", "saylesetup", "sayle/index", 0,
     "Record from any input on a timer or when sound starts, and save straight to a compressed file."},
    {"Ferrule", "Ferrule Disc Burner", "ferrulesetup", "ferrule/index", 0,
     "Write audio discs and data discs from your playlists and folders."},
    {"Lantern", "Lantern Video Editor", "lanternsetup", "lantern/index", 30,
     "Cut and join video clips, add titles and a sound track, and export for the web."},
    {"Kestrel", "Kestrel Media Converter", "kestrelsetup", "+kestrel/index", 0,
     "Convert video files for phones, players and the web."},
    {"Osier", "Osier Photo Slideshow", "osiersetup", "osier/index", 0,
     "Turn photos and music into a slideshow video."},
    {"", "", "", "", 0, ""},
};

const LSuiteTopic arTopicTable[] = {
    {"Audio", "Tovik", "Edit a recording"},
    {"Audio", "Tovik", "Remove noise from a track"},
    {"Audio", "Quillet", "Convert music to another format"},
    {"Audio", "Sayle", "Record from a turntable"},
    {"Audio", "Marrow", "Make a multitrack mix"},
    {"Audio", "Brannock", "Generate a test tone"},
    {"Music", "Marrow", "Record a song"},
    {"Music", "Ferrule", "Burn a mix to disc"},
    {"Music", "Quillet", "Convert a playlist"},
    {"Video", "Lantern", "Edit a video"},
    {"Video", "Kestrel", "Convert a video for a phone"},
    {"Video", "Osier", "Make a slideshow"},
    {"Video", "Lantern", "Add music to a video"},
    {nullptr, nullptr, nullptr},
};

namespace {

bool SameNoCase(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// True when a belongs before b in the product list.
bool Before(const LSuiteEntry& a, const LSuiteEntry& b)
{
    if (a.installed != b.installed)
        return !a.installed;
    const int32_t wa = a.program->weight;
    const int32_t wb = b.program->weight;
    if ((wa != 0) != (wb != 0))
        return wa != 0;
    if (wa != 0)
        return wa > wb;
    return strcasecmp(a.program->title, b.program->title) < 0;
}

} // namespace

const LSuiteProgram* LSuiteEntryList::FindProgram(const LSuiteProgram* programs, const char* buildKey)
{
    for (const LSuiteProgram* p = programs; p->title != nullptr && p->title[0] != '\0'; ++p)
        if (SameNoCase(p->buildKey, buildKey))
            return p;
    return nullptr;
}

bool LSuiteEntryList::AddTopic(const LSuiteTopic& topic, const LSuiteProgram* programs, LSuiteInstalledFn installed)
{
    const LSuiteProgram* program = FindProgram(programs, topic.buildKey);
    if (program == nullptr)
        return false;
    LSuiteEntry* entry = nullptr;
    for (LSuiteEntry& e : m_entries)
        if (e.program == program)
            entry = &e;
    if (entry == nullptr) {
        LSuiteEntry made{program, installed != nullptr && installed(program->buildKey), {}, {}, {}};
        auto at = m_entries.begin();
        while (at != m_entries.end() && !Before(made, *at))
            ++at;
        entry = &*m_entries.insert(at, std::move(made));
    }
    entry->tasks.push_back(LSuiteTask{&topic, program, {}});
    return true;
}

std::vector<std::string> LSuiteCategories(const LSuiteTopic* topics)
{
    std::vector<std::string> out;
    for (const LSuiteTopic* t = topics; t->category != nullptr && t->category[0] != '\0'; ++t) {
        bool known = false;
        for (const std::string& c : out)
            known = known || SameNoCase(c.c_str(), t->category);
        if (!known)
            out.emplace_back(t->category);
    }
    return out;
}

std::vector<int> LSuiteTopicsOfCategory(const char* category, const LSuiteTopic* topics)
{
    std::vector<int> out;
    for (int i = 0; topics[i].category != nullptr && topics[i].category[0] != '\0'; ++i)
        if (SameNoCase(topics[i].category, category))
            out.push_back(i);
    return out;
}

std::vector<int> LSuitePickFeatured(const std::vector<int>& rows, std::mt19937& random)
{
    std::vector<int> pool = rows;
    std::vector<int> out;
    while (out.size() < 3 && !pool.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        const std::size_t i = pick(random);
        out.push_back(pool[i]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

std::string LSuiteSearchURL(const char* typed)
{
    std::string text(typed != nullptr ? typed : "");
    if (text.size() > 259)
        text.resize(259);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::string encoded = LSurveyEscape(text);
    if (encoded.size() > 259) {
        encoded.resize(259);
        // Never leave half an escape at the cut.
        const std::size_t percent = encoded.rfind('%');
        if (percent != std::string::npos && percent + 3 > encoded.size())
            encoded.resize(percent);
    }
    char search[kMakerURLBytes];
    if (!LMakerServiceGetURL(LMakerService::Search, ("cgi-bin/search.exe?q=" + encoded).c_str(), search, sizeof search))
        return {};
    std::string url(search);
    char site[260];
    if (LMakerServiceGetHost(LMakerService::SecondWebSite, site)) {
        std::string host(site);
        const std::size_t scheme = host.find("://");
        host = host.substr(scheme == std::string::npos ? 0 : scheme + 3);
        while (!host.empty() && host.back() == '/')
            host.pop_back();
        url += "&site=" + LSurveyEscape(host);
    }
    return url.size() < kMakerURLBytes ? url : std::string();
}

std::string LSuiteProgramPageURL(const LSuiteProgram& program)
{
    const char* key = program.webPageKey != nullptr ? program.webPageKey : "";
    const bool second = key[0] == '+';
    char url[kMakerURLBytes];
    if (!LMakerServiceGetURL(second ? LMakerService::SecondWebSite : LMakerService::WebSite, second ? key + 1 : key, url,
                             sizeof url))
        return {};
    return url;
}

int LSuiteEntryHeight(int titleHeight, int descriptionHeight)
{
    if (titleHeight + descriptionHeight + 1 < 24)
        return 36;
    return titleHeight + descriptionHeight + 13;
}

LSuiteRect LSuiteButtonRect(int w, int y, int h)
{
    const int middle = y + h / 2;
    return LSuiteRect{w - 86, middle - 12, w - 8, middle + 12};
}

// What the extended M3U and PLS forms write beside each path: the track's
// title from its tags and its length from the opened file.
#include "LAudioTagData.h"
#include "LGenSourceOpenInterfaceProcess.h"
#include "LPlayList.h"
#include "LPlayListText.h"
#include "ProcessGenSourceOpenSource.h"

std::string LPlayList::GetTrackTitle(const char* path) const
{
    if (!path || !path[0])
        return std::string();
    LAudioTagData tags;
    tags.ReadTags(path, LAudioTagData::kWavKindAll);
    const std::string title = tags.GetParm("TITLE", "");
    const std::string artist = tags.GetParm("ARTIST", "");
    if (!title.empty() && !artist.empty())
        return artist + " - " + title;
    return playlisttext::NameWithoutExtension(path);
}

int LPlayList::GetTrackTimeSeconds(LProcessInterface& job, const char* path) const
{
    if (!path || !path[0])
        return 0;
    LSoundSource source;
    LGenSourceOpenInterfaceProcess open(job);
    if (ProcessGenSourceOpenSource(source, path, open, true, "") != kProcessDone)
        return 0;
    const int64_t frames = source.GetEndSample();
    const int64_t rate = source.GetSampleRate();
    if (rate < 1 || frames < 0)
        return 0;
    return int(frames / rate);
}

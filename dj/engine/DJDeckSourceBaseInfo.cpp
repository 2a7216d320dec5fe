#include "DJDeckSourceBaseInfo.h"

signed char DJAddLevels(signed char level, signed char gain)
{
    const int sum = int(level) + int(gain);
    if (sum <= DJDeckSourceBaseInfo::kSilenceDb)
        return DJDeckSourceBaseInfo::kSilenceDb;
    if (sum >= DJDeckSourceBaseInfo::kLoudestDb)
        return DJDeckSourceBaseInfo::kLoudestDb;
    return static_cast<signed char>(sum);
}

DJDeckSourceBaseInfo::DJDeckSourceBaseInfo() : records(new Record[kRecordCount])
{
    for (int i = 0; i < kRecordCount; ++i)
        records[i].levels[0] = LdB<signed char>(kSilenceDb);
}

DJLevels DJDeckSourceBaseInfo::Stereo(signed char left, signed char right)
{
    DJLevels levels;
    levels.SetCount(2);
    levels[0] = LdB<signed char>(left);
    levels[1] = LdB<signed char>(right);
    return levels;
}

void DJDeckSourceBaseInfo::AddLevels(const LSoundTime& start, const LSoundTime& end, const DJLevels& levels)
{
    if (scratching && start.GetMilliseconds() == lastStartTime.GetMilliseconds())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    Record& record = records[writeIndex];
    record.start = start;
    record.end = end;
    record.levels = levels;
    for (int channel = 0; channel < 2; ++channel)
        record.levels[channel] = LdB<signed char>(DJAddLevels(levels[channel].Get(), GetVolume().Get()));
    writeIndex = (writeIndex + 1) % kRecordCount;
    if (writeIndex == readIndex)
        readIndex = (readIndex + 1) % kRecordCount;
    lastStartTime = start;
}

DJLevels DJDeckSourceBaseInfo::GetLevelsFromSoundTime(const LSoundTime& t) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (readIndex == writeIndex)
        return Stereo(kSilenceDb, kSilenceDb);
    DJLevels result = Stereo(0, 0);
    const int ms = t.GetMilliseconds();
    for (int i = readIndex; i != writeIndex; i = (i + 1) % kRecordCount) {
        const Record& record = records[i];
        if (record.start.GetMilliseconds() > ms || ms > record.end.GetMilliseconds())
            continue;
        for (int channel = 0; channel < 2; ++channel) {
            signed char level = record.levels[channel].Get();
            if (level > kMeterTopDb)
                level = kMeterTopDb;
            else if (level < kMeterBelowRangeDb)
                level = kMeterFloorDb;
            result[channel] = LdB<signed char>(level);
        }
    }
    return result;
}

DJLevels DJDeckSourceBaseInfo::GetScratchLevel()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (readIndex == writeIndex)
        return Stereo(kSilenceDb, kSilenceDb);
    const int newest = (writeIndex + kRecordCount - 1) % kRecordCount;
    const Record& record = records[newest];
    DJLevels result = Stereo(record.levels[0].Get(), record.levels[1].Get());
    readIndex = writeIndex;
    return result;
}

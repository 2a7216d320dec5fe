// Stored sample data comes straight from files: every reader must take any bytes,
// and every writer any graph sample, without undefined behaviour. Bytes read as
// 8-bit, 16-bit or A-law must also write back unchanged (24-bit keeps only 20 bits).
#include "LConvertSamples.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

template <class T>
void ReadAll(const uint8_t* data, size_t size, std::vector<int>& samples)
{
    const size_t count = size / sizeof(T);
    std::vector<T> stored(count);
    if (count)
        std::memcpy(stored.data(), data, count * sizeof(T));
    samples.resize(count);
    ConvertSamplesIn(samples.data(), stored.data(), static_cast<int>(count));
}

template <class T>
std::vector<T> WriteAll(const std::vector<int>& samples)
{
    std::vector<T> stored(samples.size());
    ConvertSamplesOut(stored.data(), samples.data(), static_cast<int>(samples.size()));
    return stored;
}

template <class T>
void ExpectRoundTrip(const uint8_t* data, size_t size)
{
    std::vector<int> samples;
    ReadAll<T>(data, size, samples);
    const std::vector<T> back = WriteAll<T>(samples);
    if (!back.empty() && std::memcmp(back.data(), data, back.size() * sizeof(T)) != 0)
        std::abort();
}

void WriteEverywhere(const std::vector<int>& samples)
{
    WriteAll<LSFU8>(samples);
    WriteAll<LSFBE8>(samples);
    WriteAll<LSF16>(samples);
    WriteAll<LSFBE16>(samples);
    WriteAll<LSFLE24>(samples);
    WriteAll<LSFBE24>(samples);
    WriteAll<LSF32>(samples);
    WriteAll<LSFBE32>(samples);
    WriteAll<LSFF32>(samples);
    WriteAll<LSFULAW>(samples);
    WriteAll<LSFALAW>(samples);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    ++data;
    --size;
    std::vector<int> samples;
    switch (kind % 13) {
    case 0: ReadAll<LSFU8>(data, size, samples); break;
    case 1: ReadAll<LSFS8>(data, size, samples); break;
    case 2: ReadAll<LSF16>(data, size, samples); break;
    case 3: ReadAll<LSFBE16>(data, size, samples); break;
    case 4: ReadAll<LSFLE24>(data, size, samples); break;
    case 5: ReadAll<LSFBE24>(data, size, samples); break;
    case 6: ReadAll<LSF32>(data, size, samples); break;
    case 7: ReadAll<LSFBE32>(data, size, samples); break;
    case 8: ReadAll<LSFF32>(data, size, samples); break;
    case 9: ReadAll<LSFFRE32>(data, size, samples); break;
    case 10: ReadAll<LSFF64>(data, size, samples); break;
    case 11: ReadAll<LSFULAW>(data, size, samples); break;
    default: ReadAll<LSFALAW>(data, size, samples); break;
    }
    WriteEverywhere(samples);
    // Raw bytes as graph samples reach the writers' extremes.
    ReadAll<LSFF32>(data, size, samples);
    std::vector<int> raw(size / sizeof(int));
    if (!raw.empty())
        std::memcpy(raw.data(), data, raw.size() * sizeof(int));
    WriteEverywhere(raw);

    ExpectRoundTrip<LSFU8>(data, size);
    ExpectRoundTrip<LSF16>(data, size);
    ExpectRoundTrip<LSFBE16>(data, size);
    ExpectRoundTrip<LSFALAW>(data, size);
    return 0;
}

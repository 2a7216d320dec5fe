#pragma once
// Work over a big list cut into parts run side by side: the first part on
// the calling thread, each other on a thread of its own, returning when all
// are done. For list work the window would otherwise do alone while it
// waits (keying a column, scanning a search); the parts must only read what
// they share and write what is their own.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// Parts for count items with at least leastPerPart in each, at most
// mostParts and no more than the processors.
inline unsigned LPartsFor(std::size_t count, std::size_t leastPerPart, unsigned mostParts)
{
    const std::size_t byCount = std::max<std::size_t>(1, count / leastPerPart);
    return unsigned(std::min<std::size_t>({ mostParts, std::max(1u, std::thread::hardware_concurrency()), byCount }));
}

// Where part of parts starts among count items (part == parts: the end).
inline std::size_t LPartStart(std::size_t count, unsigned parts, unsigned part)
{
    return count * part / parts;
}

// Calls work(part, begin, end) for each part of count items.
template <class Work>
void LRunInParts(std::size_t count, unsigned parts, Work&& work)
{
    parts = std::max(parts, 1u);
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (unsigned t = 1; t < parts; ++t)
        helpers.emplace_back([&work, count, parts, t] {
            work(t, LPartStart(count, parts, t), LPartStart(count, parts, t + 1));
        });
    work(0u, std::size_t(0), LPartStart(count, parts, 1));
    for (std::thread& helper : helpers)
        helper.join();
}

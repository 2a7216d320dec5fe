/*
 * Builds a zip archive in memory from a list of entries. File, Folder, Link and FileDeclaring only
 * append to m_entries; Bytes then lays out the local headers with their data, the central
 * directory and the end record, and Write puts the result on disk. Names are stored unchecked and
 * in the order added, and Bytes changes nothing, so it can be called repeatedly.
 */
#pragma once
// A stored (uncompressed) zip archive written byte by byte, with Unix modes,
// so that hostile names and links can be put in as they are.

#include "LTestFolder.h"

#include <cstdint>
#include <string>
#include <vector>

class LTestZipWriter {
public:
    void File(const std::string& name, const std::string& data, uint32_t mode = 0100644) { Add(name, data, mode); }
    void Folder(const std::string& name) { Add(name, "", 040755); }
    // A link is an entry whose data is the target path and whose mode carries the symlink type
    // bits.
    void Link(const std::string& name, const std::string& target) { Add(name, target, 0120777); }
    // A file whose headers declare an unpacked size other than its own.
    void FileDeclaring(const std::string& name, const std::string& data, uint32_t declaredSize)
    {
        Add(name, data, 0100644);
        m_entries.back().declared = declaredSize;
        m_entries.back().hasDeclared = true;
    }

    std::string Bytes() const
    {
        std::string central;
        std::string local;
        for (const Entry& e : m_entries) {
            // Taken before this entry's header is appended, as the central record must point at
            // it. A first entry "a.txt" holding "hi" takes 30 + 5 + 2 bytes, so the second starts
            // at 37.
            uint32_t offset = uint32_t(local.size());
            uint32_t crc = Crc32(e.data);
            Put32(local, 0x04034b50);
            Put16(local, 20); Put16(local, 0); Put16(local, 0); Put16(local, 0); Put16(local, 0x21);
            // Only the unpacked size is replaced, in both headers alike; the packed size and CRC
            // still describe the real data.
            const uint32_t unpacked = e.hasDeclared ? e.declared : uint32_t(e.data.size());
            Put32(local, crc); Put32(local, uint32_t(e.data.size())); Put32(local, unpacked);
            Put16(local, uint16_t(e.name.size())); Put16(local, 0);
            local += e.name + e.data;
            Put32(central, 0x02014b50);
            // The high byte 3 marks a Unix host, which tells readers to take the mode from the
            // upper 16 bits of the external attributes written below.
            Put16(central, (3 << 8) | 20); Put16(central, 20); Put16(central, 0); Put16(central, 0);
            Put16(central, 0); Put16(central, 0x21);
            Put32(central, crc); Put32(central, uint32_t(e.data.size())); Put32(central, unpacked);
            Put16(central, uint16_t(e.name.size())); Put16(central, 0); Put16(central, 0); Put16(central, 0);
            Put16(central, 0); Put32(central, e.mode << 16); Put32(central, offset);
            central += e.name;
        }
        std::string end;
        Put32(end, 0x06054b50);
        Put16(end, 0); Put16(end, 0);
        Put16(end, uint16_t(m_entries.size())); Put16(end, uint16_t(m_entries.size()));
        Put32(end, uint32_t(central.size())); Put32(end, uint32_t(local.size())); Put16(end, 0);
        return local + central + end;
    }
    bool Write(const std::string& path) const { return WriteTestFile(path, Bytes()); }

private:
    struct Entry {
        std::string name, data;
        uint32_t mode;
        uint32_t declared = 0;
        bool hasDeclared = false;
    };
    void Add(const std::string& name, const std::string& data, uint32_t mode)
    {
        m_entries.push_back({name, data, mode, 0, false});
    }
    // Zip fields are little-endian, so the low byte goes first: 0x04034b50 comes out as 50 4b 03
    // 04.
    static void Put16(std::string& s, uint16_t v) { s += char(v & 0xff); s += char(v >> 8); }
    static void Put32(std::string& s, uint32_t v) { Put16(s, uint16_t(v & 0xffff)); Put16(s, uint16_t(v >> 16)); }
    static uint32_t Crc32(const std::string& data)
    {
        uint32_t crc = 0xffffffffu;
        for (unsigned char c : data) {
            crc ^= c;
            // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
        }
        return ~crc;
    }
    std::vector<Entry> m_entries;
};

#pragma once

// Stored sample types: each holds exactly one sample laid out byte for byte as in the
// file (no padding, byte alignment), so an array of them is the raw sample data.

struct LSFU8 {  // unsigned 8-bit, 128 is silence
    unsigned char b[1];
};
struct LSFS8 {  // signed 8-bit
    unsigned char b[1];
};
struct LSFBE8 {  // signed 8-bit, as AIFF writes it
    unsigned char b[1];
};
struct LSF16 {  // signed 16-bit little-endian
    unsigned char b[2];
};
struct LSFBE16 {  // signed 16-bit big-endian
    unsigned char b[2];
};
struct LSFLE24 {  // signed 24-bit little-endian
    unsigned char b[3];
};
struct LSFBE24 {  // signed 24-bit big-endian
    unsigned char b[3];
};
struct LSF32 {  // signed 32-bit little-endian
    unsigned char b[4];
};
struct LSFBE32 {  // signed 32-bit big-endian
    unsigned char b[4];
};
struct LSFF32 {  // IEEE single little-endian, nominal range ±1.0
    unsigned char b[4];
};
struct LSFFRE32 {  // IEEE single big-endian, nominal range ±1.0
    unsigned char b[4];
};
struct LSFF64 {  // IEEE double little-endian, nominal range ±1.0
    unsigned char b[8];
};

// ITU-T G.711 mu-law code, with levels in the graph's scale (the standard's 16-bit
// values shifted left by 4).
struct LSFULAW {
    unsigned char code;

    int Get() const;
    void Set(int sample);
};

// ITU-T G.711 A-law code, in the graph's scale.
struct LSFALAW {
    unsigned char code;

    // Segment step sizes.
    static constexpr int D[8] = {256, 256, 512, 1024, 2048, 4096, 8192, 16384};

    int Get() const;
    void Set(int sample);
};

static_assert(sizeof(LSFU8) == 1 && sizeof(LSFS8) == 1 && sizeof(LSFBE8) == 1);
static_assert(sizeof(LSF16) == 2 && sizeof(LSFBE16) == 2);
static_assert(sizeof(LSFLE24) == 3 && sizeof(LSFBE24) == 3);
static_assert(sizeof(LSF32) == 4 && sizeof(LSFBE32) == 4 && sizeof(LSFF32) == 4 && sizeof(LSFFRE32) == 4);
static_assert(sizeof(LSFF64) == 8 && sizeof(LSFULAW) == 1 && sizeof(LSFALAW) == 1);

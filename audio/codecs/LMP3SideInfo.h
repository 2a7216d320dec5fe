#pragma once

// Side information of one granule and channel of a Layer III frame.
struct LMP3SideInfo {
    int granule = 0;
    int channel = 0;
    int scfsi = 0;  // four bits, MPEG-1, kept in granule 1's record
    int part2_3_length = 0;
    int big_values = 0;
    int global_gain = 0;
    int scalefac_compress = 0;
    int intensity_scale = 2;  // 0 or 1: right channel of an MPEG-2/2.5 intensity frame, else 2
    int block_type = 0;
    int mixed_block_flag = 0;
    int table_select[3] = {0, 0, 0};
    int subblock_gain[3] = {0, 0, 0};  // times 4
    int region0_count = 0;
    int region1_count = 0;
    int preflag = 0;
    int scalefac_scale = 0;
    int count1table_select = 0;
};

#pragma once

// One entry of an input device list (a device id and its name) or of a
// device's channel list (the channel number and its name). Built fresh on
// every query.
struct LSoundRecordDeviceListItem {
    static constexpr int kNameBytes = 260;

    LSoundRecordDeviceListItem* next = nullptr;
    unsigned long value = 0;
    char name[kNameBytes] {};
};

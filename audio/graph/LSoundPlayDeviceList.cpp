#include "LSoundPlayDeviceList.h"

#include "AudioDevice.h"
#include <cstdio>

LSoundPlayDeviceList::LSoundPlayDeviceList()
{
    // Devices without a name are left out, so the count and every look-up by
    // index agree on the same numbering. A device that cannot be described
    // does not hide the devices after it: the platform lists each on its own.
    Node** tail = &first;
    for (const platform::AudioDeviceInfo& device : platform::AudioDevices::List()) {
        if (device.outputChannels <= 0 || device.name.empty())
            continue;
        Node* node = new Node;
        node->id = device.id;
        std::snprintf(node->name, sizeof node->name, "%s", device.name.c_str());
        *tail = node;
        tail = &node->next;
    }
}

LSoundPlayDeviceList::~LSoundPlayDeviceList()
{
    while (first) {
        Node* next = first->next;
        delete first;
        first = next;
    }
}

int LSoundPlayDeviceList::Count() const
{
    int count = 0;
    for (const Node* node = first; node; node = node->next)
        ++count;
    return count;
}

const LSoundPlayDeviceList::Node* LSoundPlayDeviceList::At(int index) const
{
    if (index < 1)
        return nullptr;
    const Node* node = first;
    for (int i = 1; node && i < index; ++i)
        node = node->next;
    return node;
}

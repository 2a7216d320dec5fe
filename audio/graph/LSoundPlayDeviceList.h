#pragma once

#include <cstdint>

// The output devices present now, in the sound system's order: a singly linked
// list built by the constructor and freed by the destructor. Only devices with
// output channels and a name are listed.
class LSoundPlayDeviceList {
public:
    static constexpr int kNameBytes = 260;

    struct Node {
        Node* next = nullptr;
        uint32_t id = 0;
        char name[kNameBytes] {};
    };

    LSoundPlayDeviceList();
    ~LSoundPlayDeviceList();
    LSoundPlayDeviceList(const LSoundPlayDeviceList&) = delete;
    LSoundPlayDeviceList& operator=(const LSoundPlayDeviceList&) = delete;

    const Node* First() const { return first; }
    int Count() const;
    // The index-th node (1-based); null when there is none.
    const Node* At(int index) const;

private:
    Node* first = nullptr;
};

/*
 * Carries a notification to the main thread as a heap object that owns a copy of the data, so the
 * sender may reuse its buffer at once.
 */
#include "LQueuedNotifyDataHandler.h"

#include <cstring>

LQueuedNotifyDataHandlerData::LQueuedNotifyDataHandlerData(LQueuedNotifyDataHandler& handler, uint32_t id,
                                                           const void* data, uint32_t size)
    : m_handler(handler), m_id(id), m_data(nullptr), m_size(size)
{
    // Null data stays null; a size of 0 with a non-null pointer gives an empty array.
    if (data != nullptr) {
        m_data = new uint8_t[size];
        if (size > 0)
            memcpy(m_data, data, size);
    }
}

LQueuedNotifyDataHandlerData::~LQueuedNotifyDataHandlerData()
{
    delete[] m_data;
}

void LQueuedNotifyDataHandlerData::MainThreadFunction()
{
    // A handler that keeps the data must copy it, as the destructor frees m_data.
    m_handler.EvQueuedNotifyData(m_id, m_data, m_size);
}

void LQueuedNotifyDataHandler::PostNotifyFromSender(uint32_t id, const void* data, uint32_t size)
{
    m_channel.RunOnMainThread(new LQueuedNotifyDataHandlerData(*this, id, data, size));
}

void LQueuedNotifyDataHandler::QueuedNotifyDataHandlerDestroy()
{
    // Queued objects refer to this handler, so this must run before it is destroyed.
    m_channel.FlushAndDisable();
}

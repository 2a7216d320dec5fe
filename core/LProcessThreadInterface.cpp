/*
 * Hands each report to the worker thread's interface first and then, if there is a receiver, posts
 * a copy for the main thread.
 */
#include "LProcessThreadInterface.h"

#include <cstring>

void LProcessThreadInterface::SetError(const char* text)
{
    // strlen below needs a real string: "Done" is posted as 5 bytes, a null text as 1.
    if (text == nullptr)
        text = "";
    m_inner->SetError(text);
    if (m_receiver)
        m_receiver->PostNotifyFromSender(kNotifyError, text, uint32_t(strlen(text) + 1));
}

void LProcessThreadInterface::SetStatus(const char* text, int line)
{
    if (text == nullptr)
        text = "";
    m_inner->SetStatus(text, line);
    if (m_receiver == nullptr)
        return;
    // Zero-filled, and strncpy stops one byte short, so the text ends in a NUL even when cut.
    StatusRecord record {};
    strncpy(record.text, text, sizeof record.text - 1);
    record.line = line;
    m_receiver->PostNotifyFromSender(kNotifyStatus, &record, sizeof record);
}

void LProcessThreadInterface::SetProgress(double fraction)
{
    m_inner->SetProgress(fraction);
    // The address of a parameter will do because the bytes are copied before PostNotifyFromSender
    // returns.
    if (m_receiver)
        m_receiver->PostNotifyFromSender(kNotifyProgress, &fraction, sizeof fraction);
}

void LProcessThreadInterface::SetProgressIndeterminateOn()
{
    m_inner->SetProgressIndeterminateOn();
    if (m_receiver)
        m_receiver->PostNotifyFromSender(kNotifyIndeterminateOn, nullptr, 0);
}

void LProcessThreadInterface::SetProgressIndeterminateOff()
{
    m_inner->SetProgressIndeterminateOff();
    if (m_receiver)
        m_receiver->PostNotifyFromSender(kNotifyIndeterminateOff, nullptr, 0);
}

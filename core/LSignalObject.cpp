/*
 * Makes the pipe behind a signal object; non-blocking ends keep Set from stalling on a full pipe
 * and let Reset stop at an empty one.
 */
#include "LSignalObject.h"

#include <fcntl.h>
#include <unistd.h>

LSignalObject::LSignalObject()
{
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_readDescriptor = ends[0];
        m_writeDescriptor = ends[1];
    }
}

LSignalObject::~LSignalObject()
{
    if (m_readDescriptor >= 0)
        close(m_readDescriptor);
    if (m_writeDescriptor >= 0)
        close(m_writeDescriptor);
}

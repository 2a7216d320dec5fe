/*
 * Takes its own reference to a decoded picture and exposes the pixels through pData.
 */
#include "LImageBufferStoreFFMPEG.h"

LImageBufferStoreFFMPEG::LImageBufferStoreFFMPEG(const platform::FFmpegLibrary& ffmpeg,
                                                 std::shared_ptr<LFFMPEGSourceManager> manager,
                                                 const AVFrame* picture, bool planar)
    : m_ffmpeg(ffmpeg), m_manager(std::move(manager))
{
    m_picture = m_ffmpeg.av_frame_alloc();
    if (!m_picture)
        return;
    if (m_ffmpeg.av_frame_ref(m_picture, picture) < 0) {
        // This also nulls m_picture, so the destructor skips it and Holds returns false.
        m_ffmpeg.av_frame_free(&m_picture);
        return;
    }
    if (planar) {
        for (int i = 0; i < 3; ++i)
            m_planes[i] = m_picture->data[i];
        // Points into this object, so it is valid only while the store lives.
        pData = reinterpret_cast<uint8_t*>(m_planes);
    } else {
        pData = m_picture->data[0];
    }
}

LImageBufferStoreFFMPEG::~LImageBufferStoreFFMPEG()
{
    // m_manager is released only after this body, so the manager outlasts the free.
    if (m_picture)
        m_ffmpeg.av_frame_free(&m_picture);
}

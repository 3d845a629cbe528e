/*
 * Moves bytes through a C stream and tracks in m_owned whether that stream is to be closed here.
 * Open sets both members together, and Close resets both, so a repeated Close does nothing. Read
 * and Write answer 0 when there is no stream.
 */
#include "framework/File.h"

CFile::CFile()
    : m_stream(nullptr), m_owned(0)
{
}

CFile::CFile(FILE* stream)
    : m_stream(stream), m_owned(0)
{
}

CFile::CFile(const char* path, const char* mode)
    : m_stream(nullptr), m_owned(0)
{
    Open(path, mode);
}

CFile::~CFile()
{
    Close();
}

int CFile::Open(const char* path, const char* mode)
{
    // Lets go of the earlier stream first, even when the new open then fails.
    Close();
    if (!path || !mode)
        return 0;
    m_stream = fopen(path, mode);
    m_owned = m_stream ? 1 : 0;
    return m_stream ? 1 : 0;
}

int CFile::IsOpen() const
{
    return m_stream ? 1 : 0;
}

FILE* CFile::GetStream() const
{
    return m_stream;
}

int CFile::Read(void* buffer, int count)
{
    if (!m_stream || !buffer || count <= 0)
        return 0;
    // With an element size of 1, the element count fread returns is a byte count.
    return (int)fread(buffer, 1, (size_t)count, m_stream);
}

int CFile::Write(const void* buffer, int count)
{
    if (!m_stream || !buffer || count <= 0)
        return 0;
    return (int)fwrite(buffer, 1, (size_t)count, m_stream);
}

void CFile::Close()
{
    if (m_stream && m_owned)
        fclose(m_stream);
    m_stream = nullptr;
    m_owned = 0;
}

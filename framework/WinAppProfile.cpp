// CWinApp's private-profile (".ini") functions. Apart from WinApp.cpp: the
// linker drops unused members but not the imports they name, and only an
// object that no program asks for is left out with its imports.
#include "framework/WinApp.h"
#include "framework/Format.h"
#include "framework/Limits.h"

CString& CWinApp::GetProfileStringA(const char* section, const char* key,
                                    const char* defaultText, const char* file)
{
    char buffer[kRowBufferSize];
    buffer[0] = 0;
    ::GetPrivateProfileStringA(section, key, defaultText, buffer, sizeof buffer,
                               file != nullptr ? file : m_profileName);
    m_profileString = buffer;
    return m_profileString;
}

int CWinApp::GetProfileIntA(const char* section, const char* key, int defaultValue,
                            const char* file)
{
    return ::GetPrivateProfileIntA(section, key, defaultValue,
                                   file != nullptr ? file : m_profileName);
}

int CWinApp::WriteProfileInt(const char* section, const char* key, int value, const char* file)
{
    char text[16];
    VekFormat(text, sizeof text, "%d", value);
    return ::WritePrivateProfileStringA(section, key, text,
                                        file != nullptr ? file : m_profileName);
}

int CWinApp::WriteProfileStringA(const char* section, const char* key, const char* text,
                                 const char* file)
{
    return ::WritePrivateProfileStringA(section, key, text,
                                        file != nullptr ? file : m_profileName);
}

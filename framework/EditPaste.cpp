// CEdit::Paste, apart from Edit.cpp: the linker drops unused members but not
// the imports they name, and the clipboard calls are needed only by a
// program that pastes.
#include "framework/Edit.h"

void CEdit::Paste()
{
    if (!::OpenClipboard(m_hwnd))
        return;
    HANDLE data = ::GetClipboardData(CF_TEXT);
    if (data != nullptr) {
        const char* text = (const char*)::GlobalLock(data);
        if (text != nullptr) {
            ::SetWindowTextA(m_hwnd, text);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
}

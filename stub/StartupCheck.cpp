#include "stub/StartupCheck.h"

#include <windows.h>

#include <new>

#include "package/PackageCheck.h"
#include "stub/VerifyDlg.h"
#include "stub/resource.h"

// A test build slows the check down, so that its window can be seen on a
// small package.
#ifndef STUB_CHECK_PAUSE_MS
#define STUB_CHECK_PAUSE_MS 0
#endif

namespace {

// A check that ends within this time shows no window at all.
const DWORD kQuietMs = 1000;

class CVerifyWindow : public CCheckProgress
{
public:
    explicit CVerifyWindow(int window) : m_window(window), m_start(::GetTickCount()), m_dialog(nullptr) {}
    virtual ~CVerifyWindow()
    {
        if (m_dialog == nullptr)
            return;
        m_dialog->EndDialog(0);
        m_dialog->DestroyWindow();
        delete m_dialog;
    }

    virtual void Checked(uint64_t done, uint64_t total)
    {
        if (STUB_CHECK_PAUSE_MS > 0)
            ::Sleep(STUB_CHECK_PAUSE_MS);
        if (!m_window || total == 0)
            return;
        if (m_dialog == nullptr) {
            if (::GetTickCount() - m_start < kQuietMs)
                return;
            m_dialog = new (std::nothrow) CVerifyDlg;
            if (m_dialog == nullptr)
                return;
            if (m_dialog->Create(IDD_VERIFY, nullptr) != 1) {
                m_window = 0;
                delete m_dialog;
                m_dialog = nullptr;
                return;
            }
            m_dialog->ShowWindow(SW_SHOW);
        }
        // In double: the runtime's 64-bit division would be linked for it alone.
        m_dialog->SetPercent(static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
    }

private:
    int m_window;
    DWORD m_start;
    CVerifyDlg* m_dialog;    // owned; made once the check has run kQuietMs
};

}  // namespace

int CheckPackageAtStart(CProjectRecord& record, int window)
{
    CVerifyWindow progress(window);
    return VerifyPackage(record, &progress, nullptr);
}

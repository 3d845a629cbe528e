#include "engine/InstallSession.h"

#include "engine/RemovalRun.h"
#include "framework/TextCodec.h"
#include "package/PackageCheck.h"
#include "package/SameName.h"
#include "platform/Platform.h"

CInstallSession::CInstallSession()
    : m_engine(m_record), m_packageSound(0), m_recovered(0), m_removalFinished(0), m_textsUnshown(0)
{
}

int CInstallSession::Open(const char* exePath)
{
    if (OpenRecord(exePath))
        Prepare(CInstallScope::Machine());
    return m_packageSound;
}

int CInstallSession::OpenRecord(const char* exePath)
{
    // The run's texts are UTF-8 where the programs run in UTF-8.
    SetUtf8Names(PlatRunsUtf8());
    m_packageSound = m_record.OpenToFirstBody(exePath, &m_readmeText, &m_licenceText);
    // The texts are in the run's encoding before anything looks at them
    // (the journal's and the Uninstall key's names come from the product).
    if (m_packageSound) {
        const int encoding = ReadPackageExtension(m_record) ? m_record.m_stream.Extension().textEncoding : kTextCp1252;
        const int decoded = m_record.DecodeTexts(encoding, &m_readmeText, &m_licenceText);
        m_textsUnshown = decoded < 0;
        m_packageSound = decoded > 0;
    }
    return m_packageSound;
}

void CInstallSession::Prepare(const CInstallScope& scope)
{
    m_engine.SetScope(scope);
    m_record.UseUserProgramFiles(scope.GetKind() == CInstallScope::kUser);
    // An interrupted run of this product is undone (or finished) first, so
    // that the earlier installation found next is whole. A reinstallation
    // or upgrade starts where the product already is; so does a removal
    // left half done, which is finished, so that what is installed next is
    // not half removed later.
    if (m_packageSound) {
        m_recovered = m_engine.Recover();
        m_removalFinished = CRemovalRun::FinishInterrupted(m_engine.Scope(), m_record.m_product);
        m_engine.OfferDestination();
    }
}

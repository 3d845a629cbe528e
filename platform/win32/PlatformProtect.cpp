// The install log's access rights on Win32, which the installer sets.
//
// Every call here lives in ADVAPI32, which the programs import already for
// the registry, and is there on every system the programs run on, so none
// of them is looked up at run time.
#include "platform/Platform.h"

#include <windows.h>
#include <aclapi.h>

namespace {

// The rights of "read and execute" on a file.
const DWORD kReadExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

// The three well-known groups of the DACL, freed by their owner.
struct WellKnownSids
{
    PSID administrators = nullptr;   // S-1-5-32-544
    PSID system = nullptr;           // S-1-5-18
    PSID users = nullptr;            // S-1-5-32-545

    WellKnownSids()
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                      0, &administrators))
            administrators = nullptr;
        if (!AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system))
            system = nullptr;
        if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                      &users))
            users = nullptr;
    }
    ~WellKnownSids()
    {
        const PSID sids[] = {administrators, system, users};
        for (PSID sid : sids) {
            if (sid != nullptr)
                FreeSid(sid);
        }
    }
    int Complete() const { return administrators != nullptr && system != nullptr && users != nullptr; }
};

}  // namespace

int PlatProtectFile(const char* path)
{
    WellKnownSids sids;
    if (!sids.Complete())
        return 0;
    // Three access-allowed entries, each an ACE header, a mask and its SID.
    const DWORD size = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                       GetLengthSid(sids.administrators) + GetLengthSid(sids.system) + GetLengthSid(sids.users);
    DWORD buffer[128];
    if (size > sizeof buffer)
        return 0;
    PACL acl = reinterpret_cast<PACL>(buffer);
    if (!InitializeAcl(acl, size, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sids.administrators) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sids.system) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, kReadExecute, sids.users))
        return 0;
    // The owner of a file may always rewrite its DACL; a log that a user made
    // before the installation truncated it would still be theirs.
    char* name = const_cast<char*>(path);
    const DWORD what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    return SetNamedSecurityInfoA(name, SE_FILE_OBJECT, what, sids.administrators, nullptr, acl, nullptr) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

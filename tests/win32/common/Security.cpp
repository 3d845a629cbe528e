/*
 * Turns a file's access list into one line of text, so that a test can compare it with an expected
 * line as plain strings. DaclFact fetches the descriptor, AclEntries walks its entries and SidText
 * names the account of each. ProtectedLogDacl writes the expected line in the same format, so a
 * change to the wording or mask format on one side must be made on the other. Sha256Hex stands
 * apart and shares no state with them.
 */
#include "Security.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <wincrypt.h>

#include <stdio.h>

namespace gd {

std::string SidText(const void* sid)
{
    char* text = nullptr;
    if (sid == nullptr || !ConvertSidToStringSidA((PSID)sid, &text))
        return "";
    std::string result = text;
    // The system allocated the text, so it is copied into result before being released with
    // LocalFree.
    LocalFree(text);
    return result;
}

std::string AclEntries(const ACL* acl)
{
    std::string entries;
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce((PACL)acl, i, &ace))
            break;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
        const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        std::string entry = header->AceType == ACCESS_ALLOWED_ACE_TYPE  ? "allow "
                            : header->AceType == ACCESS_DENIED_ACE_TYPE ? "deny "
                                                                         : "type " + std::to_string(header->AceType) + " ";
        // The SID lies inline at the end of the entry; SidStart is its first word, so its address
        // is the SID's.
        entry += SidText(&allowed->SidStart);
        char mask[16];
        snprintf(mask, sizeof mask, " 0x%lx", (unsigned long)allowed->Mask);
        // The separator goes in front, so the caller can append to "protected" and get, for
        // example, "protected; allow S-1-5-18 0x1f01ff".
        entries += "; " + entry + mask;
    }
    return entries;
}

std::string DaclFact(const std::string& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, &dacl, nullptr, &sd);
    if (error != ERROR_SUCCESS)
        return "unreadable (" + std::to_string(error) + ")";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    // dacl points into sd, so the text must be complete before sd is freed.
    const std::string fact = dacl == nullptr ? "no DACL"
                             : (control & SE_DACL_PROTECTED) ? "protected" + AclEntries(dacl)
                                                             : "inherits" + AclEntries(dacl);
    LocalFree(sd);
    return fact;
}

std::string ProtectedLogDacl()
{
    char text[160];
    snprintf(text, sizeof text, "protected; allow S-1-5-32-544 0x%lx; allow S-1-5-18 0x%lx; allow S-1-5-32-545 0x%lx",
             (unsigned long)FILE_ALL_ACCESS, (unsigned long)FILE_ALL_ACCESS,
             (unsigned long)(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE));
    return text;
}

std::string Sha256Hex(const std::string& bytes)
{
    HCRYPTPROV provider;
    if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return "";
    std::string hex;
    HCRYPTHASH hash;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
        BYTE digest[32];
        DWORD length = sizeof digest;
        if (CryptHashData(hash, (const BYTE*)bytes.data(), (DWORD)bytes.size(), 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0)) {
            for (DWORD i = 0; i < length; ++i) {
                char two[3];
                // Two digits keep the leading zero: byte 10 gives "0a".
                snprintf(two, sizeof two, "%02x", digest[i]);
                hex += two;
            }
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return hex;
}

}  // namespace gd

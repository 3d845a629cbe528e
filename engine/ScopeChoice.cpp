/*
 * Settles whether an installation goes to the machine or to the user, then readies the process for
 * it. ChooseInstallScope looks the product's key up in both scopes and weighs what it finds
 * against the declaration, the switches and elevation; it writes nothing. EnterInstallScope acts
 * on the verdict: it stops on a refusal, hands over to an elevated run, or prepares the session,
 * in that order, so a session is prepared only once scope and rights are settled.
 */
#include "engine/ScopeChoice.h"

#include <string.h>

#include "engine/InstallSession.h"
#include "framework/Limits.h"
#include "package/PackageLayout.h"
#include "platform/Platform.h"

namespace {

// The product's Uninstall key in scope names an uninstall command.
int InstalledIn(const CInstallScope& scope, const char* key)
{
    char command[kLogLineSize];
    return PlatQueryStringValue(scope.Root(), key, scope.UninstallCommandValue(0), command, sizeof command);
}

}  // namespace

ScopeChoice ChooseInstallScope(const char* product, int declared, int allUsers, int currentUser, int elevated)
{
    const CInstallScope user = CInstallScope::User();
    char key[kRowBufferSize];
    // When the key cannot be formatted, the product counts as installed in neither scope, and the
    // other inputs decide alone.
    const int named = user.FormatProductKey(product, key, sizeof key);
    const int inMachine = named && InstalledIn(CInstallScope::Machine(), key);
    const int inUser = named && InstalledIn(user, key);
    // An earlier machine installation keeps its Programs folder: a key that
    // says "machine" put its shortcuts in every user's.
    char value[16];
    const int everyUsers = inMachine && PlatQueryStringValue(PlatRoot::Machine, key, CInstallScope::kScopeValueName,
                                                            value, sizeof value) &&
                           strcmp(value, CInstallScope::kMachineScopeText) == 0;
    // This is both the default kind to install into and the one reported under InstalledElsewhere,
    // so what an existing installation recorded comes before the declaration.
    const CInstallScope::Kind machine = inMachine ? (everyUsers ? CInstallScope::kAllUsers : CInstallScope::kMachine)
                                        : declared < 0 ? CInstallScope::kMachine
                                                       : CInstallScope::kAllUsers;
    ScopeChoice choice = {ScopeVerdict::Install, machine,
                          declared == kScopeEither && !allUsers && !currentUser && !inMachine && !inUser};
    // Without a declared scope (-1), currentUser is refused here while allUsers passes.
    if ((allUsers && currentUser) || (declared != kScopeEither && declared != kScopeUser && currentUser) ||
        (declared == kScopeUser && allUsers)) {
        choice.verdict = ScopeVerdict::SwitchRefused;
        return choice;
    }
    int forUser;
    if (declared == kScopeUser)
        forUser = 1;
    else if (declared != kScopeEither)
        forUser = 0;
    else if (allUsers || currentUser)
        forUser = currentUser;
    else if (inMachine || inUser)
        forUser = !inMachine;   // where it is; installed in both, the machine's
    else
        forUser = !elevated;
    // Take a kScopeEither package installed only for the machine: currentUser gives forUser 1 and
    // so InstalledElsewhere with the machine's kind; no switch gives forUser 0 and installs over
    // it.
    if (forUser) {
        choice.kind = CInstallScope::kUser;
        if (inMachine && !inUser) {
            choice.verdict = ScopeVerdict::InstalledElsewhere;
            choice.kind = machine;
        }
    } else if (inUser && !inMachine) {
        choice.verdict = ScopeVerdict::InstalledElsewhere;
        choice.kind = CInstallScope::kUser;
    }
    return choice;
}

ScopeEntry EnterInstallScope(CInstallSession& session, const char* commandLine, int allUsers, int currentUser,
                             ScopeChoice* choice, uint32_t* exitCode)
{
    const PackageExtension& extension = session.m_record.m_stream.Extension();
    const int elevated = PlatIsElevated();
    *choice = ChooseInstallScope(session.m_record.m_product, extension.hasScope ? extension.scope : -1, allUsers,
                                 currentUser, elevated);
    if (choice->verdict != ScopeVerdict::Install)
        return ScopeEntry::Refused;
    // The user's scope needs no elevation. Otherwise this process leaves its own session
    // unprepared, whether the elevated run took place or not.
    if (choice->kind != CInstallScope::kUser && !elevated)
        return PlatRunElevated(commandLine ? commandLine : "", exitCode) ? ScopeEntry::RanElevated
                                                                         : ScopeEntry::ElevationRefused;
    session.Prepare(CInstallScope::OfKind(choice->kind));
    return ScopeEntry::Entered;
}

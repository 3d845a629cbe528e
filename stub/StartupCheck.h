// The check of the whole package that the installer runs once the record
// has loaded, before its first page (and in /S before anything is written).
#pragma once

class CProjectRecord;

// Checks the package (package/PackageCheck.h). With window set, a check that
// is still running after about a second shows CVerifyDlg until it ends.
// Returns 1 when the package may be installed, 0 when it is damaged.
int CheckPackageAtStart(CProjectRecord& record, int window);

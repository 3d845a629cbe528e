// The case of letters beyond Windows-1252, for the name rule of UTF-8 texts
// (package/SameName.h): the installer, the uninstaller and zapack fold with
// this one table, so that they agree on every name whatever Windows does
// underneath. The table is made by scripts/make-name-fold.
#pragma once

// The letter that stands for cp's case class: two code points fold to the
// same one exactly when Windows' upper case of them is the same. Its UTF-8
// form is never longer than cp's. Code points outside the Basic Multilingual
// Plane, and ASCII, stay as they are (ASCII letters are folded by the caller).
unsigned FoldNameCodePoint(unsigned cp);

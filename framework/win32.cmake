# vek_win: the window framework on Win32 (application object and entry point,
# windows and message maps, dialogs and controls, drawing objects).
#
# The entry point WinMain lives in the library; the linker is asked for it
# (-u _WinMain@16) so that a program gets it without naming it. A program
# only defines its one global CWinApp-derived object.
add_library(vek_win STATIC
  WinApp.cpp WinMain.cpp Wnd.cpp ControlWrapper.cpp framewnd.cpp Dialog.cpp
  Edit.cpp EditPaste.cpp WinAppProfile.cpp Button.cpp ListBox.cpp Static.cpp TabCtrl.cpp Menu.cpp
  Point.cpp Rect.cpp GdiObject.cpp Bitmap.cpp Font.cpp Pen.cpp Brush.cpp
  DC.cpp PaintDC.cpp WindowDC.cpp New.cpp MathErr.cpp)
target_compile_options(vek_win PRIVATE ${ONDRIX_DELIVERABLE_FLAGS})
target_link_libraries(vek_win PUBLIC vek_msgmap vek_core gdi32 user32 kernel32)
# New.cpp: operator new as malloc (null on failure), so that programs do not
# carry the runtime's exception machinery; asked for the same way.
target_link_options(vek_win INTERFACE -Wl,-u,_WinMain@16 -Wl,-u,__Znwj)
# MathErr.cpp: a silent _matherr, so that the runtime's (and its fprintf) is
# not linked; the start-up code asks for the symbol, no -u needed.

# vek_app_manifest: the application manifest (the user's own rights, supported
# Windows versions) for the shipped programs only; test programs go without.
# An object library, so that the resource is compiled once, here, where its
# dependency on app.manifest can be stated.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/app.compact.manifest
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/compact-manifest ${CMAKE_CURRENT_SOURCE_DIR}/app.manifest
          ${CMAKE_CURRENT_BINARY_DIR}/app.compact.manifest
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app.manifest ${CMAKE_CURRENT_SOURCE_DIR}/compact-manifest)
add_custom_target(vek_compact_manifest DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/app.compact.manifest)
add_library(vek_app_manifest OBJECT app_manifest.rc)
add_dependencies(vek_app_manifest vek_compact_manifest)
target_include_directories(vek_app_manifest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
set_source_files_properties(app_manifest.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/app.compact.manifest)

# vek_entry: the shipped programs' own entry point (Entry.cpp), without the
# runtime's start-up objects, and without unwind tables (no-unwind.ld, which
# is safe only without those objects). Test programs keep the runtime's.
# No auto-import: data from a DLL would need the runtime's pseudo-relocation
# code, so the link must fail rather than leave it unrelocated.
add_library(vek_entry OBJECT Entry.cpp)
target_compile_options(vek_entry PRIVATE ${ONDRIX_DELIVERABLE_FLAGS})
target_link_options(vek_entry INTERFACE -nostartfiles -Wl,-e,_VekEntry -Wl,--disable-auto-import
  -Wl,-T,${CMAKE_CURRENT_SOURCE_DIR}/no-unwind.ld)

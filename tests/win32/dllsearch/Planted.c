/* A DLL planted beside the programs under the name of a DLL that they, or the
 * system DLLs they use, load. Loading it leaves a marker file beside it: its
 * own path with ".loaded" appended, holding the path of the program that
 * loaded it. Its exports are no-op stand-ins for the entries the programs
 * once imported, so that a program that does load it starts far enough to
 * show it. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH + 8];
        DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            lstrcatA(path, ".loaded");
            HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, NULL);
            if (file != INVALID_HANDLE_VALUE) {
                char program[MAX_PATH];
                DWORD length = GetModuleFileNameA(NULL, program, sizeof program);
                DWORD written;
                WriteFile(file, program, length, &written, NULL);
                CloseHandle(file);
            }
        }
    }
    return TRUE;
}

void WINAPI PlantedInitCommonControls(void) {}
LONG WINAPI PlantedCoInitialize(void* reserved) { (void)reserved; return E_FAIL; }
void WINAPI PlantedCoUninitialize(void) {}
LONG WINAPI PlantedCoCreateInstance(const void* clsid, void* outer, DWORD context, const void* iid,
                                    void** object)
{
    (void)clsid; (void)outer; (void)context; (void)iid;
    if (object != NULL)
        *object = NULL;
    return E_FAIL;
}

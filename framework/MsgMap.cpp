// The message-map search. No window system call: the host build tests it.
#include "framework/MsgMap.h"

int VekIsKnownSignature(uint32_t signature)
{
    switch (signature) {
    case SIG_RESULT_DC_ID:
    case SIG_RESULT_WPARAM_LPARAM:
    case SIG_VOID:
    case SIG_VOID_ID:
    case SIG_VOID_LPARAM:
    case SIG_VOID_WPARAM_LPARAM:
    case SIG_RESULT:
        return 1;
    }
    return 0;
}

// The code of an entry is checked only for the command message (high word of
// wParam) and the notify message (code field of the notification header).
static int CodeMatches(const VEK_MSGMAP_ENTRY& entry, uint32_t message,
                       uintptr_t wParam, intptr_t lParam)
{
    if (entry.code == 0)
        return 1;
    if (message == VEK_WM_NOTIFY) {
        const VEK_NOTIFY_HEADER* header = reinterpret_cast<const VEK_NOTIFY_HEADER*>(lParam);
        return header != nullptr && entry.code == header->code;
    }
    if (message == VEK_WM_COMMAND)
        return entry.code == ((wParam >> 16) & 0xFFFF);
    return 1;
}

const VEK_MSGMAP_ENTRY* VekFindMessageEntry(const VEK_MSGMAP* map, uint32_t message,
                                            uintptr_t wParam, intptr_t lParam)
{
    const uint32_t id = wParam & 0xFFFF;
    for (; map != nullptr; map = map->baseMap) {
        for (const VEK_MSGMAP_ENTRY* entry = map->entries;
             entry != nullptr && entry->handler != nullptr; ++entry) {
            if (entry->message != message)
                continue;
            if (entry->id != 0 && id < entry->id)
                continue;
            if (entry->lastId != 0 && id > entry->lastId)
                continue;
            if (!CodeMatches(*entry, message, wParam, lParam))
                continue;
            if (!VekIsKnownSignature(entry->signature))
                continue;
            return entry;
        }
    }
    return nullptr;
}

#pragma once

// <windows.h> and the shell's header for the native Windows front ends, with the ANSI (A)
// functions, and without the macros that clash with the project's own names: MessageBox
// (ui::MessageBox) and the notification-area names that switcher/win32/notify_icon.h
// declares itself. A source file that includes both includes the shell's headers first, since
// <windows.h> also defines the WM_ numbers as macros.
#ifdef UNICODE
#undef UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// After <windows.h>, whose types it uses.
#include <shellapi.h>

#undef MessageBox
#undef NOTIFYICONDATA
#undef NIM_ADD
#undef NIM_MODIFY
#undef NIM_DELETE
#undef NIF_MESSAGE
#undef NIF_ICON
#undef NIF_TIP

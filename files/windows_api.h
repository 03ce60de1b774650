#pragma once

// <windows.h> as every Windows source file of the project includes it: without its min/max
// macros and rarely used parts, with the ANSI (A) functions under the generic names (the
// project calls each function by its A or W name anyway), and without the MessageBox macro,
// which would rename the project's own ui::MessageBox to MessageBoxA.
#ifdef _WIN32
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
#undef MessageBox
#endif

#pragma once

// <windows.h> without its min/max macros and rarely used parts, for the Windows side of the
// platform layer only.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

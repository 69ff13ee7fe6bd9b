#pragma once
// The one way into <windows.h>: without the rarely used parts and without the
// min/max macros that break std::min and std::numeric_limits.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

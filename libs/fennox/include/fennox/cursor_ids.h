// Resource ids of the library's own cursors. Their images are registered
// with the platform's cursor table when the library is loaded, so a host
// can look them up with FindCursorImage when a marker sets one as the class
// cursor of its window.
#pragma once

#include <platform/cursor.h>

constexpr HCURSOR IDC_FENNOX_POINT = 11003;    // over a control point
constexpr HCURSOR IDC_FENNOX_SETTING = 11004;  // over a setting point

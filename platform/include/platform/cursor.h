// Cursors. A cursor is named by an id: a system cursor (IDC_*) or a
// library's own cursor resource id, whose image the library registers when
// it is loaded, so a host can show it as a real cursor.
#pragma once

#include <platform/platform_export.h>

#include <cstdint>
#include <vector>

using HCURSOR = int;

constexpr HCURSOR IDC_ARROW = 32512;
constexpr HCURSOR IDC_IBEAM = 32513;
constexpr HCURSOR IDC_WAIT = 32514;
constexpr HCURSOR IDC_CROSS = 32515;
constexpr HCURSOR IDC_UPARROW = 32516;
constexpr HCURSOR IDC_SIZENWSE = 32642;
constexpr HCURSOR IDC_SIZENESW = 32643;
constexpr HCURSOR IDC_SIZEWE = 32644;
constexpr HCURSOR IDC_SIZENS = 32645;
constexpr HCURSOR IDC_SIZEALL = 32646;
constexpr HCURSOR IDC_NO = 32648;
constexpr HCURSOR IDC_HAND = 32649;

// A cursor image: rows top-down, pixels 0xAARRGGBB (alpha 0 = transparent).
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotspotX = 0;
  int hotspotY = 0;
  std::vector<std::uint32_t> argb;
};

// Registers (or replaces) the image of a library cursor.
PLATFORM_API void RegisterCursorImage(HCURSOR id, CursorImage image);
// The registered image, or nullptr for system cursors and unknown ids.
PLATFORM_API const CursorImage* FindCursorImage(HCURSOR id);

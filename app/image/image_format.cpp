/*
 * Tests name endings against one suffix table that also yields the dialog patterns, so a suffix
 * added there reaches both.
 */
#include "image/image_format.h"

#include "core/paths.h"

#include <platform/cstring.h>

namespace {
constexpr const char* kJpegSuffixes[] = {".jpg", ".jpeg", ".jpe", ".jfif", ".jif"};
}

ImageFormat FormatOfName(const char* name) {
  if (!name) return ImageFormat::Bitmap;
  const CString text(name);
  for (const char* suffix : kJpegSuffixes)
    if (EndsWithNoCase(text, suffix)) return ImageFormat::Jpeg;
  return ImageFormat::Bitmap;
}

bool IsPictureFileName(const char* name) {
  // IsJpegName takes null as Bitmap and returns false, hence the second null check.
  return IsJpegName(name) || (name && EndsWithNoCase(CString(name), ".bmp"));
}

CString JpegNamePatterns() {
  CString lower;
  CString upper;
  for (const char* suffix : kJpegSuffixes) {
    lower += CString(lower.IsEmpty() ? "*" : " *") + suffix;
    // The space before even the first pattern separates the two lists once joined.
    upper += " *";
    for (const char* c = suffix; *c; ++c) upper += static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
  }
  return lower + upper;
}

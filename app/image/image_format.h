// The one rule that tells from a file's name how the codec reads and writes
// it. Every reader and writer of pictures and every caller that must know
// which names are photographs asks here.
//
// JPEG: names ending (letter case ignored) in ".jpg", ".jpeg", ".jpe",
// ".jfif" or ".jif". Bitmap (uncompressed 24-bit Windows bitmap): every
// other name, ".bmp" included. Deliberately:
// - ".tmp" is a bitmap like any other unknown name (this program's own
//   temporaries never go through the codec);
// - the content is not sniffed: a JPEG under another name is refused by the
//   bitmap reader rather than opened, and a save never writes a format its
//   name does not promise.
#pragma once

#include <platform/cstring.h>

enum class ImageFormat { Jpeg, Bitmap };

ImageFormat FormatOfName(const char* name);
inline bool IsJpegName(const char* name) { return FormatOfName(name) == ImageFormat::Jpeg; }
// A name the batch collects from a folder: a JPEG name or ".bmp".
bool IsPictureFileName(const char* name);
// The JPEG names as a file dialog's patterns, each in lower and in upper
// case (a desktop's own dialog may match case-sensitively):
// "*.jpg *.jpeg ... *.JPG *.JPEG ...".
CString JpegNamePatterns();

// JpegFile: free functions over the JPEG library for whole files.
//
// RGB buffer (the interchange form): width * height * 3 bytes, rows top-down
// (first row = top of the picture), each pixel red, green, blue, no padding.
// ReadRgb allocates it with new[]; the receiver owns it and frees it with
// FreeRgb (delete[]).
//
// Long loops report progress through UserInterface().SetProgress (multiples
// of 5 only) and let pending events through at a bounded rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace JpegFile {

using BYTE = std::uint8_t;

// Decodes the file at path from startOffset bytes on. scaleFactor is the
// denominator of the library's 1/N scaling, truncated (1: full size; values
// below 1 count as 1). Returns a new RGB buffer and sets width and height, or
// nullptr with width and height 0 when the file cannot be opened or read as
// JPEG. Greyscale files come out with three equal channels, CMYK and YCCK
// files converted to RGB.
BYTE* ReadRgb(const char* path, int& width, int& height, float scaleFactor = 1.0f,
              long startOffset = 0);
void FreeRgb(BYTE* buffer);

// What one decode may take. A picture of more than maxPixels output pixels
// is refused from its header; the library's own working memory is bounded
// by maxLibraryMemory, which a progressive or multi-scan file needs for all
// its coefficients (2 bytes per sample: about 3 bytes per pixel for camera
// files), so a few bytes claiming a huge picture are refused before they
// take gigabytes. 2^29 pixels (2 GiB as a CDib32) and 1 GiB are far beyond
// any camera.
struct DecodeLimits {
  long long maxPixels = 1LL << 29;
  long maxLibraryMemory = 1L << 30;
};
DecodeLimits CurrentDecodeLimits();

// Test seam: other limits while the scope lives (the fuzz targets lower
// them so that every execution stays short and still meets the checks).
class CDecodeLimitsScope {
 public:
  explicit CDecodeLimitsScope(const DecodeLimits& limits);
  ~CDecodeLimitsScope();
  CDecodeLimitsScope(const CDecodeLimitsScope&) = delete;
  CDecodeLimitsScope& operator=(const CDecodeLimitsScope&) = delete;

 private:
  DecodeLimits m_limits;
  const DecodeLimits* m_previous;
};

// Receives a decode row by row (StreamRows), for work that needs only a
// few rows of a picture at a time. Begin gets the size once (false stops
// the decode); rows then come top-down: the decoder writes width pixels of
// blue, green, red and X (4 bytes each, X not defined) at Row(row), and
// RowDone(row) follows. Up to 16 rows are asked for before the first of
// them is done, so a receiver keeping a ring of rows needs 16 more than it
// looks at. The receiver owns the row memory.
class CRowReceiver {
 public:
  virtual ~CRowReceiver() = default;
  virtual bool Begin(int width, int height) = 0;
  virtual BYTE* Row(int row) = 0;
  virtual void RowDone(int row) = 0;
};

// Decodes the JPEG at path into receiver at full size. Reports no progress
// and lets no event through, so that several may run at once on helper
// threads. False, with the reason in *reason when given, when the file
// cannot be read as JPEG or the receiver refused it; rows already received
// stay received. A file cut short counts as read (its missing rows come
// grey).
bool StreamRows(const char* path, CRowReceiver& receiver, std::string* reason = nullptr);

// Reads only the header. False when the file cannot be opened or has no
// readable JPEG header.
bool GetDimensions(const char* path, int& width, int& height);

// Encodes an RGB buffer as a baseline JFIF file at quality 0..100 (clamped).
// The file is written all or nothing: on failure a previous file at path is
// left as it was. False for no buffer, a zero size, or any write or library
// error. colour is always true in this program (three-component input).
bool WriteRgb(const char* path, const BYTE* rgb, unsigned width, unsigned height, bool colour,
              int quality);

// Result codes of RotateFile.
enum RotateResult {
  kRotateOk = 0,
  kRotateBadDirection = 1,
  kRotateReadError = 2,    // the source is not a JPEG the library can transform
  kRotateWriteError = 3,   // the transformed file could not be produced or written
  kRotateCannotOpenSource = 4,
  kRotateCannotOpenDestination = 5,
};

// Lossless rotation in the DCT domain: direction 1 = 90 degrees clockwise,
// 2 = 180, 3 = 270. Partial edge blocks are kept (no trimming), colour kept,
// every marker of the source (EXIF APP1 included) copied in order, no JFIF
// header added of the destination's own. The destination is written all or
// nothing. Returns a RotateResult.
int RotateFile(int direction, const char* source, const char* destination);

// In-place transforms of packed buffers; false for no buffer.
bool SwapRedBlue(BYTE* buffer, unsigned width, unsigned height);
bool FlipVertically(BYTE* buffer, std::size_t bytesPerRow, unsigned rows);

}  // namespace JpegFile

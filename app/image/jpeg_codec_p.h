// Internals shared by the JPEG decoder and encoder: the error trap around
// libjpeg's setjmp, and the row-by-row interfaces that let one decode or
// encode loop serve both the RGB buffers of JpegFile and CDib32 pictures.
#pragma once

#include "core/file_io.h"

#include <csetjmp>
#include <cstdint>
#include <vector>
#include <cstdio>
#include <jpeglib.h>

namespace jpeg_internal {

// The library's standard error manager whose fatal exit jumps back to the
// operation's recovery point; warnings are not shown, only the premature
// end of the data is noted. The formatted message
// is kept for the failure reason.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf recovery;
  char message[JMSG_LENGTH_MAX];
  // The library's premature-end warning (it then makes up an end marker),
  // and its warning that a scan ran into a marker while it needed data.
  bool sawEndOfFile;
  bool sawMarkerInScan;
};
void InstallErrorTrap(ErrorTrap& trap);  // leaves the manager in trap.manager

// Percent for scanline `row` of `rows`, as the codec reports it:
// floor((row + 2) / rows * 100), shown only when it is a multiple of 5.
int ScanlinePercent(int row, int rows);

// Checks the size the header claims against JpegFile::CurrentDecodeLimits()
// and bounds the library's own memory by them. Call it after the header and
// the output parameters are set, before jpeg_start_decompress: a progressive
// file's start allocates a buffer for every coefficient of the picture, so
// that a few hostile bytes would otherwise take gigabytes. False, with the
// reason in message, when the picture is too large.
bool ApplyDecodeLimits(jpeg_decompress_struct& info, char* message, std::size_t messageSize);

// Receives decoded rows. Begin() gets the output size once (false: no
// memory, the decode stops); then every row top-down is read straight into
// RowBuffer(row), laid out in the colour space OutputSpace() (JCS_RGB or
// JCS_EXT_BGRX), and RowDone(row) follows. Abort() is called after a
// failure at any point past Begin().
class DecodeSink {
 public:
  virtual ~DecodeSink() = default;
  virtual J_COLOR_SPACE OutputSpace() const = 0;
  virtual bool Begin(int width, int height) = 0;
  virtual JSAMPLE* RowBuffer(int row) = 0;
  virtual void RowDone(int /*row*/) {}
  virtual void Abort() = 0;
};

// Decodes the file at path from startOffset on, scaled by 1/scaleDenominator.
// Greyscale comes out as equal channels; CMYK and YCCK (Adobe inverted ink
// included) are converted to RGB. Reports progress and lets pending events
// through while it works. *endedEarly (when given) tells whether the data
// ended before the picture was complete (a missing end marker behind
// complete data does not count); such a decode still succeeds.
IoResult DecodeJpegFile(const char* path, long startOffset, int scaleDenominator, DecodeSink& sink,
                        bool* endedEarly = nullptr);
// The same for a file already in memory (name only for the failure reason).
IoResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size, const char* name, int scaleDenominator,
                         DecodeSink& sink, bool* endedEarly = nullptr);
// The size in the header, without decoding.
IoResult ReadJpegDimensions(const char* path, int& width, int& height);

// Supplies rows to encode, top-down, in InputSpace() (JCS_RGB or JCS_EXT_BGRX).
class EncodeSource {
 public:
  virtual ~EncodeSource() = default;
  virtual J_COLOR_SPACE InputSpace() const = 0;
  virtual const JSAMPLE* Row(int row) const = 0;
};

// Encodes width x height rows into a baseline JFIF file at path at quality,
// all or nothing, reporting progress per row.
IoResult EncodeJpegFile(const char* path, const EncodeSource& source, int width, int height, int quality);
// The same file in memory, for a save that adds to it before writing once.
IoResult EncodeJpegBytes(const EncodeSource& source, int width, int height, int quality,
                         std::vector<std::uint8_t>& bytes);

}  // namespace jpeg_internal

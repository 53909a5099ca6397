// CDibProcessor: loads files into a CDib32 and saves a CDib32 to files,
// choosing JPEG or Windows bitmap by the name, and runs the median filter.
// The view owns one for its whole life.
#pragma once

#include "image/image_format.h"
#include "image/photo_source.h"

#include <cstdint>
#include <vector>

class CDib32;

class CDibProcessor {
 public:
  CDibProcessor();
  ~CDibProcessor();
  CDibProcessor(const CDibProcessor&) = delete;
  CDibProcessor& operator=(const CDibProcessor&) = delete;

  // The format goes by the name (image/image_format.h). A JPEG name is
  // decoded as JPEG: the result is true, and a file that cannot be opened or
  // decoded leaves the target 0 x 0. Anything else is read as an
  // uncompressed bottom-up 24-bit Windows bitmap: false (target unchanged)
  // when the file cannot be read or is not such a bitmap. A dark frame or a
  // preview is loaded this way: it yields no PhotoSource.
  bool Load(CDib32& target, const char* path, float scaleFactor = 1.0f);

  // Load for the photograph that will be processed and saved: the target
  // as Load leaves it, and the photograph's source (image/photo_source.h),
  // with a copy of the decoded picture as its original when keepOriginal.
  // The source is empty when the file yields no picture.
  PhotoSource LoadPhotograph(CDib32& target, const char* path, bool keepOriginal);

  // Names shorter than five characters are refused. Otherwise the picture
  // is written in the format of the name (image/image_format.h): a JPEG at
  // the quality (0..100) or a 24-bit Windows bitmap. The file is replaced
  // all or nothing. A JPEG failure shows "Write Error" through the user
  // interface; false on any failure.
  bool Save(const CDib32& source, const char* path, int quality);

  // The bytes of the picture in format, without writing anything or telling
  // the user; false when the encoder fails. A save chooses the format once,
  // from the destination's name, and passes it here.
  static bool Encode(const CDib32& source, ImageFormat format, int quality, std::vector<std::uint8_t>& bytes);

  // Replaces every pixel by the median of the packed 0x00RRGGBB values of its
  // 3 x 3 neighbourhood (read from the unfiltered picture; outside reads 0).
  // The left column and the bottom row stay as they are. Progress per row r
  // is floor(r / height * 100) + 5. Always true.
  bool MedianFilter(CDib32& image);

  // Width and height of the last JPEG decoded (0 when it failed).
  int DecodedWidth() const { return m_nWidth; }
  int DecodedHeight() const { return m_nHeight; }
  // The last Load was of a JPEG whose data ended before the picture was
  // complete: what was missing is grey. Such a load still succeeds.
  bool LastLoadEndedEarly() const { return m_bEndedEarly; }

 private:
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bEndedEarly = false;
};

// What the window's information panel and its view need to know about a
// photograph beyond its pixels: camera, date, exposure, sensitivity, lens
// and the EXIF orientation. Read from the EXIF block wherever it stands
// among the header segments; every read stays inside the block.
#pragma once

#include <platform/cstring.h>

#include <cstddef>
#include <cstdint>

struct PhotoFacts {
  CString make;          // 0x010F
  CString model;         // 0x0110
  CString dateTime;      // 0x9003 DateTimeOriginal, else 0x0132 DateTime
  CString lens;          // 0xA434 LensModel
  double exposureTime = -1;  // 0x829A, seconds; -1 when unknown
  double fNumber = -1;       // 0x829D; -1 when unknown
  int iso = 0;               // 0x8827; 0 when unknown
  // 0x0112, 1..8 as TIFF defines it (1: as stored); 1 when missing or out
  // of range.
  int orientation = 1;
};

// The facts of a JPEG file's bytes; all defaults when it has no readable
// EXIF block.
PhotoFacts ReadPhotoFacts(const std::uint8_t* data, std::size_t size);

// The exposure as a viewer shows it: "1/250 秒", "2.5 秒"; empty when unknown.
CString ExposureText(double seconds);

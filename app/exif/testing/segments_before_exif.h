// Camera files whose EXIF block no longer stands first: the segments that
// editors and cameras put before it, for the tests of every reader that must
// find the block wherever it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exif_testing {

struct SegmentBeforeExif {
  const char* what;
  std::uint8_t marker;  // the code byte after FF
  std::string payload;  // without the length field
};

// An ICC profile, an XMP packet (itself an APP1), Photoshop's APP13 and an
// APP0 long enough to push the block past the first 200 bytes.
inline std::vector<SegmentBeforeExif> SegmentsBeforeExif() {
  return {
      {"an ICC profile", 0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + std::string(600, '\x11')},
      {"an XMP packet", 0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta/>"},
      {"a Photoshop block", 0xED, std::string("Photoshop 3.0\0", 14) + std::string(300, '\x22')},
      {"a long APP0", 0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14) + std::string(300, '\0')},
  };
}

// jpeg with segment inserted right behind its start of image.
inline std::vector<std::uint8_t> WithSegmentFirst(const std::vector<std::uint8_t>& jpeg,
                                                  const SegmentBeforeExif& segment) {
  const std::size_t length = segment.payload.size() + 2;
  std::vector<std::uint8_t> out;
  out.reserve(jpeg.size() + length + 2);
  out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2);
  for (std::uint8_t byte : {std::uint8_t{0xFF}, segment.marker, static_cast<std::uint8_t>(length >> 8),
                            static_cast<std::uint8_t>(length & 0xFF)})
    out.push_back(byte);
  out.insert(out.end(), segment.payload.begin(), segment.payload.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace exif_testing

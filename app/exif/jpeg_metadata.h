// The metadata segments of a JPEG file besides its EXIF block: what a
// re-encoded copy of a photograph carries over, and what it leaves behind.
//
// Carried (in the source's order): the ICC profile (every APP2
// "ICC_PROFILE" chunk), XMP and extended XMP (APP1), IPTC/Photoshop (APP13),
// comments (COM), and the JFIF density (patched into the encoder's own JFIF
// header). Left behind on a re-encode: the multi-picture index (APP2 "MPF")
// and the preview images appended after the end of the picture, which
// address the old coding's byte layout (a block-mode save keeps them, see
// appended_images.h); the encoder's tables, Adobe APP14 and
// any segment this program cannot vouch for. The EXIF block itself travels
// through CExifCopier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jpeg_metadata {

enum class SegmentKind {
  JfifHeader,   // APP0 "JFIF"
  Exif,         // APP1 "Exif\0\0"
  Xmp,          // APP1 "http://ns.adobe.com/xap/1.0/\0"
  ExtendedXmp,  // APP1 "http://ns.adobe.com/xmp/extension/\0"
  IccProfile,   // APP2 "ICC_PROFILE\0"
  MultiPicture, // APP2 "MPF\0"
  Photoshop,    // APP13 (IPTC and Photoshop resources)
  Comment,      // COM
  Other,        // any other segment before the scan
};

// One segment of the marker chain: the bytes from its FF marker to the end
// of its payload, as offsets into the file's bytes.
struct Segment {
  std::uint8_t code;
  std::size_t start;  // offset of the FF
  std::size_t size;   // 2 marker bytes + the length field's value
  SegmentKind kind;
};

// The segments between the start of image and the first scan, in file order.
// The segments are those of the one header walk (image/jpeg_segments.h),
// each classified: a damaged file yields the segments before the damage.
std::vector<Segment> HeaderSegments(const std::uint8_t* data, std::size_t size);

// Whether a segment of this kind travels into a re-encoded file. The EXIF
// block does, but through its own path, so it is not counted here.
bool CarriedOnReencode(SegmentKind kind);

// Copies the carried segments of source into encoded, the encoder's complete
// JPEG file: they go, in source order, behind encoded's leading APP segments
// (its JFIF header and the merged EXIF block), and source's JFIF density
// replaces the encoder's. A JPEG source without a JFIF header gives a
// result without one: the encoder's is removed. Segments of the carried kinds that encoded already
// holds are left alone and none is added twice. Returns false, with encoded
// unchanged, when encoded is not a JPEG file.
bool CarryMetadata(const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& encoded);

}  // namespace jpeg_metadata

// What a camera stores behind a photograph's end marker (its larger
// preview, further pictures listed by the multi-picture index) carried into
// a block-mode save, whose picture may have another length than the
// source's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace appended_images {

// Appends what source holds behind its first picture to encoded, the
// block-mode copy of that picture (every APP segment of source's in order,
// then its own tables and scan): the appended images stay at the same
// offsets from the start of the file wherever they can, so that every
// pointer into them, understood or not, stays right.
//
// - When encoded's picture is shorter, fill bytes (0xFF, which any number of
//   may precede a marker) go before its end marker up to the source's
//   length: the appended bytes land where they were.
// - When it is longer, they move by the difference, and so does every
//   pointer to them that can be found: the multi-picture index's entries
//   (offsets from its own TIFF header; the first picture's size too), and
//   each 4-byte value in an EXIF block that, read from one of the block's
//   TIFF headers (the block's own or a maker note's), lands on the start
//   of an appended image.
// - A segment that moved inside the header (only where the source had
//   segments the library writes itself between its APP segments) has its
//   pointers rebased likewise.
//
// Nothing happens when source has nothing behind its picture. False (and
// encoded unchanged) when encoded does not end with its first picture.
bool CarryAppendedImages(const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& encoded);

}  // namespace appended_images

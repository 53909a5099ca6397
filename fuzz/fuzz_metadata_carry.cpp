// The header-segment walk and what the saves carry with it: the metadata of
// a re-encode (jpeg_metadata::CarryMetadata) and, for a block-mode save,
// the images behind the picture (appended_images::CarryAppendedImages), the
// input being the source photograph.
//  - The walk gives segments in file order, each within the input, starting
//    with its marker and as long as its length field says.
//  - A carry into a fixed encoder's file keeps that file's picture (its
//    bytes from the first table on) unchanged, holds every carried segment
//    of the source, and a second carry adds nothing.
//  - The source's own picture, made a few bytes shorter or longer (fill
//    bytes before its end marker, as a repair's output may differ), gets
//    exactly the source's appended bytes behind it (none when there are
//    none), at the source's offset when it was shorter; every entry of the source's multi-picture index
//    that pointed at a start of image still does, at the same bytes (an
//    index whose entries overlap its own directory is left as it is).
#include "fuzz_support.h"

#include "exif/appended_images.h"
#include "exif/jpeg_metadata.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_segments.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& EncoderFile() {
  static const Bytes file = [] {
    CDib32 picture;
    picture.Resize(9, 7);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) picture.SetPixel(x, y, std::uint32_t(x * 0x1F0D07 + y * 0x030911));
    Bytes bytes;
    if (!CDibProcessor::Encode(picture, ImageFormat::Jpeg, 80, bytes)) std::abort();
    return bytes;
  }();
  return file;
}

// Where the picture's own segments start: the first that is no APP or COM.
std::size_t CodingStart(const Bytes& file) {
  for (const jpeg_metadata::Segment& s : jpeg_metadata::HeaderSegments(file.data(), file.size()))
    if (!((s.code >= 0xE0 && s.code <= 0xEF) || s.code == 0xFE)) return s.start;
  return file.size();
}

bool Contains(const Bytes& haystack, const std::uint8_t* needle, std::size_t size) {
  return std::search(haystack.begin(), haystack.end(), needle, needle + size) != haystack.end();
}

std::uint32_t Read32(const Bytes& b, std::size_t at, bool big) {
  return big ? std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3]
             : std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 1]) << 8 | b[at];
}

// The file offsets a multi-picture index's entries point at (entries past
// the first), read plainly: the same layout the carry writes.
std::vector<std::size_t> IndexTargets(const Bytes& file) {
  std::vector<std::size_t> targets;
  for (const jpeg_metadata::Segment& s : jpeg_metadata::HeaderSegments(file.data(), file.size())) {
    if (s.kind != jpeg_metadata::SegmentKind::MultiPicture) continue;
    const std::size_t base = s.start + 8, end = s.start + s.size;
    if (base + 8 > end) break;
    const bool big = std::memcmp(&file[base], "MM\0\x2A", 4) == 0;
    if (!big && std::memcmp(&file[base], "II\x2A\0", 4) != 0) break;
    const std::size_t ifd = base + Read32(file, base + 4, big);
    if (ifd < base || ifd + 2 > end) break;
    const unsigned count = big ? file[ifd] << 8 | file[ifd + 1] : file[ifd + 1] << 8 | file[ifd];
    for (unsigned i = 0; i < count && ifd + 14 + 12 * std::size_t(i) <= end; ++i) {
      const std::size_t entry = ifd + 2 + 12 * std::size_t(i);
      const unsigned tag = big ? file[entry] << 8 | file[entry + 1] : file[entry + 1] << 8 | file[entry];
      if (tag != 0xB002) continue;
      const std::size_t length = Read32(file, entry + 4, big), at = base + Read32(file, entry + 8, big);
      if (length < 16 || at < ifd + 2 + 12 * std::size_t(count) + 4 || at + length > end) break;
      for (std::size_t e = 16; e + 16 <= length; e += 16)
        if (const std::uint32_t offset = Read32(file, at + e + 8, big); offset != 0) targets.push_back(base + offset);
      break;
    }
    break;
  }
  return targets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes source(data, data + size);

  std::size_t previous = 2;
  for (const jpeg_metadata::Segment& s : jpeg_metadata::HeaderSegments(data, size)) {
    FUZZ_CHECK(s.start >= previous && s.size >= 4 && s.start + s.size <= size);
    FUZZ_CHECK(data[s.start] == 0xFF && data[s.start + 1] == s.code);
    FUZZ_CHECK(s.size == 2 + (std::size_t(data[s.start + 2]) << 8 | data[s.start + 3]));
    previous = s.start + s.size;
  }

  Bytes carried = EncoderFile();
  FUZZ_CHECK(jpeg_metadata::CarryMetadata(source, carried));
  const Bytes& plain = EncoderFile();
  FUZZ_CHECK(std::equal(plain.begin() + long(CodingStart(plain)), plain.end(), carried.begin() + long(CodingStart(carried)),
                        carried.end()));
  for (const jpeg_metadata::Segment& s : jpeg_metadata::HeaderSegments(data, size))
    if (jpeg_metadata::CarriedOnReencode(s.kind)) FUZZ_CHECK(Contains(carried, data + s.start, s.size));
  Bytes again = carried;
  FUZZ_CHECK(jpeg_metadata::CarryMetadata(source, again) && again == carried);

  const std::size_t end = jpeg_segments::PictureEnd(data, size);
  FUZZ_CHECK(end <= size);
  if (end < 4) return 0;
  FUZZ_CHECK(data[end - 2] == 0xFF && data[end - 1] == 0xD9);
  // The picture as a repair might give it: a few fill bytes more before its
  // end marker than the source's, or fewer (the source then gets them).
  const std::size_t change = size % 23;
  Bytes from = source, picture(source.begin(), source.begin() + long(end));
  std::size_t fromEnd = end;
  if (size % 2 == 0) {
    picture.insert(picture.end() - 2, change, 0xFF);
  } else {
    from.insert(from.begin() + long(end - 2), change, 0xFF);
    fromEnd += change;
  }
  const std::size_t pictureSize = picture.size();
  FUZZ_CHECK(jpeg_segments::PictureEnd(from.data(), from.size()) == fromEnd);
  const Bytes bare = picture;
  FUZZ_CHECK(appended_images::CarryAppendedImages(from, picture));
  if (fromEnd == from.size()) {  // nothing behind the picture: nothing to do
    FUZZ_CHECK(picture == bare);
    return 0;
  }
  const std::size_t newEnd = jpeg_segments::PictureEnd(picture.data(), picture.size());
  FUZZ_CHECK(newEnd == std::max(pictureSize, fromEnd));
  FUZZ_CHECK(std::equal(from.begin() + long(fromEnd), from.end(), picture.begin() + long(newEnd), picture.end()));
  const std::vector<std::size_t> before = IndexTargets(from), after = IndexTargets(picture);
  FUZZ_CHECK(before.size() == after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::size_t was = before[i];
    if (was < fromEnd || was + 2 > from.size() || from[was] != 0xFF || from[was + 1] != 0xD8) continue;
    FUZZ_CHECK(after[i] == was + (newEnd - fromEnd));
  }
  return 0;
}

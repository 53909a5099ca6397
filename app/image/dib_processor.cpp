#include "image/dib_processor.h"

#include "image/bitmap_file_p.h"
#include "image/dib32.h"
#include "image/jpeg_codec_p.h"
#include "image/picture_decode_p.h"

#include "core/file_io.h"
#include "core/paths.h"
#include "core/user_interface.h"

#include <cstring>
#include <vector>

namespace {

using namespace jpeg_internal;

// A bitmap larger than this is not something the program made.
constexpr std::size_t kMaxBitmapBytes = std::size_t(1) << 30;
// Far beyond any photograph; the decoder's own limits refuse big pictures.
constexpr std::size_t kMaxJpegBytes = std::size_t(1) << 30;

}  // namespace

IoResult DecodeJpegIntoPicture(const std::uint8_t* data, std::size_t size, const char* name, int scaleDenominator,
                               CDib32& target, bool* endedEarly) {
  PictureSink sink(target);
  IoResult decoded = DecodeJpegBytes(data, size, name, scaleDenominator, sink, endedEarly);
  // Whatever fails, the caller sees an empty picture rather than a stale or
  // half-filled one.
  if (!decoded) target.Resize(0, 0);
  return decoded;
}

CDibProcessor::CDibProcessor() = default;
CDibProcessor::~CDibProcessor() = default;

bool CDibProcessor::Load(CDib32& target, const char* path, float scaleFactor) {
  m_bEndedEarly = false;
  if (!path) return false;
  if (IsJpegName(path)) {
    const int denominator = scaleFactor >= 1.0f && scaleFactor < 65536.0f ? static_cast<int>(scaleFactor) : 1;
    // Read whole, in one piece: one system call instead of the library's
    // 4 KiB reads.
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(path, file, kMaxJpegBytes) ||
        !DecodeJpegIntoPicture(file.data(), file.size(), path, denominator, target, &m_bEndedEarly))
      target.Resize(0, 0);
    m_nWidth = target.GetWidth();
    m_nHeight = target.GetHeight();
    return true;
  }
  std::vector<std::uint8_t> file;
  if (!ReadWholeFile(path, file, kMaxBitmapBytes)) return false;
  return ReadBitmap(file, target).ok();
}

PhotoSource CDibProcessor::LoadPhotograph(CDib32& target, const char* path, bool keepOriginal) {
  m_bEndedEarly = false;
  PhotoSource source;
  if (!path) return source;
  // Taken before the read: a file replaced meanwhile then shows as changed
  // at the save, never the other way round.
  FileIdentity identity;
  std::vector<std::uint8_t> file;
  const ImageFormat format = FormatOfName(path);
  const bool readable =
      identity.Take(path) && ReadWholeFile(path, file, format == ImageFormat::Jpeg ? kMaxJpegBytes : kMaxBitmapBytes);
  bool loaded = false;
  if (format == ImageFormat::Jpeg) {
    loaded = readable && DecodeJpegIntoPicture(file.data(), file.size(), path, 1, target, &m_bEndedEarly);
    if (!loaded) target.Resize(0, 0);
    m_nWidth = target.GetWidth();
    m_nHeight = target.GetHeight();
  } else {
    loaded = readable && ReadBitmap(file, target).ok();
  }
  if (!loaded || target.PixelCount() == 0) return source;
  source.path = path;
  source.format = format;
  source.bytes = std::move(file);
  source.identity = identity;
  source.endedEarly = m_bEndedEarly;
  if (keepOriginal) source.original = std::make_shared<const CDib32>(target);
  return source;
}

bool CDibProcessor::Encode(const CDib32& source, ImageFormat format, int quality, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (format == ImageFormat::Jpeg) {
    PictureSource rows(source);
    return EncodeJpegBytes(rows, source.GetWidth(), source.GetHeight(), quality, bytes).ok();
  }
  bytes = BitmapBytes(source);
  return true;
}

bool CDibProcessor::Save(const CDib32& source, const char* path, int quality) {
  if (!path || std::strlen(path) < 5) return false;
  if (IsJpegName(path)) {
    PictureSource rows(source);
    if (EncodeJpegFile(path, rows, source.GetWidth(), source.GetHeight(), quality)) return true;
    UserInterface().ShowMessage("Write Error");
    return false;
  }
  const std::vector<std::uint8_t> file = BitmapBytes(source);
  return WriteWholeFile(path, file.data(), file.size()).ok();
}

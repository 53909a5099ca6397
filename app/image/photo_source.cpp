/*
 * Reads a photograph's bytes together with the identity its file had on disk, so that a later look
 * can tell whether the path still names the same unchanged file. The original picture comes from
 * the kept copy or from decoding those bytes.
 */
#include "image/photo_source.h"

#include "core/file_io.h"
#include "image/dib32.h"
#include "image/picture_decode_p.h"

#include <sys/stat.h>

namespace {
// Far beyond any photograph; the decoder's own limits refuse big pictures.
constexpr std::size_t kMaxSourceBytes = std::size_t(1) << 30;
}  // namespace

bool FileIdentity::Take(const char* path) {
  struct stat st {};
  if (!path || ::stat(path, &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  size = st.st_size;
  modified = st.st_mtim;
  return true;
}

bool FileIdentity::operator==(const FileIdentity& other) const {
  return SameFileAs(other) && size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

bool PhotoSource::StillOnDisk() const {
  FileIdentity now;
  return !path.IsEmpty() && now.Take(path) && now == identity;
}

PhotoSource ReadPhotoSource(const char* path) {
  PhotoSource source;
  if (!path || !*path) return source;
  FileIdentity identity;
  std::vector<std::uint8_t> bytes;
  // Identity first: if the file is rewritten during the read, the recorded identity is the older
  // one and StillOnDisk turns false.
  if (!identity.Take(path) || !ReadWholeFile(path, bytes, kMaxSourceBytes)) return source;
  source.path = path;
  source.format = FormatOfName(path);
  source.bytes = std::move(bytes);
  source.identity = identity;
  return source;
}

// A fresh decode is not stored in the source, so without a kept original each call decodes again.
std::shared_ptr<const CDib32> OriginalOf(const PhotoSource& source) {
  if (source.original) return source.original;
  if (!source.IsJpeg() || source.bytes.empty()) return nullptr;
  auto picture = std::make_shared<CDib32>();
  bool endedEarly = false;
  if (!DecodeJpegIntoPicture(source.bytes.data(), source.bytes.size(), source.path, 1, *picture, &endedEarly))
    return nullptr;
  return picture;
}

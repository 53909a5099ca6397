#include "image/dib_processor.h"

#include "image/bitmap_file_p.h"
#include "image/dib32.h"
#include "image/jpeg_codec_p.h"

#include "core/file_io.h"
#include "core/paths.h"
#include "core/user_interface.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace {

using namespace jpeg_internal;

// A bitmap larger than this is not something the program made.
constexpr std::size_t kMaxBitmapBytes = std::size_t(1) << 30;
// Far beyond any photograph; the decoder's own limits refuse big pictures.
constexpr std::size_t kMaxJpegBytes = std::size_t(1) << 30;

bool IsJpegName(const CString& name) {
  return EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpe") || EndsWithNoCase(name, ".jpeg");
}

}  // namespace

CDibProcessor::CDibProcessor() = default;
CDibProcessor::~CDibProcessor() = default;

bool CDibProcessor::FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool CDibProcessor::Identify(const char* path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.modified = st.st_mtim;
  return true;
}

void CDibProcessor::KeepDecodedOriginal(bool keep) {
  m_keepDecoded = keep;
  if (!keep) m_decoded.reset();
}

const CDib32* CDibProcessor::DecodedOriginal(const char* path) const {
  FileIdentity now;
  if (!m_decoded || !path || m_decodedPath != path || !Identify(path, now) || !(now == m_decodedFile)) return nullptr;
  return m_decoded.get();
}

bool CDibProcessor::TakeLoadedFile(const char* path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  FileIdentity now;
  const bool same = path && !m_loadedFile.empty() && m_loadedPath == path && Identify(path, now) && now == m_loadedIdentity;
  if (same) bytes.swap(m_loadedFile);
  std::vector<std::uint8_t>().swap(m_loadedFile);
  return same;
}

bool CDibProcessor::LoadPhotograph(CDib32& target, const char* path) {
  m_loadingPhotograph = true;
  const bool loaded = Load(target, path, 1.0f);
  m_loadingPhotograph = false;
  return loaded;
}

bool CDibProcessor::Load(CDib32& target, const char* path, float scaleFactor) {
  m_bEndedEarly = false;
  if (!path) return false;
  const CString name(path);
  const bool keep = m_keepDecoded && m_loadingPhotograph;
  if (keep) m_decoded.reset();
  std::vector<std::uint8_t>().swap(m_loadedFile);
  if (IsJpegName(name)) {
    // Taken before the decode: a file replaced meanwhile must not pass.
    FileIdentity identity;
    const bool identified = keep && Identify(path, identity);
    // Whatever fails, the caller sees an empty picture rather than a stale
    // or half-filled one.
    PictureSink sink(target);
    const int denominator = scaleFactor >= 1.0f && scaleFactor < 65536.0f ? static_cast<int>(scaleFactor) : 1;
    // Read whole, in one piece, and kept for the save's metadata.
    FileIdentity read;
    const bool readable = Identify(path, read) && ReadWholeFile(path, m_loadedFile, kMaxJpegBytes).ok();
    const bool decoded =
        readable && DecodeJpegBytes(m_loadedFile.data(), m_loadedFile.size(), path, denominator, sink, &m_bEndedEarly).ok();
    if (decoded) {
      m_loadedPath = name;
      m_loadedIdentity = read;
    } else {
      std::vector<std::uint8_t>().swap(m_loadedFile);
    }
    if (!decoded) target.Resize(0, 0);
    m_nWidth = target.GetWidth();
    m_nHeight = target.GetHeight();
    if (decoded && identified && denominator == 1) {
      m_decoded = std::make_unique<CDib32>(target);
      m_decodedPath = name;
      m_decodedFile = identity;
    }
    return true;
  }
  std::vector<std::uint8_t> file;
  if (!ReadWholeFile(path, file, kMaxBitmapBytes)) return false;
  return ReadBitmap(file, target).ok();
}

bool CDibProcessor::Encode(const CDib32& source, const char* path, int quality, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!path || std::strlen(path) < 5) return false;
  const CString name(path);
  if (EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".tmp")) {
    PictureSource rows(source);
    return EncodeJpegBytes(rows, source.GetWidth(), source.GetHeight(), quality, bytes).ok();
  }
  bytes = BitmapBytes(source);
  return true;
}

bool CDibProcessor::Save(const CDib32& source, const char* path, int quality) {
  if (!path || std::strlen(path) < 5) return false;
  const CString name(path);
  if (EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".tmp")) {
    PictureSource rows(source);
    if (EncodeJpegFile(path, rows, source.GetWidth(), source.GetHeight(), quality)) return true;
    UserInterface().ShowMessage("Write Error");
    return false;
  }
  const std::vector<std::uint8_t> file = BitmapBytes(source);
  return WriteWholeFile(path, file.data(), file.size()).ok();
}

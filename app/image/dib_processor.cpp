#include "image/dib_processor.h"

#include "image/bitmap_file_p.h"
#include "image/dib32.h"
#include "image/jpeg_codec_p.h"

#include "core/file_io.h"
#include "core/paths.h"
#include "core/user_interface.h"

#include <sys/stat.h>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace {

using namespace jpeg_internal;

// A bitmap larger than this is not something the program made.
constexpr std::size_t kMaxBitmapBytes = std::size_t(1) << 30;
// Far beyond any photograph; the decoder's own limits refuse big pictures.
constexpr std::size_t kMaxJpegBytes = std::size_t(1) << 30;

// The library's X byte (0xFF) becomes the picture's 0, four pixels at a
// time: the plain loop is not vectorised at -O2 and cost a twentieth of a
// whole batch run.
void ClearFourthBytes(std::uint32_t* pixels, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
    _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), mask));
  }
#endif
  for (; i < count; ++i) pixels[i] &= 0x00FFFFFFu;
}

// Decodes straight into the picture: rows land bottom-up as blue, green,
// red, X, and X (0xFF from the library) is cleared while the row is hot.
class PictureSink : public DecodeSink {
 public:
  explicit PictureSink(CDib32& target) : m_target(target) {}
  J_COLOR_SPACE OutputSpace() const override { return JCS_EXT_BGRX; }
  bool Begin(int width, int height) override { return m_target.Resize(width, height); }
  JSAMPLE* RowBuffer(int row) override {
    return reinterpret_cast<JSAMPLE*>(m_target.Row(m_target.GetHeight() - 1 - row));
  }
  void RowDone(int row) override { ClearFourthBytes(m_target.Row(m_target.GetHeight() - 1 - row), m_target.GetWidth()); }
  void Abort() override { m_target.Resize(0, 0); }

 private:
  CDib32& m_target;
};

// Encodes straight from the picture; the library ignores the X byte.
class PictureSource : public EncodeSource {
 public:
  explicit PictureSource(const CDib32& source) : m_source(source) {}
  J_COLOR_SPACE InputSpace() const override { return JCS_EXT_BGRX; }
  const JSAMPLE* Row(int row) const override {
    return reinterpret_cast<const JSAMPLE*>(m_source.Row(m_source.GetHeight() - 1 - row));
  }

 private:
  const CDib32& m_source;
};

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

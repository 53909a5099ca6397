#include "defects/detection.h"

#include "core/app_state.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/user_interface.h"
#include "defects/defect_map.h"
#include "defects/footprints.h"
#include "defects/maps_lock.h"
#include "defects/registration_p.h"
#include "exif/exif_reader.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

// The luminance is a weighted mean with weights summing to less than one, so
// it never exceeds the brightest channel: a pixel none of whose channels is
// above the level cannot be a defect. Dark-noise pictures are almost all
// such pixels, so runs of them are ruled out a chunk at a time before the
// floating-point luminance is computed for the rest.
constexpr int kChunk = 16;  // pixels: one cache line

inline bool MayExceed(std::uint32_t pixel, int level) {
  const int brightest = std::max({static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                                  static_cast<int>(pixel & 0xFF)});
  return brightest > level;
}

// False when no pixel of the kChunk pixels at row has a channel above level
// (0..254).
inline bool ChunkMayExceed(const std::uint32_t* row, int level) {
#if defined(__SSE2__)
  // Saturating subtraction leaves a non-zero byte exactly where a channel
  // is above the level; bits 24-31 are not a channel and are masked off.
  const __m128i threshold = _mm_set1_epi8(static_cast<char>(level));
  const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
  __m128i above = _mm_setzero_si128();
  for (int i = 0; i < kChunk; i += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    above = _mm_or_si128(above, _mm_subs_epu8(_mm_and_si128(pixels, channels), threshold));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())) != 0xFFFF;
#else
  for (int i = 0; i < kChunk; ++i)
    if (MayExceed(row[i], level)) return true;
  return false;
#endif
}

// The model as it can be shown in a notice: control characters as '?'.
CString Printable(const CString& text) {
  std::string shown = text.str();
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return CString(shown);
}

CString UnreadableDarkNoiseNotice(const CString& path) {
  return "ダークノイズ画像を読み込めませんでした。\r\n" + path + "\r\n処理を中止します。\r\n";
}

// The rotated copies of the dark-noise file, reserved under names no other
// file or registration has; removed however the registration ends. A copy
// whose name cannot be reserved is empty, and its rotation then fails.
class CRotatedCopies {
 public:
  explicit CRotatedCopies(const CString& name) : m_right(Reserve(name, "R")), m_left(Reserve(name, "L")) {}
  ~CRotatedCopies() { Remove(); }
  CRotatedCopies(const CRotatedCopies&) = delete;
  CRotatedCopies& operator=(const CRotatedCopies&) = delete;

  const CString& For(int orientation) const { return orientation == kPortraitRight ? m_right : m_left; }
  void Remove() {
    if (!m_right.IsEmpty()) ::unlink(m_right);
    if (!m_left.IsEmpty()) ::unlink(m_left);
  }

 private:
  // Named as every temporary of ours, so that a registration killed midway
  // leaves nothing the next write into the folder does not sweep; ".jpg"
  // last, as the codec picks the format by it.
  static CString Reserve(const CString& name, const char* side) {
    std::string path;
    const int fd = CreateTemporaryFile(ProgramFolder().str(), "-" + name.str() + side + ".jpg", path);
    if (fd < 0) return CString();
    ::close(fd);
    return CString(path);
  }

  CString m_right;
  CString m_left;
};

constexpr int kRegistrationWaitMilliseconds = 60 * 1000;

// What the user is told when the maps lock cannot be had.
CString RegistrationBusyNotice(const CMapsLock& lock) {
  if (lock.LastFailure() == CMapsLock::Failure::Refused)
    return ProgramFolder() + "\r\nの欠落画素ファイルをロックできないため（" + std::strerror(lock.RefusalError()) +
           "）、登録できませんでした。\r\n";
  return "別の Lumisan プロセス（pid " + MapsHolderText(lock.Holder()) +
         "）が欠落画素ファイルを使い終わらないため、登録できませんでした。\r\nしばらくしてから、もう一度登録してください。\r\n";
}

// The map files of a registered name, with their footprints, as they stood
// before a registration. When the new set cannot be written whole, the files
// it replaced are put back, so that the landscape and portrait maps of a name
// and their footprints never come from two different dark-noise pictures.
// New files of an incomplete set stay: they replace nothing.
class CPreviousMapSet {
 public:
  explicit CPreviousMapSet(const CString& name) {
    for (const int orientation : {kLandscape, kPortraitRight, kPortraitLeft})
      for (const CString& file : {MapFilePath(name, orientation), FootprintFilePath(name, orientation)}) {
        std::vector<std::uint8_t> bytes;
        if (!file.IsEmpty() && ReadWholeFile(file.str(), bytes, kMaxMapFileBytes))
          m_files.push_back({file, std::move(bytes)});
      }
  }
  bool IsEmpty() const { return m_files.empty(); }
  // Best effort: a file that cannot be put back keeps the new map.
  void PutBack() const {
    for (const auto& [file, bytes] : m_files) WriteWholeFile(file.str(), bytes.data(), bytes.size());
  }

 private:
  std::vector<std::pair<CString, std::vector<std::uint8_t>>> m_files;
};

bool LoadIntoPicture(DefectContext& context, const CString& path) {
  const bool loaded = context.processor.Load(*g_pImage, path, 1.0f);
  if (context.scrollToOrigin) context.scrollToOrigin();
  return loaded;
}

// Makes the map of one portrait orientation from a rotated copy, in
// context.map. A rotation that fails, a copy that cannot be decoded or a
// detection over the limit makes none: the landscape picture's defects, or
// an empty list, would be wrong for portrait pictures.
bool DetectRotatedMap(DefectContext& context, const CString& path, int orientation, const CRotatedCopies& copies,
                      int level, int width, int height) {
  const int direction = orientation == kPortraitRight ? 1 : 3;
  context.map.level = level;
  if (JpegFile::RotateFile(direction, path, copies.For(orientation)) != JpegFile::kRotateOk) return false;
  LoadIntoPicture(context, copies.For(orientation));
  if (g_pImage->PixelCount() == 0) return false;
  if (!DetectDefects(context, *g_pImage)) return false;
  context.map.width = height;
  context.map.height = width;
  return true;
}

// Steps between the landscape detection and the final notice; the picture
// on screen is the dark-noise picture when it returns.
void RegisterDetectedMaps(DefectContext& context, const CString& path, const CString& name,
                          RegistrationResult& result) {
  DefectMap& map = context.map;
  TheExifInfo().ReadExifFromSegments(path);
  int width = 0;
  int height = 0;
  if (!JpegFile::GetDimensions(path, width, height)) width = height = 0;

  map.modelSize = name;
  context.settings.m_csCCDModelSize = name;
  // Kept so that the landscape map is in memory afterwards even when its
  // file could not be written.
  DefectMap landscape = map;
  std::array<std::optional<DefectMap>, 2> portrait;
  // Each map's spots grown through the picture it was detected in; the
  // repair puts its ring around them.
  // Rotation changes no pixel's neighbourhood, so the rotated copies share
  // the landscape picture's noise floor.
  const int noiseFloor = NoiseFloor(*g_pImage);
  const Footprints landscapeFootprints =
      GrowFootprints(landscape.positions, g_pImage->GetWidth(), g_pImage->GetHeight(), g_pImage, noiseFloor, 0);
  std::array<Footprints, 2> portraitFootprints;

  // The rotated copies are decoded into the picture while the spare copy
  // keeps the dark-noise picture. Swaps instead of copies: the picture's
  // content is replaced by the next load anyway, and the spare copy's is not
  // used after the registration.
  std::swap(context.spare, *g_pImage);
  {
    CRotatedCopies copies(name);
    for (std::size_t i = 0; i < portrait.size(); ++i)
      if (DetectRotatedMap(context, path, kMapSetOrientations[i + 1], copies, landscape.level, width, height)) {
        portrait[i] = map;
        portraitFootprints[i] = GrowFootprints(map.positions, g_pImage->GetWidth(), g_pImage->GetHeight(), g_pImage,
                                               noiseFloor, 0);
      }
  }
  std::swap(context.spare, *g_pImage);
  WriteMapSet(name, {&landscape, portrait[0] ? &*portrait[0] : nullptr, portrait[1] ? &*portrait[1] : nullptr},
              result, {&landscapeFootprints, &portraitFootprints[0], &portraitFootprints[1]});
  map = std::move(landscape);
  map.width = width;
  map.height = height;
  LoadDefectMap(map, name, kLandscape);

  if (context.reopenCurrentFile) context.reopenCurrentFile();
  UserInterface().ShowMessage(result.missing.empty() ? RegisteredNotice(name)
                                                     : IncompleteNotice(name, result.missing, result.earlierSetKept));
}

}  // namespace

CString UnsafeModelNotice(const CString& model) {
  return "機種名「" + Printable(model) +
         "」にはファイル名に使えない文字（/ \\ .. や制御文字）が含まれているため、登録できません。\r\n処理を中止します。\r\n";
}

const char kTooManyDefectsNotice[] =
    "欠落画素が30000を超えました。\r\n画素欠け検出のレベルを低感度にしてください。\r\n処理を中止します。\r\n";

CString RegisteredNotice(const CString& name) {
  return name + "\r\nの欠落画素を登録しました。" +
         "\r\n「常時輝点のマーク表示」で欠落画素が赤い○でマークアップされます。\r\n" +
         "\r\n\r\n補正したい画像を開いてください。";
}

CString IncompleteNotice(const CString& name, const std::vector<CString>& missing, bool previousKept) {
  CString text = name + "\r\nの欠落画素ファイルのうち、次のファイルを作成できませんでした。\r\n";
  for (const CString& file : missing) text += file + "\r\n";
  if (previousKept) text += "\r\n以前に登録された欠落画素ファイルは元のまま残しました。\r\n";
  return text;
}

bool TakeRegistrationLock(CMapsLock& lock) {
  CUserInterface& ui = UserInterface();
  bool waited = false;
  const bool locked = lock.Acquire(kRegistrationWaitMilliseconds, true, [&](pid_t holder) {
    waited = true;
    ui.SetStatusText(MapsWaitingStatus(holder));
  });
  if (waited) ui.SetStatusText("");
  if (!locked) ui.ShowMessage(RegistrationBusyNotice(lock));
  return locked;
}

void WriteMapSet(const CString& name, const std::array<const DefectMap*, 3>& maps, RegistrationResult& result,
                 const std::array<const Footprints*, 3>& footprints) {
  const CPreviousMapSet previous(name);
  result.ran = true;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const int orientation = kMapSetOrientations[i];
    const bool made = maps[i] && SaveDefectMap(*maps[i], name, orientation);
    (made ? result.written : result.missing).push_back(MapFilePath(name, orientation));
    // A map's footprints belong to its set: one that cannot be written
    // makes the set incomplete as its map would.
    if (made && footprints[i] && !SaveMapFootprints(*maps[i], *footprints[i], name, orientation))
      result.missing.push_back(FootprintFilePath(name, orientation));
  }
  if (!result.missing.empty() && !previous.IsEmpty()) {
    previous.PutBack();
    result.earlierSetKept = true;
  }
}

bool FindDefects(const CDib32& image, int level, std::vector<std::uint32_t>& positions,
                 std::vector<std::uint32_t>& values, std::int32_t* count, DetectionRule rule) {
  const bool anyChannel = rule == DetectionRule::AnyChannel;
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  // No luminance is above 255; every one is above a negative level.
  if (level >= 255) return true;
  const bool prefilter = level >= 0;
  for (int r = 0; r < height; ++r) {
    const std::uint32_t* row = image.Row(r);
    for (int start = 0; start < width; start += kChunk) {
      const int end = std::min(start + kChunk, width);
      if (prefilter && end - start == kChunk && !ChunkMayExceed(row + start, level)) continue;
      for (int c = start; c < end; ++c) {
        const std::uint32_t pixel = row[c];
        if (!MayExceed(pixel, level) || (!anyChannel && CDib32::LuminanceOf(pixel) <= level)) continue;
        if (++*count > kMaxDefects) return false;
        positions.push_back(PackPosition(c, height, r));
        values.push_back(pixel);
      }
    }
  }
  return true;
}

LuminanceHistogram CountLuminances(const CDib32& image) {
  // Dark-noise pictures are almost all pixels whose channels are below 32:
  // their luminances come from a table made by the very same computation.
  static const std::vector<BYTE> kDim = [] {
    std::vector<BYTE> table(32 * 32 * 32);
    for (std::uint32_t i = 0; i < table.size(); ++i)
      table[i] = CDib32::LuminanceOf((i >> 10) << 16 | ((i >> 5) & 31) << 8 | (i & 31));
    return table;
  }();
  // Four partial counts, so that runs of one luminance do not wait on each
  // other's increments.
  std::array<LuminanceHistogram, 4> partial{};
  const int width = image.GetWidth();
  for (int r = 0; r < image.GetHeight(); ++r) {
    const std::uint32_t* row = image.Row(r);
    for (int c = 0; c < width; ++c) {
      const std::uint32_t pixel = row[c];
      const BYTE luminance = (pixel & 0x00E0E0E0u) == 0
                                 ? kDim[(pixel >> 6 & 0x7C00) | (pixel >> 3 & 0x3E0) | (pixel & 31)]
                                 : CDib32::LuminanceOf(pixel);
      ++partial[c & 3][luminance];
    }
  }
  LuminanceHistogram histogram{};
  for (const LuminanceHistogram& part : partial)
    for (std::size_t l = 0; l < histogram.size(); ++l) histogram[l] += part[l];
  return histogram;
}

LuminanceHistogram CountBrightestChannels(const CDib32& image) {
  LuminanceHistogram histogram{};
  const std::uint32_t* pixels = image.Bits();
  for (std::size_t i = 0; i < image.PixelCount(); ++i) {
    const std::uint32_t p = pixels[i];
    ++histogram[std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF})];
  }
  return histogram;
}

std::int64_t DefectsAboveLevel(const LuminanceHistogram& histogram, int level) {
  std::int64_t count = 0;
  for (int l = std::max(level + 1, 0); l < static_cast<int>(histogram.size()); ++l) count += histogram[l];
  return count;
}

bool DetectDefects(DefectContext& context, const CDib32& image) {
  DefectMap& map = context.map;
  map.positions.clear();
  map.values.clear();
  map.count = 0;
  const DetectionRule rule = context.settings.m_bPerChannel ? DetectionRule::AnyChannel : DetectionRule::Luminance;
  if (!FindDefects(image, map.level, map.positions, map.values, &map.count, rule)) {
    UserInterface().ShowMessage(kTooManyDefectsNotice);
    map.positions.clear();
    map.values.clear();
    map.level = kLevelAfterTooManyDefects;
    return false;
  }
  context.marks = 1;
  UserInterface().RequestRepaint();
  return true;
}

RegistrationResult RegisterDefectMap(DefectContext& context, const CString& path, const CString& model, int width,
                                     int height, int level) {
  RegistrationResult result;
  DefectMap& map = context.map;
  map.level = level == 0 ? 1 : level;
  map.width = width;
  map.height = height;
  if (path.IsEmpty() || model.IsEmpty() || !g_pImage) return result;
  const CString name = CString::Formatted("%s-%dx%d", model.c_str(), width, height);
  CUserInterface& ui = UserInterface();
  if (!IsSafeRegisteredName(name)) {
    ui.ShowMessage(UnsafeModelNotice(model));
    return result;
  }
  CMapsLock lock(CMapsLock::Kind::Registering);
  if (!TakeRegistrationLock(lock)) return result;

  ui.ProcessPendingEvents();
  ui.BeginWaitCursor();
  context.busy = 1;
  ui.ProcessPendingEvents();
  // The undo copy takes the picture by a swap, as the load replaces it;
  // should the load leave its target alone, the picture is put back.
  std::swap(context.undo, *g_pImage);
  if (!LoadIntoPicture(context, path)) *g_pImage = context.undo;
  if (g_pImage->PixelCount() == 0) {
    // An undecodable file would otherwise be registered as a camera without
    // defects.
    *g_pImage = context.undo;
    ui.ShowMessage(UnreadableDarkNoiseNotice(path));
  } else if (DetectDefects(context, *g_pImage)) {
    RegisterDetectedMaps(context, path, name, result);
  }
  context.busy = 0;
  ui.EndWaitCursor();
  return result;
}

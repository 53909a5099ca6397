/*
 * Turns a registered name and an orientation into a map file path, and moves whole maps between
 * memory and that file. Saving and loading both go through MapFilePath, which applies the name
 * check, so an unsafe name ends as an empty path before any file is touched. Saving takes no lock
 * here: a registration already holds the maps lock around its writes, while a load takes the lock
 * itself in reading mode. Loading for a picture first derives the orientation from its JPEG size.
 */
#include "defects/defect_map.h"

#include "core/file_io.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/user_interface.h"
#include "defects/defect_map_file.h"
#include "defects/maps_lock.h"
#include "image/jpeg_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A registration holds the maps lock for seconds. A load waits without
// letting events through: no command expects to run in the middle of one.
constexpr int kMapReadWaitMilliseconds = 30 * 1000;

// ListRegisteredModels also matches on this suffix. The dot keeps the portrait files out: "X.Rccd"
// ends in "Rccd", not ".ccd", so a name is listed by its landscape file alone.
constexpr char kLandscapeSuffix[] = ".ccd";

CString DamagedMapNotice(const CString& path) {
  return "欠落画素ファイル\r\n" + path + "\r\nは壊れているため読み込めませんでした。\r\n";
}

// A map that does not exist, or that we may not open, is silently not read;
// one that exists but is no regular file (a FIFO would block the open) is
// as unusable as a damaged one.
enum class MapFileState { Missing, NotRegular, Readable };

// The type is checked with stat before anything is opened, so a FIFO is never opened here. The
// descriptor only proves that the file can be opened; the content is read later by path.
MapFileState InspectMapFile(const CString& path) {
  struct stat info {};
  if (::stat(path, &info) != 0) return MapFileState::Missing;
  if (!S_ISREG(info.st_mode)) return MapFileState::NotRegular;
  const int fd = OpenRegularFileForReading(path.str());
  if (fd < 0) return MapFileState::Missing;
  ::close(fd);
  return MapFileState::Readable;
}

}  // namespace

const char* MapSuffix(int orientation) {
  switch (orientation) {
    case kPortraitRight: return ".Rccd";
    case kPortraitLeft: return ".Lccd";
    default: return kLandscapeSuffix;
  }
}

bool IsSafeRegisteredName(const CString& name) {
  if (name.Find("..") >= 0) return false;
  for (const char c : name.view()) {
    // Where char is signed, the bytes of a UTF-8 model name from 0x80 up would be negative and
    // count as below 0x20; the cast keeps such names allowed.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

CString MapFilePath(const CString& name, int orientation) {
  const CString folder = ProgramFolder();
  if (folder.IsEmpty() || !IsSafeRegisteredName(name)) return CString();
  return JoinPath(folder, name + MapSuffix(orientation));
}

bool SaveDefectMap(const DefectMap& map, const CString& name, int orientation, std::string* reason) {
  const CString path = MapFilePath(name, orientation);
  if (path.IsEmpty()) {
    if (reason) *reason = "unsafe registered name";
    return false;
  }
  const std::vector<std::uint8_t> bytes = EncodeDefectMap(map);
  const IoResult written = WriteWholeFile(path.str(), bytes.data(), bytes.size());
  if (!written && reason) *reason = written.reason();
  return written.ok();
}

MapLoadResult LoadDefectMap(DefectMap& map, const CString& name, int orientation) {
  const CString path = MapFilePath(name, orientation);
  if (path.IsEmpty()) return MapLoadResult::UnsafeName;
  // Map files are replaced whole, so a read that outwaits a stuck
  // registration still gets one file intact: it goes on without the lock.
  CMapsLock lock(CMapsLock::Kind::Reading);
  // Set only when the lock made us wait, so that a load without a wait leaves the status bar's
  // text alone.
  bool waited = false;
  lock.Acquire(kMapReadWaitMilliseconds, false, [&waited](pid_t holder) {
    waited = true;
    UserInterface().SetStatusText(MapsWaitingStatus(holder));
  });
  if (waited) UserInterface().SetStatusText("");
  const MapFileState state = InspectMapFile(path);
  if (state == MapFileState::Missing) return MapLoadResult::NotFound;
  std::vector<std::uint8_t> bytes;
  // The state is tested first, so a file that is not regular is never handed to the read.
  if (state == MapFileState::NotRegular || !ReadWholeFile(path.str(), bytes, kMaxMapFileBytes)) {
    UserInterface().ShowMessage(DamagedMapNotice(path));
    return MapLoadResult::Damaged;
  }
  // Decoding straight into the caller's map is fine because a failed decode leaves it unchanged.
  if (!DecodeDefectMap(bytes.data(), bytes.size(), &map)) {
    UserInterface().ShowMessage(DamagedMapNotice(path));
    return MapLoadResult::Damaged;
  }
  return MapLoadResult::Loaded;
}

std::vector<CString> ListRegisteredModels() {
  std::vector<CString> names;
  const CString folder = ProgramFolder();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder), ::closedir);
  if (!dir) return names;
  const std::size_t suffixLength = std::strlen(kLandscapeSuffix);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string file = entry->d_name;
    // A file named just ".ccd" is passed over, as its name would be empty. "A-4000x3000.ccd" has
    // 15 characters, and cutting the last 4 gives "A-4000x3000".
    if (file.size() <= suffixLength || file.compare(file.size() - suffixLength, suffixLength, kLandscapeSuffix) != 0)
      continue;
    struct stat info {};
    // Flag 0 follows symbolic links, so a link to a regular file is listed too.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    const CString name(file.substr(0, file.size() - suffixLength));
    if (name.IsEmpty() || !IsSafeRegisteredName(name)) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

int ChooseOrientation(int width, int height, bool portraitRight) {
  if (height > width) return portraitRight ? kPortraitRight : kPortraitLeft;
  return kLandscape;
}

MapLoadResult LoadMapForImage(DefectMap& map, const Settings& settings, const CString& imagePath) {
  int width = 0;
  int height = 0;
  // Both are reset together, so a failed read cannot leave a size that picks a portrait map.
  if (!JpegFile::GetDimensions(imagePath, width, height)) width = height = 0;
  return LoadDefectMap(map, settings.m_csCCDModelSize, ChooseOrientation(width, height, settings.m_bPortraitRight));
}

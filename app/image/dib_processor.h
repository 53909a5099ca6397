// CDibProcessor: loads files into a CDib32 and saves a CDib32 to files,
// choosing JPEG or Windows bitmap by the name, and runs the median filter.
// The view owns one for its whole life.
#pragma once

#include <platform/cstring.h>

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <cstdint>
#include <vector>

class CDib32;

class CDibProcessor {
 public:
  CDibProcessor();
  ~CDibProcessor();
  CDibProcessor(const CDibProcessor&) = delete;
  CDibProcessor& operator=(const CDibProcessor&) = delete;

  // Names ending (letter case ignored) in ".jpg", ".jpe" or ".jpeg" are
  // decoded as JPEG: the result is true, and a file that cannot be opened or
  // decoded leaves the target 0 x 0. Anything else is read as an
  // uncompressed bottom-up 24-bit Windows bitmap: false (target unchanged)
  // when the file cannot be read or is not such a bitmap.
  bool Load(CDib32& target, const char* path, float scaleFactor = 1.0f);

  // Names shorter than five characters are refused. Names ending in ".jpg"
  // or ".tmp" (case ignored) are written as JPEG at the quality (0..100),
  // every other name (".jpeg" included) as a 24-bit Windows bitmap. The file
  // is replaced all or nothing. A JPEG failure shows "Write Error" through
  // the user interface; false on any failure.
  bool Save(const CDib32& source, const char* path, int quality);

  // The bytes Save would write to path, by the same naming rule, without
  // writing anything or telling the user; false when the name is refused
  // or the encoder fails.
  bool Encode(const CDib32& source, const char* path, int quality, std::vector<std::uint8_t>& bytes);

  // Replaces every pixel by the median of the packed 0x00RRGGBB values of its
  // 3 x 3 neighbourhood (read from the unfiltered picture; outside reads 0).
  // The left column and the bottom row stay as they are. Progress per row r
  // is floor(r / height * 100) + 5. Always true.
  bool MedianFilter(CDib32& image);

  // Load for the photograph that will be saved: when keeping is on, a copy
  // of the decoded picture is kept as its original, for a save in the
  // photograph's own coding (image/jpeg_repair.h), which must know which
  // pixels a method changed. A plain Load (a dark frame, a preview) leaves
  // the kept copy alone.
  bool LoadPhotograph(CDib32& target, const char* path);
  // Off by default: the copy takes as much memory as the picture.
  void KeepDecodedOriginal(bool keep);
  // The picture the last LoadPhotograph decoded from path, when it was kept
  // and the file is still the one decoded (same file, size and modification
  // time); otherwise nullptr.
  const CDib32* DecodedOriginal(const char* path) const;

  // The bytes of the JPEG file the last Load read from path, handed over
  // (the processor keeps no copy) while the file is still the one read:
  // same file, size and modification time. False, bytes empty, otherwise.
  // A save takes the EXIF block and the other segments from them, so a
  // photograph is read from disk once.
  bool TakeLoadedFile(const char* path, std::vector<std::uint8_t>& bytes);

  // Width and height of the last JPEG decoded (0 when it failed).
  int DecodedWidth() const { return m_nWidth; }
  int DecodedHeight() const { return m_nHeight; }
  // The last Load was of a JPEG whose data ended before the picture was
  // complete: what was missing is grey. Such a load still succeeds.
  bool LastLoadEndedEarly() const { return m_bEndedEarly; }

 private:
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    std::timespec modified{};
    bool operator==(const FileIdentity&) const;
  };
  static bool Identify(const char* path, FileIdentity& identity);

  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bEndedEarly = false;
  bool m_keepDecoded = false;
  bool m_loadingPhotograph = false;  // inside LoadPhotograph
  std::unique_ptr<CDib32> m_decoded;  // the kept copy, or none
  CString m_decodedPath;
  FileIdentity m_decodedFile;
  std::vector<std::uint8_t> m_loadedFile;  // the last JPEG file Load read, until taken
  CString m_loadedPath;
  FileIdentity m_loadedIdentity;
};

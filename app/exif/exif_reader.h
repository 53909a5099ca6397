// CExifInfo: what the program needs from a camera file's EXIF block — maker,
// model, exposure time and the position of the DateTime entry — read from the
// first kHeadSize bytes of the file.
//
// Every offset in the record counts from the start of the file, because all
// reading works on m_head, which holds the file from offset 0. Bytes of m_head
// past m_nBytesRead are zero, so a short file read after a long one shows none
// of the earlier file's bytes. No read ever leaves the block (which lies in
// m_head), whatever the block says; inside it, directories and values are
// read wherever they stand. Nothing here shows a message; failures are results.
#pragma once

#include <platform/cstring.h>

#include <cstddef>
#include <cstdint>

class CExifInfo {
 public:
  // Bytes of the file kept in m_head; the rest of a large file is never read.
  static constexpr int kHeadSize = 90480;

  CExifInfo();
  virtual ~CExifInfo() = default;

  // True when the file has an APP1 segment with the "Exif" identifier at an
  // even offset within its first 2048 bytes. Reads at most 2048 bytes and
  // leaves the record as it was.
  bool IsExifFile(const char* path) const;
  // The same test on a file's bytes already in memory.
  bool IsExifBytes(const unsigned char* data, std::size_t size) const;

  // Resets the record, then fills it from the file. The extension decides how:
  // "tif"/"tiff" start with a TIFF header, JPEG names (image/image_format.h)
  // carry the APP1 segment within their first 200 bytes, anything else gives true with
  // the record as reset. False for a missing, unreadable or empty file or a
  // block that cannot be read (the record then stays as reset, except that
  // path and size are kept once the file was found to be non-empty). Texts
  // are kept as stored, trailing blanks included, up to their first NUL or
  // their count, whichever comes first.
  bool ReadExif(const char* path);

  // IsExifFile, or else an EXIF APP1 segment found by walking the file's
  // segments up to the first scan, wherever it stands: behind an ICC, XMP or
  // APP13 segment or a long APP0. Leaves the record as it was.
  bool HasExifSegment(const char* path) const;

  // ReadExif, and when that finds no block in its window in a file with a
  // JPEG name, the EXIF APP1 segment found by the same walk, read as if it
  // stood first in the file: m_head then holds FF D8 and the segment, and
  // the record's offsets count in that arrangement (the one a saved copy
  // has), not in the file. For the callers that need the camera's model or
  // exposure wherever the block stands; a photograph without any block
  // gives the record as reset. False as ReadExif.
  bool ReadExifFromSegments(const char* path);

  // ReadExif on bytes already in memory: data (size bytes) stands for the
  // whole content of a file named path, whose name decides as above.
  bool ReadExifFromBytes(const char* path, const unsigned char* data, size_t size);

  // 16- and 32-bit numbers of the TIFF structure in the record's byte order
  // (m_bIntel). p must point at 2 or 4 readable bytes; the reader itself only
  // passes pointers it has checked against m_head.
  uint16_t Read16(const unsigned char* p) const;
  int32_t Read32(const unsigned char* p) const;

  // Fields, in this order. "after a reset" values are set by ReadExif first.
  CString m_csMake;                 // tag 0x010F; empty after a reset
  CString m_csModel;                // tag 0x0110; empty after a reset
  float m_fExposureTime;            // tag 0x829A, seconds; -1.0 when unknown
  CString m_csDateTime;             // tag 0x0132 as stored; empty after a reset
  int32_t m_nDateTimeEntryPos;      // file offset of the 12-byte DateTime entry; -1 when none
  CString m_csFilePath;             // path of the file last read (kept by a reset)
  int32_t m_nFileSize;              // file size; -1 after a reset
  uint32_t m_nBytesRead;            // valid bytes in m_head
  unsigned char m_head[kHeadSize];  // the file from offset 0; zero past m_nBytesRead
  int32_t m_bIntel;                 // 1: little-endian ("II"); 0: big-endian
  int32_t m_nIdentPos;              // file offset of the "Exif" identifier
  int32_t m_nTiffBase;              // file offset of the TIFF header

 private:
  void Reset();
  bool ReadHead(const char* path);
  bool FindTiffHeaderInJpeg();
  bool ReadTiffHeader(int32_t* ifd0Pos, bool require42);
  int32_t WalkIfd(int32_t pos);

  // File offset just past the block (its APP1 segment, or the bytes read of
  // a TIFF file); no directory or value is read beyond it.
  int64_t m_blockEnd = 0;
};

// The process-wide record, owned by the application for the whole run. Every
// reader overwrites it with ReadExif and reads the fields right away; nobody
// keeps a copy or a pointer across another read. One user-interface thread
// uses it, so there is no lock. The EXIF writer uses a record of its own.
CExifInfo& TheExifInfo();

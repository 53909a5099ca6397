// CExifCopier: carries the EXIF block (the APP1 segment) of a camera file
// into a JPEG written by the encoder, and stamps a new DateTime into it.
// Keep in step with exif_reader.h: the writer finds the DateTime entry
// through the reader's record and its byte order.
//
// The APP1 file (WriteApp1, MergeApp1) holds the APP1 segment without its
// two marker bytes: the 16-bit big-endian length field, "Exif\0\0" and the
// TIFF structure, exactly as they stood in the camera file. The merged file is
// FF D8, FF E1, that segment, and then the destination's own bytes from its
// offset 2 on, so the APP1 segment comes first and the encoder's JFIF APP0
// follows it.
//
// Every rewrite of a file here is all or nothing (temporary file in the same
// folder, then a rename): a failure leaves the file as it was. An empty path
// given to MergeApp1 (source), StampDateTime or PatchAsciiTag stands for the
// open file, g_csFilePath. Nothing here shows a message.
#pragma once

#include "exif/exif_reader.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CExifCopier {
 public:
  CExifCopier();
  virtual ~CExifCopier() = default;
  CExifCopier(const CExifCopier&) = delete;
  CExifCopier& operator=(const CExifCopier&) = delete;

  // Reads the whole file and finds its EXIF APP1 segment (else its first
  // APP1) in the marker chain behind the start of image. Returns the value of its length field
  // (which counts its own two bytes), or 0 when there is none, the file is
  // no JPEG or cannot be read, or the segment runs past the end of the file.
  int LoadApp1(const char* path);
  // LoadApp1 on the file's bytes already in memory.
  int LoadApp1FromBytes(const std::vector<std::uint8_t>& file);

  // Writes the segment found by the last LoadApp1 (m_nApp1Length bytes from
  // m_pApp1) as the whole content of path. False when none was found.
  bool WriteApp1(const char* path);

  // Rewrites destination as FF D8 FF E1 + the APP1 file + the destination
  // behind its start of image. An EXIF segment that the destination already
  // carries is replaced, wherever it stands. False, with the destination
  // untouched, when it is not a JPEG, the APP1 file is not a whole segment, or
  // a file cannot be read or written. The source path is not read.
  bool MergeApp1(const char* sourcePath, const char* app1Path, const char* destinationPath);

  // Patches the local time now, "YYYY:MM:DD HH:MM:SS", into the tag (see
  // PatchAsciiTag) and returns its result.
  bool StampDateTime(const char* tagName, const char* path);

  // Overwrites the text of an ASCII tag of the file's EXIF block in place:
  // its count bytes become the text, padded with NULs. Only "DateTime" is
  // handled; another name, or a file without that entry, is left alone with
  // the result true. False for an entry that is broken (a type above 12, a
  // value offset outside the block's first 20000 bytes) or a file that
  // cannot be read or written. Bytes outside the APP1 segment (or, for a
  // TIFF file, outside the file) are never touched.
  bool PatchAsciiTag(const char* path, const char* tagName, const char* text);

  // The same merge and patch on a file already in memory, for a save that
  // writes its destination once. MergeLoadedApp1 merges the segment found by
  // the last LoadApp1 into jpeg (unchanged on failure); PatchAsciiTagInBytes
  // patches bytes that stand for the file named path.
  bool MergeLoadedApp1(std::vector<std::uint8_t>& jpeg);
  bool PatchAsciiTagInBytes(const char* path, std::vector<std::uint8_t>& bytes, const char* tagName,
                            const char* text);

  // Why the last operation failed, for logs and tests; empty after success.
  const std::string& LastFailure() const { return m_lastFailure; }

  // Fields, in this order.
  CExifInfo m_exif;                     // the record PatchAsciiTag reads with
  int32_t m_nApp1Length;                // length field of the last LoadApp1's APP1; 0: none
  std::vector<std::uint8_t> m_pFileData;  // the last LoadApp1's file up to the end of its APP1; empty: none
  std::vector<std::uint8_t> m_pDestData;  // the destination as read by MergeApp1
  const std::uint8_t* m_pApp1;          // the APP1 length field inside m_pFileData, or nullptr
  std::vector<std::uint8_t> m_pApp1Data;  // the APP1 file as read by MergeApp1
  const std::uint8_t* m_pDestRest;      // start of the destination part that is kept

 private:
  bool Fail(std::string reason);
  bool BuildMerged(const std::uint8_t* app1, std::size_t app1Size, std::vector<std::uint8_t>& jpeg);

  std::string m_lastFailure;
};

// The EXIF form of a local time: "%d:%02d:%02d %02d:%02d:%02d" from year,
// month 1-12, day, hour, minute, second (19 characters for years 1000-9999).
CString FormatExifDateTime(const std::tm& localTime);

// The local time now in that form.
CString ExifDateTimeNow();

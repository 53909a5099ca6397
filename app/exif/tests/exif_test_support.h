// Helpers for the EXIF tests: small file I/O, an outside
// tool runner, and a builder for hand-made TIFF structures and JPEG files
// around them, in either byte order.
#pragma once

#include "core/testing/temp_folder.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
std::string FixturePath(const std::string& name);
std::vector<std::string> FixtureNames();  // every *.jpg of the fixtures folder, sorted

// Runs a program (no shell) and returns what it wrote to stdout; the exit
// status goes to *status. Stderr is merged into stdout when mergeStderr.
std::string RunProgram(const std::vector<std::string>& argv, int* status, bool mergeStderr = false);

// exiftool's path, or empty when the build did not find it.
std::string ExiftoolPath();

// Runs exiftool with args and returns what it wrote, stderr included; a
// failing run fails the test.
std::string Exiftool(const std::vector<std::string>& args);

std::vector<std::string> Lines(const std::string& text);

// What exiftool finds wrong with a file (its warnings and errors, with
// -validate), one line each.
std::set<std::string> Findings(const std::string& path);

// A TIFF structure built entry by entry. Values of up to four bytes go into
// the value field, longer ones into a data area behind the directories.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool intel) : m_intel(intel) {}

  // An entry with its value bytes already in the builder's byte order.
  void Add(bool exifIfd, std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value);
  // An entry whose value field holds exactly this number (no data area).
  void AddRaw(bool exifIfd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
              std::uint32_t valueField);
  void AddAscii(bool exifIfd, std::uint16_t tag, const std::string& text);  // NUL added
  void AddRational(bool exifIfd, std::uint16_t tag, std::int32_t numerator, std::int32_t denominator);

  // Header, IFD0 (at ifd0Offset, padded with zeros up to there), the Exif IFD
  // when it has entries (IFD0 then gets its pointer as last entry), data area.
  Bytes Build(std::uint32_t ifd0Offset = 8, std::uint16_t magic = 42) const;

  Bytes U16(std::uint16_t v) const;
  Bytes U32(std::uint32_t v) const;

 private:
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    Bytes value;
    bool raw;
    std::uint32_t rawField;
  };
  bool m_intel;
  std::vector<Entry> m_ifd0, m_exif;
};

// FF D8, an APP0 segment of app0Length (its length field's value; 0: none),
// optionally one filler byte (to put APP1 at an odd offset), the APP1
// segment "Exif\0\0" + tiff, then a tiny rest (FF D9).
Bytes JpegWithExif(const Bytes& tiff, int app0Length = 16, bool oddFiller = false);

// CExifInfo::IsExifFile, ReadExif and the segment walk, under a JPEG name
// and under a TIFF name. Reading the file and reading the same bytes from memory (what the
// save uses) must give the same record, and a reported DateTime entry must
// lie inside the bytes read.
#include "fuzz_support.h"

#include "exif/exif_reader.h"

#include <cstring>
#include <memory>

namespace {

void ExpectSameRecord(const CExifInfo& a, const CExifInfo& b) {
  FUZZ_CHECK(a.m_csMake == b.m_csMake);
  FUZZ_CHECK(a.m_csModel == b.m_csModel);
  FUZZ_CHECK(std::memcmp(&a.m_fExposureTime, &b.m_fExposureTime, sizeof a.m_fExposureTime) == 0);
  FUZZ_CHECK(a.m_csDateTime == b.m_csDateTime);
  FUZZ_CHECK(a.m_nDateTimeEntryPos == b.m_nDateTimeEntryPos);
  FUZZ_CHECK(a.m_nFileSize == b.m_nFileSize);
  FUZZ_CHECK(a.m_nBytesRead == b.m_nBytesRead);
  FUZZ_CHECK(std::memcmp(a.m_head, b.m_head, sizeof a.m_head) == 0);
  FUZZ_CHECK(a.m_bIntel == b.m_bIntel);
  FUZZ_CHECK(a.m_nIdentPos == b.m_nIdentPos);
  FUZZ_CHECK(a.m_nTiffBase == b.m_nTiffBase);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The records are 90 kB each; made once.
  static auto fromFile = std::make_unique<CExifInfo>();
  static auto fromBytes = std::make_unique<CExifInfo>();
  for (const char* name : {"input.jpg", "input.tif"}) {
    const std::string path = fuzz::ScratchFile(name);
    fuzz::WriteFile(path, data, size);
    fromFile->IsExifFile(path.c_str());
    const bool read = fromFile->ReadExif(path.c_str());
    FUZZ_CHECK(read == fromBytes->ReadExifFromBytes(path.c_str(), data, size));
    ExpectSameRecord(*fromFile, *fromBytes);
    if (fromFile->m_nDateTimeEntryPos >= 0)
      FUZZ_CHECK(fromFile->m_nDateTimeEntryPos + 12 <= static_cast<std::int64_t>(fromFile->m_nBytesRead));
    FUZZ_CHECK(fromFile->m_csMake.GetLength() <= 1023 && fromFile->m_csModel.GetLength() <= 1023);
    // The walk finds the block wherever it stands; what it reads obeys the
    // same bounds.
    fromFile->HasExifSegment(path.c_str());
    fromFile->ReadExifFromSegments(path.c_str());
    if (fromFile->m_nDateTimeEntryPos >= 0)
      FUZZ_CHECK(fromFile->m_nDateTimeEntryPos + 12 <= static_cast<std::int64_t>(fromFile->m_nBytesRead));
    FUZZ_CHECK(fromFile->m_csMake.GetLength() <= 1023 && fromFile->m_csModel.GetLength() <= 1023);
    ::unlink(path.c_str());
  }
  return 0;
}

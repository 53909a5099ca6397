// CExifCopier: LoadApp1, WriteApp1, MergeApp1 and PatchAsciiTag on a copy of
// the input, which serves as both the camera file and the destination (so a
// hostile destination is fuzzed too). The file operations must give exactly
// what the in-memory ones that the save uses give, the patch must change
// nothing but bytes of the block, and no temporary file may be left behind.
#include "fuzz_support.h"

#include "exif/exif_writer.h"

#include <memory>

namespace {
const char kStamp[] = "2026:03:07 09:05:01";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string source = fuzz::ScratchFile("input.jpg");
  static const std::string app1 = fuzz::ScratchFile("app1.tmp");
  static const std::string destination = fuzz::ScratchFile("saved.jpg");
  static auto copier = std::make_unique<CExifCopier>();
  fuzz::RemoveScratchFiles();
  fuzz::WriteFile(source, data, size);
  fuzz::WriteFile(destination, data, size);
  const std::vector<std::uint8_t> input(data, data + size);

  const int length = copier->LoadApp1(source.c_str());
  FUZZ_CHECK(length >= 0 && static_cast<std::size_t>(length) <= size);
  if (length == 0) {
    FUZZ_CHECK(!copier->WriteApp1(app1.c_str()) && !fuzz::Exists(app1));
  } else {
    FUZZ_CHECK(copier->WriteApp1(app1.c_str()));
    const std::vector<std::uint8_t> segment = fuzz::ReadFile(app1);
    FUZZ_CHECK(segment.size() == static_cast<std::size_t>(length));
    FUZZ_CHECK(segment[0] << 8 == (length & 0xFF00) && segment[1] == (length & 0xFF));

    std::vector<std::uint8_t> merged = input;
    const bool mergedInMemory = copier->MergeLoadedApp1(merged);
    const bool mergedFile = copier->MergeApp1(source.c_str(), app1.c_str(), destination.c_str());
    FUZZ_CHECK(mergedInMemory == mergedFile);
    FUZZ_CHECK(fuzz::ReadFile(destination) == (mergedFile ? merged : input));
    if (mergedFile) FUZZ_CHECK(merged.size() >= 4 + segment.size() && merged[2] == 0xFF && merged[3] == 0xE1);
  }

  // The patch, on the file and in memory, on whatever the merge left.
  const std::vector<std::uint8_t> before = fuzz::ReadFile(destination);
  std::vector<std::uint8_t> patched = before;
  const bool patchedInMemory = copier->PatchAsciiTagInBytes(destination.c_str(), patched, "DateTime", kStamp);
  const bool patchedFile = copier->PatchAsciiTag(destination.c_str(), "DateTime", kStamp);
  FUZZ_CHECK(patchedInMemory == patchedFile);
  const std::vector<std::uint8_t> after = fuzz::ReadFile(destination);
  FUZZ_CHECK(after == (patchedFile ? patched : before));
  FUZZ_CHECK(after.size() == before.size());
  // Only bytes of the segment that holds the reader's block may change.
  const std::int64_t blockStart = copier->m_exif.m_nIdentPos;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    FUZZ_CHECK(blockStart >= 2 && static_cast<std::int64_t>(i) >= blockStart);
    const std::int64_t blockEnd = blockStart - 2 + (before[blockStart - 2] << 8 | before[blockStart - 1]);
    FUZZ_CHECK(static_cast<std::int64_t>(i) < blockEnd);
  }

  std::set<std::string> expected{"input.jpg", "saved.jpg"};
  if (length > 0) expected.insert("app1.tmp");
  FUZZ_CHECK(fuzz::ScratchNames() == expected);
  return 0;
}

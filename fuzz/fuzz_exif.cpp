// Feeds arbitrary bytes to the EXIF reader and to the copier's segment search
// and date patch. They work on files, so each input goes to a file in a
// private folder of this run, once under a JPEG name and once under a TIFF
// name.
#include "exif/exif_reader.h"
#include "exif/exif_writer.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A plain array: it outlives the exit handler that removes the folder.
char g_folder[] = "/tmp/fuzz_exif.XXXXXX";

std::string Folder() {
  static const bool made = [] {
    if (!::mkdtemp(g_folder)) ::abort();
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    return true;
  }();
  (void)made;
  return g_folder;
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) ::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto info = std::make_unique<CExifInfo>();
  static auto copier = std::make_unique<CExifCopier>();
  for (const char* name : {"/input.jpg", "/input.tif"}) {
    const std::string path = Folder() + name;
    WriteInput(path, data, size);
    info->IsExifFile(path.c_str());
    info->ReadExif(path.c_str());
    if (copier->LoadApp1(path.c_str()) > 0) copier->WriteApp1((Folder() + "/app1").c_str());
    copier->PatchAsciiTag(path.c_str(), "DateTime", "2026:03:07 09:05:01");
  }
  return 0;
}

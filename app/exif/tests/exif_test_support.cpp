/*
 * Runs outside programs through a pipe, reads and writes whole files, and assembles TIFF and JPEG
 * bytes by hand for the EXIF tests. The exiftool helpers stack: Findings splits the text that
 * Exiftool returns, and Exiftool starts the tool through RunProgram. A TiffBuilder collects
 * entries in two lists, one per directory, and Build lays them out without changing them. The
 * result can then go to JpegWithExif, which wraps it in an APP1 segment.
 */
#include "exif_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string FixturePath(const std::string& name) { return std::string(LUMISAN_FIXTURES_DIR) + "/" + name; }

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(LUMISAN_FIXTURES_DIR, error))
    if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// execv searches no PATH, so argv must start with the program's path. *status becomes 127 when the
// program cannot be started and -1 when a signal ended it.
std::string RunProgram(const std::vector<std::string>& argv, int* status, bool mergeStderr) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    if (mergeStderr) ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The output is read to its end before waitpid: a child that fills the pipe would otherwise
  // block on its write while the parent waits for its exit. The end is seen only because the
  // parent has closed its own write end.
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
  ::close(pipeFds[0]);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

std::string ExiftoolPath() {
  std::string path = LUMISAN_EXIFTOOL;
  return path.find("NOTFOUND") == std::string::npos ? path : std::string();
}

std::string Exiftool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{ExiftoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = 0;
  std::string out = RunProgram(argv, &status, /*mergeStderr=*/true);
  EXPECT_EQ(status, 0) << out;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> Findings(const std::string& path) {
  std::set<std::string> findings;
  // The line starting with "Validate" is a summary, not a finding. The set drops repeats and
  // order, so the findings of two files can be compared directly.
  for (const std::string& line : Lines(Exiftool({"-validate", "-warning", "-error", "-a", "-s", path})))
    if (line.rfind("Validate", 0) != 0) findings.insert(line);
  return findings;
}


// 0x8769 becomes 69 87 in Intel order and 87 69 otherwise.
Bytes TiffBuilder::U16(std::uint16_t v) const {
  return m_intel ? Bytes{uint8_t(v), uint8_t(v >> 8)} : Bytes{uint8_t(v >> 8), uint8_t(v)};
}

Bytes TiffBuilder::U32(std::uint32_t v) const {
  return m_intel ? Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}
                 : Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Entries stay in the order of the calls; nothing sorts them by tag or checks count against the
// value's size.
void TiffBuilder::Add(bool exifIfd, std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value) {
  (exifIfd ? m_exif : m_ifd0).push_back({tag, type, count, std::move(value), false, 0});
}

void TiffBuilder::AddRaw(bool exifIfd, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         std::uint32_t valueField) {
  (exifIfd ? m_exif : m_ifd0).push_back({tag, type, count, {}, true, valueField});
}

void TiffBuilder::AddAscii(bool exifIfd, std::uint16_t tag, const std::string& text) {
  Bytes value(text.begin(), text.end());
  // The count includes this NUL: "abc" makes 4 bytes and fits the value field, "abcd" makes 5 and
  // goes to the data area.
  value.push_back(0);
  Add(exifIfd, tag, 2, uint32_t(value.size()), value);
}

void TiffBuilder::AddRational(bool exifIfd, std::uint16_t tag, std::int32_t numerator, std::int32_t denominator) {
  Bytes value = U32(uint32_t(numerator));
  Bytes d = U32(uint32_t(denominator));
  value.insert(value.end(), d.begin(), d.end());
  Add(exifIfd, tag, 5, 1, value);
}

Bytes TiffBuilder::Build(std::uint32_t ifd0Offset, std::uint16_t magic) const {
  auto append = [](Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); };
  const bool hasExif = !m_exif.empty();
  const size_t ifd0Entries = m_ifd0.size() + (hasExif ? 1 : 0);
  // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link. With ifd0Offset 8 and one
  // entry in each list, IFD0 has 2 entries and takes 30 bytes, the Exif IFD starts at 38 and takes
  // 18, and the data area starts at 56.
  const size_t ifd0Size = 2 + 12 * ifd0Entries + 4;
  const size_t exifOffset = ifd0Offset + ifd0Size;
  const size_t exifSize = hasExif ? 2 + 12 * m_exif.size() + 4 : 0;
  const size_t dataOffset = exifOffset + exifSize;

  Bytes out = m_intel ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
  append(out, U16(magic));
  append(out, U32(ifd0Offset));
  // The header takes 8 bytes, so a smaller ifd0Offset would cut it off here.
  out.resize(ifd0Offset, 0);

  Bytes data;
  auto writeDirectory = [&](const std::vector<Entry>& entries, bool withExifPointer) {
    append(out, U16(uint16_t(entries.size() + (withExifPointer ? 1 : 0))));
    for (const Entry& e : entries) {
      append(out, U16(e.tag));
      append(out, U16(e.type));
      append(out, U32(e.count));
      if (e.raw) {
        append(out, U32(e.rawField));
      } else if (e.value.size() <= 4) {
        Bytes field = e.value;
        field.resize(4, 0);
        append(out, field);
      } else {
        // Both directories share the data area, so its size before the append gives this value's
        // position.
        append(out, U32(uint32_t(dataOffset + data.size())));
        append(data, e.value);
        if (data.size() % 2) data.push_back(0);  // TIFF keeps values word-aligned
      }
    }
    if (withExifPointer) {
      append(out, U16(0x8769));
      append(out, U16(4));
      append(out, U32(1));
      append(out, U32(uint32_t(exifOffset)));
    }
    append(out, U32(0));
  };
  writeDirectory(m_ifd0, hasExif);
  if (hasExif) writeDirectory(m_exif, false);
  append(out, data);
  return out;
}

// app0Length must be 0 or at least 2, as the length field counts its own two bytes. With 16, APP1
// starts at offset 20, or at 21 with the filler.
Bytes JpegWithExif(const Bytes& tiff, int app0Length, bool oddFiller) {
  Bytes out{0xFF, 0xD8};
  if (app0Length > 0) {
    out.insert(out.end(), {0xFF, 0xE0, uint8_t(app0Length >> 8), uint8_t(app0Length)});
    Bytes body(size_t(app0Length - 2), 0);
    // A segment too short for the identifier keeps the part that fits.
    const char jfif[] = "JFIF";
    std::copy_n(jfif, std::min(sizeof jfif, body.size()), body.begin());
    out.insert(out.end(), body.begin(), body.end());
  }
  if (oddFiller) out.push_back(0x00);
  // The length covers itself, the 6-byte identifier and the TIFF data. It has 16 bits, so tiff may
  // hold at most 65527 bytes.
  const size_t length = 2 + 6 + tiff.size();
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// The block repair's last check, a reader of its own: a baseline sequential
// JPEG file (one scan, Huffman coding, 8-bit samples) entropy decoded as it
// is written, every block compared with the coefficients meant for it. It
// shares no code with the library that wrote the file, so a fault of the
// writer's is not repeated by the check, and it holds no coefficients of
// its own: a block is compared as soon as it is decoded.
#pragma once

#include "image/jpeg_repair_blocks_p.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace JpegRepair {

// Bytes handed from the writing thread to the reading one, in pieces that
// never move once handed over.
class ByteFeed {
 public:
  // Writer's side.
  void Append(const std::uint8_t* data, std::size_t size);
  void Close();  // no more bytes
  // Reader's side: the next piece (waits for it); empty at the end.
  std::pair<const std::uint8_t*, std::size_t> Next();

 private:
  std::mutex m_mutex;
  std::condition_variable m_more;
  std::deque<std::vector<std::uint8_t>> m_pieces;
  std::size_t m_taken = 0;
  bool m_closed = false;
};

// What the file must hold: the frame, and per component its sampling, its
// quantization steps (natural order) and every block (rows point into the
// writer's coefficients, which must stay put until the check is done).
struct MeantFile {
  int width = 0, height = 0;
  struct Component {
    int h, v;
    UINT16 steps[DCTSIZE2];
  };
  std::vector<Component> components;
  const BlockRows* rows = nullptr;
  unsigned restartInterval = 0;
};

// Reads the file from feed to its end marker. True only when it is a
// baseline sequential file of one scan holding every component, its frame
// and tables match, every block decodes to the meant coefficients, and
// nothing but fill bytes stands between the last block and the end marker;
// otherwise false with the first difference in *why.
bool ReadsBackAsMeant(ByteFeed& feed, const MeantFile& meant, std::string* why);

}  // namespace JpegRepair

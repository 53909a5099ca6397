// The block repair's own reader of what it wrote (see jpeg_readback_p.h).
#include "image/jpeg_readback_p.h"

#include <algorithm>
#include <cstring>

namespace JpegRepair {

// Reads a JPEG file back while it is still being written and compares its coefficient blocks with
// the ones meant. Byte pieces pass through ByteFeed, guarded by a mutex, to a Reader that serves
// header bytes and entropy-coded bits from one position. ReadsBackAsMeant first parses the
// segments up to the scan, then holds the frame against the meant one, then decodes MCU by MCU and
// stops at the first difference. The feed must be closed after its last piece, or a reader asking
// for more waits without end.
void ByteFeed::Append(const std::uint8_t* data, std::size_t size) {
  // An empty piece must not enter the queue: Next would hand out size 0, which Reader::Byte takes
  // for the end of the data.
  if (size == 0) return;
  // Copied before the lock is taken, so the reader is held up only for the push.
  std::vector<std::uint8_t> piece(data, data + size);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pieces.push_back(std::move(piece));
  }
  m_more.notify_one();
}

void ByteFeed::Close() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
  }
  m_more.notify_all();
}

// Blocks until a piece is there or the feed is closed. Pieces queued before Close are still handed
// out first; after them each call returns size 0 again. The piece stays in the deque, so the
// pointer remains good after the lock is released.
std::pair<const std::uint8_t*, std::size_t> ByteFeed::Next() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_more.wait(lock, [this] { return m_taken < m_pieces.size() || m_closed; });
  if (m_taken == m_pieces.size()) return {nullptr, 0};
  const std::vector<std::uint8_t>& piece = m_pieces[m_taken++];  // a deque's elements stay put
  return {piece.data(), piece.size()};
}

namespace {

// Zigzag position -> natural index.
constexpr int kNatural[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Codes up to this length decode with one table access. One bit more doubles both tables of
// Huffman, and ReadsBackAsMeant keeps eight of those, about 100 KB, on its stack.
constexpr int kLookahead = 11;

// The arrays hold nothing usable until Build has set defined, which is why the tables a scan names
// are checked before the first block.
struct Huffman {
  bool defined = false;
  std::uint16_t lookup[1 << kLookahead];  // length << 8 | symbol; 0: a longer code
  int maxCode[18];                        // largest code of each length, -1: none
  int valueOffset[18];
  std::uint8_t values[256];
  // For an AC table: a code and its value's bits together within the
  // lookahead, decoded at once: value << 8 | run << 4 | bits taken; 0: none.
  std::int32_t fast[1 << kLookahead];

  // False for a table no code assignment fits.
  bool Build(const std::uint8_t bits[17], const std::uint8_t* symbols, int count) {
    std::copy_n(symbols, count, values);
    std::fill(std::begin(lookup), std::end(lookup), std::uint16_t(0));
    int code = 0, k = 0;
    for (int length = 1; length <= 16; ++length) {
      // Codes of one length are consecutive, so code + valueOffset is the symbol's index. With two
      // codes of length 2 (00, 01), length 3 starts at code 4 with k = 2: the offset is -2, and
      // code 100 finds symbol 2.
      valueOffset[length] = k - code;
      for (int i = 0; i < bits[length]; ++i, ++k, ++code) {
        // More codes than the length has room for. Going on would also write past the end of
        // lookup.
        if (code >= (1 << length)) return false;
        if (length <= kLookahead) {
          // Each lookahead pattern that begins with the code gets the entry: a 9-bit code fills 1
          // << 2 = 4 slots.
          const int first = code << (kLookahead - length), n = 1 << (kLookahead - length);
          for (int j = 0; j < n; ++j) lookup[first + j] = std::uint16_t(length << 8 | values[k]);
        }
      }
      maxCode[length] = bits[length] ? code - 1 : -1;
      code <<= 1;
    }
    maxCode[17] = 0x7FFFFFFF;  // a sentinel: no code this long
    for (int i = 0; i < (1 << kLookahead); ++i) {
      fast[i] = 0;
      const int length = lookup[i] >> 8, run = lookup[i] >> 4 & 15, size = lookup[i] & 15;
      // Size 0 (end of block or a run of sixteen zeros) carries no value bits and is left to
      // Decode, as is a pair too long for the lookahead.
      if (length == 0 || size == 0 || length + size > kLookahead) continue;
      const int bits = i >> (kLookahead - length - size) & ((1 << size) - 1);
      const int value = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
      // Added, not or-ed, so that negative values survive. Run 1, size 2, a 4-bit code and value
      // bits 01 give value -2 and -512 + 16 + 6 = -490; shifting right by 8 gives -2 again, and
      // the low byte 0x16 holds run 1 and 6 bits taken.
      fast[i] = value * 256 + (run << 4) + length + size;
    }
    defined = true;
    return true;
  }
};

// The input bytes, piece by piece, and the entropy-coded bits in them.
class Reader {
 public:
  explicit Reader(ByteFeed& feed) : m_feed(feed) {}

  int Byte() {
    if (m_at == m_end) {
      const auto [data, size] = m_feed.Next();
      if (size == 0) return -1;
      m_at = data;
      m_end = data + size;
    }
    return *m_at++;
  }
  int Word() {
    // Two declarators are evaluated in order, so the high byte is read first; two Byte calls
    // within one expression would not guarantee that.
    const int high = Byte(), low = Byte();
    return high < 0 || low < 0 ? -1 : high << 8 | low;
  }
  bool Skip(int count) {
    for (int i = 0; i < count; ++i)
      if (Byte() < 0) return false;
    return true;
  }
  // The code of the next marker (fill bytes skipped), -1 for anything else.
  int Marker() {
    // Fill may already have taken the marker out of the bytes while looking for more bits, so that
    // one is handed over before anything new is read.
    int b = m_pendingMarker;
    m_pendingMarker = -1;
    if (b >= 0) return b;
    if (Byte() != 0xFF) return -1;
    while ((b = Byte()) == 0xFF) {
    }
    return b;
  }

  // Bits. A marker met inside the data stops the filling: zero bits stand
  // in for what follows, and taking any of them is a failure.
  void Fill() {
    while (m_bits <= 56) {
      // The common case, without a call: a plain byte in the current piece. An 0xFF or a used-up
      // piece goes the longer way through Byte.
      if (m_at != m_end && *m_at != 0xFF && m_pendingMarker < 0) {
        m_buffer = m_buffer << 8 | *m_at++;
        m_bits += 8;
        continue;
      }
      if (m_pendingMarker < 0) {
        const int b = Byte();
        if (b == 0xFF) {
          int next;
          while ((next = Byte()) == 0xFF) {
          }
          // 0xFF 0x00 is a data byte 0xFF with its stuffed zero, even when the two lie in
          // different pieces.
          if (next == 0x00) {
            m_buffer = m_buffer << 8 | 0xFF;
            m_bits += 8;
            continue;
          }
          m_pendingMarker = next < 0 ? 0x100 : next;  // 0x100: the data ended without one
        } else if (b >= 0) {
          m_buffer = m_buffer << 8 | unsigned(b);
          m_bits += 8;
          continue;
        } else {
          m_pendingMarker = 0x100;
        }
      }
      m_buffer <<= 8;
      m_bits += 8;
      m_fake += 8;
    }
  }
  // Needs n bits in the buffer, so callers fill first. The mask removes bits already dropped,
  // which stay in the buffer above m_bits.
  unsigned Peek(int n) const { return unsigned(m_buffer >> (m_bits - n)) & ((1u << n) - 1); }
  void Drop(int n) { m_bits -= n; }
  bool Overrun() const { return m_bits < m_fake; }
  int RealBits() const { return m_bits - m_fake; }
  // At a restart or the end: the bits left are the byte's padding.
  bool AtByteBoundary() const { return RealBits() >= 0 && RealBits() < 8; }
  // Leaves m_pendingMarker alone: the marker that ended the data is what Marker is asked for next.
  void ResetBits() {
    m_bits = 0;
    m_fake = 0;
    m_buffer = 0;
  }

  int Decode(const Huffman& table) {
    if (m_bits < 16) Fill();
    const std::uint16_t entry = table.lookup[Peek(kLookahead)];
    if (entry) {
      Drop(entry >> 8);
      return entry & 0xFF;
    }
    int length = kLookahead + 1;
    int code = int(Peek(length));
    // A length without codes has maxCode -1, which any code exceeds, so the search passes over it.
    while (code > table.maxCode[length]) {
      if (++length > 16) return -1;
      code = int(Peek(length));
    }
    Drop(length);
    return table.values[(code + table.valueOffset[length]) & 0xFF];
  }
  // An AC coefficient with its code when both lie within the lookahead,
  // taken at once; 0 (nothing taken) otherwise.
  std::int32_t FastAc(const Huffman& table) {
    if (m_bits < 16) Fill();
    const std::int32_t entry = table.fast[Peek(kLookahead)];
    if (entry) Drop(entry & 15);
    return entry;
  }
  int Extend(int size) {
    if (size == 0) return 0;
    if (m_bits < size) Fill();
    const int value = int(Peek(size));
    Drop(size);
    // The lower half of the range stands for negative values. At size 3, bits 101 give 5, and 010
    // give 2 - 8 + 1 = -5.
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
  }

 private:
  ByteFeed& m_feed;
  const std::uint8_t* m_at = nullptr;
  const std::uint8_t* m_end = nullptr;
  std::uint64_t m_buffer = 0;
  int m_bits = 0;
  int m_fake = 0;
  int m_pendingMarker = -1;
};

struct FrameComponent {
  int id, h, v, table;
  int dc = -1, ac = -1;  // Huffman tables, from the scan
  long width = 0, height = 0;  // in blocks
};

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool ReadsBackAsMeant(ByteFeed& feed, const MeantFile& meant, std::string* why) {
  Reader in(feed);
  if (in.Byte() != 0xFF || in.Byte() != 0xD8) return Fail(why, "no start of image");
  UINT16 steps[4][DCTSIZE2] = {};
  bool stepsDefined[4] = {};
  Huffman dc[4], ac[4];
  std::vector<FrameComponent> frame;
  std::vector<int> scanOrder;  // frame indices, in the scan's order
  int width = 0, height = 0;
  unsigned restart = 0;
  for (bool scan = false; !scan;) {
    const int marker = in.Marker();
    // A segment's length counts its own two bytes. Markers without a length, and a failed read,
    // give -1 and are refused by the same test below.
    const int length = marker >= 0 && marker != 0xD8 && marker != 0xD9 ? in.Word() : -1;
    if (length < 2) return Fail(why, "a marker where a segment was expected");
    int left = length - 2;
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
      if (!in.Skip(left)) return Fail(why, "a cut segment");
    } else if (marker == 0xDB) {
      while (left > 0) {
        const int pqtq = in.Byte(), precision = pqtq >> 4, slot = pqtq & 15;
        if (pqtq < 0 || precision > 1 || slot > 3) return Fail(why, "a bad quantization table");
        // The end of the data is not tested here: it leaves a wrong step, and the next Marker call
        // then fails.
        for (int k = 0; k < DCTSIZE2; ++k) steps[slot][kNatural[k]] = UINT16(precision ? in.Word() : in.Byte());
        stepsDefined[slot] = true;
        // A table that runs past its segment makes left negative, which ends the loop and fails
        // the test behind it.
        left -= 1 + DCTSIZE2 * (precision + 1);
      }
      if (left != 0) return Fail(why, "a bad quantization segment");
    } else if (marker == 0xC4) {
      while (left > 0) {
        const int tcth = in.Byte(), tableClass = tcth >> 4, slot = tcth & 15;
        if (tcth < 0 || tableClass > 1 || slot > 3) return Fail(why, "a bad Huffman table");
        std::uint8_t bits[17] = {};
        int count = 0;
        for (int l = 1; l <= 16; ++l) count += bits[l] = std::uint8_t(in.Byte());
        // Must come before the symbols are read, as sixteen counts of up to 255 could overrun the
        // 256 entries.
        if (count > 256) return Fail(why, "a bad Huffman table");
        std::uint8_t symbols[256];
        for (int i = 0; i < count; ++i) symbols[i] = std::uint8_t(in.Byte());
        if (!(tableClass ? ac : dc)[slot].Build(bits, symbols, count)) return Fail(why, "a bad Huffman table");
        left -= 17 + count;
      }
      if (left != 0) return Fail(why, "a bad Huffman segment");
    } else if (marker == 0xDD) {
      if (left != 2) return Fail(why, "a bad restart segment");
      restart = unsigned(in.Word());
    } else if (marker == 0xC0 || marker == 0xC1) {
      if (in.Byte() != 8) return Fail(why, "not 8-bit samples");
      height = in.Word();
      width = in.Word();
      const int count = in.Byte();
      // Precision, height, width and count take 6 bytes, each component 3: three components make
      // 15.
      if (count < 1 || count > 4 || left != 6 + 3 * count) return Fail(why, "a bad frame header");
      for (int i = 0; i < count; ++i) {
        FrameComponent c{};
        c.id = in.Byte();
        const int hv = in.Byte();
        c.h = hv >> 4;
        c.v = hv & 15;
        c.table = in.Byte();
        frame.push_back(c);
      }
    } else if (marker == 0xDA) {
      const int count = in.Byte();
      if (frame.empty() || count != int(frame.size()) || left != 4 + 2 * count)
        return Fail(why, "a scan that is not all the frame's components");
      for (int i = 0; i < count; ++i) {
        const int id = in.Byte(), tables = in.Byte();
        const auto found = std::find_if(frame.begin(), frame.end(), [id](const FrameComponent& c) { return c.id == id; });
        if (found == frame.end() || (tables >> 4) > 3 || (tables & 15) > 3) return Fail(why, "a bad scan header");
        // A scan naming one component twice leaves another at -1, which is refused before any
        // block is decoded.
        found->dc = tables >> 4;
        found->ac = tables & 15;
        scanOrder.push_back(int(found - frame.begin()));
      }
      if (in.Byte() != 0 || in.Byte() != 63 || in.Byte() != 0) return Fail(why, "not a sequential scan");
      scan = true;
    } else {
      return Fail(why, "a segment a baseline file does not hold");
    }
  }

  // The frame against what was meant.
  if (width != meant.width || height != meant.height || frame.size() != meant.components.size())
    return Fail(why, "another frame");
  if (restart != meant.restartInterval) return Fail(why, "another restart interval");
  int maxH = 1, maxV = 1;
  for (const FrameComponent& c : frame) maxH = std::max(maxH, c.h), maxV = std::max(maxV, c.v);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    FrameComponent& c = frame[i];
    const MeantFile::Component& m = meant.components[i];
    if (c.h != m.h || c.v != m.v || c.table > 3 || !stepsDefined[c.table] ||
        std::memcmp(steps[c.table], m.steps, sizeof m.steps) != 0)
      return Fail(why, "another sampling or quantization");
    if (c.dc < 0 || c.ac < 0 || !dc[c.dc].defined || !ac[c.ac].defined)
      return Fail(why, "a scan naming an undefined Huffman table");
    // Rounded up to whole blocks. For width 100 with maxH 2, h = 2 gives (200 + 15) / 16 = 13
    // blocks and h = 1 gives (100 + 15) / 16 = 7.
    c.width = (long(width) * c.h + 8L * maxH - 1) / (8L * maxH);
    c.height = (long(height) * c.v + 8L * maxV - 1) / (8L * maxV);
    if (c.width != meant.rows->width[i] || c.height != meant.rows->height[i]) return Fail(why, "another block layout");
  }

  // The blocks, MCU by MCU: one block each for a single component, else h
  // x v blocks of every component, those beyond a component's edge read
  // and not compared.
  const bool single = frame.size() == 1;
  // At width 100 and maxH 2 there are 7 MCUs, so 14 luminance blocks are coded where the component
  // has 13; the last is padding.
  const long mcuColumns = single ? frame[0].width : (long(width) + 8L * maxH - 1) / (8L * maxH);
  const long mcuRows = single ? frame[0].height : (long(height) + 8L * maxV - 1) / (8L * maxV);
  int predictor[4] = {};
  long mcu = 0;
  int expectedRestart = 0;
  alignas(16) JCOEF block[DCTSIZE2];
  for (long my = 0; my < mcuRows; ++my)
    for (long mx = 0; mx < mcuColumns; ++mx, ++mcu) {
      if (restart > 0 && mcu > 0 && mcu % restart == 0) {
        // Has to precede ResetBits, which would silently discard whole bytes left over from the
        // interval.
        if (!in.AtByteBoundary()) return Fail(why, "data beyond a restart interval");
        in.ResetBits();
        if (in.Marker() != 0xD0 + expectedRestart) return Fail(why, "a missing restart marker");
        expectedRestart = (expectedRestart + 1) & 7;
        // DC values are coded as differences, and the first block behind a restart marker counts
        // from zero.
        std::fill(std::begin(predictor), std::end(predictor), 0);
      }
      for (int index : scanOrder) {
        const FrameComponent& c = frame[std::size_t(index)];
        const int h = single ? 1 : c.h, v = single ? 1 : c.v;
        for (int yi = 0; yi < v; ++yi)
          for (int xi = 0; xi < h; ++xi) {
            std::memset(block, 0, sizeof block);
            const int dcSize = in.Decode(dc[c.dc]);
            if (dcSize < 0 || dcSize > 11) return Fail(why, "a bad DC code");
            predictor[index] += in.Extend(dcSize);
            block[0] = JCOEF(predictor[index]);
            const Huffman& acTable = ac[c.ac];
            for (int k = 1; k < DCTSIZE2; ++k) {
              if (const std::int32_t fast = in.FastAc(acTable)) {
                // Skips the run's zeros; the loop's own ++k then steps past the coefficient stored
                // here.
                k += fast >> 4 & 15;
                if (k >= DCTSIZE2) return Fail(why, "a block longer than 64 coefficients");
                block[kNatural[k]] = JCOEF(fast >> 8);
                continue;
              }
              const int rs = in.Decode(acTable);
              if (rs < 0) return Fail(why, "a bad AC code");
              const int run = rs >> 4, size = rs & 15;
              if (size == 0) {
                // Run 15 with size 0 means sixteen zeros, 15 here and one by ++k. Any other run
                // with size 0 ends the block, whose remaining coefficients stay zero from the
                // memset.
                if (run != 15) break;
                k += 15;
                continue;
              }
              k += run;
              if (k >= DCTSIZE2) return Fail(why, "a block longer than 64 coefficients");
              block[kNatural[k]] = JCOEF(in.Extend(size));
            }
            if (in.Overrun()) return Fail(why, "the data ends inside a block");
            const long bx = mx * h + xi, by = my * v + yi;
            // Skipped only after decoding, because the padding block's bits must be consumed and
            // its DC difference enters the predictor of the next block.
            if (bx >= c.width || by >= c.height) continue;
            if (std::memcmp(block, meant.rows->rows[std::size_t(index)][std::size_t(by)][bx], sizeof block) != 0)
              return Fail(why, "a block that is not what was meant");
          }
      }
    }
  if (!in.AtByteBoundary()) return Fail(why, "data beyond the last block");
  in.ResetBits();
  if (in.Marker() != 0xD9) return Fail(why, "no end of image behind the last block");
  return true;
}

}  // namespace JpegRepair

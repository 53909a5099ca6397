// Saving in the original's own coding: block repair on the DCT coefficients
// and the re-encode with the original's tables. Keep the colour weights in
// step with the library's RGB -> YCbCr conversion.
#include "image/jpeg_repair.h"

#include "image/dib32.h"
#include "image/jpeg_codec_p.h"

#include "core/parallel.h"
#include "core/user_interface.h"

#include <jerror.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <system_error>

namespace JpegRepair {

namespace {

using namespace jpeg_internal;
using ByteVector = std::vector<std::uint8_t>;

constexpr int kBlock = DCTSIZE;  // 8
constexpr JCOEF kMaxAc = 1023;   // what baseline Huffman coding can carry
constexpr JCOEF kMinDc = -1024, kMaxDc = 1023;

// A libjpeg destination that grows a vector.
struct VectorDestination {
  jpeg_destination_mgr manager;  // first member: the library's pointer is ours
  ByteVector* bytes;
  std::size_t initialSize;

  static VectorDestination& Of(j_compress_ptr info) { return *reinterpret_cast<VectorDestination*>(info->dest); }
  static bool Resize(ByteVector& bytes, std::size_t size) noexcept {
    try {
      bytes.resize(size);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  static void Init(j_compress_ptr info) {
    VectorDestination& self = Of(info);
    if (!Resize(*self.bytes, self.initialSize)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    self.manager.next_output_byte = self.bytes->data();
    self.manager.free_in_buffer = self.bytes->size();
  }
  static boolean Empty(j_compress_ptr info) {
    VectorDestination& self = Of(info);
    const std::size_t used = self.bytes->size();
    if (!Resize(*self.bytes, used * 2)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    self.manager.next_output_byte = self.bytes->data() + used;
    self.manager.free_in_buffer = self.bytes->size() - used;
    return TRUE;
  }
  static void Term(j_compress_ptr info) {
    VectorDestination& self = Of(info);
    self.bytes->resize(self.bytes->size() - self.manager.free_in_buffer);
  }

  VectorDestination(ByteVector& out, std::size_t initial) : manager{}, bytes(&out), initialSize(initial) {
    manager.init_destination = &Init;
    manager.empty_output_buffer = &Empty;
    manager.term_destination = &Term;
  }
};

// A libjpeg source over bytes in memory that hands them out a few at a
// time. libjpeg-turbo decodes an MCU on its fast path only while its buffer
// holds 512 bytes per block of the MCU, and that path takes a bit pattern
// that is no Huffman code for a zero without a word; in small helpings
// every MCU takes the careful path, which warns. Its end is an end marker,
// with the library's premature-end warning, as for jpeg_mem_src.
struct CarefulSource {
  static constexpr std::size_t kHelping = 256;
  jpeg_source_mgr manager;  // first member: the library's pointer is ours
  const JOCTET* data = nullptr;
  std::size_t size = 0, next = 0;

  static CarefulSource& Of(j_decompress_ptr info) { return *reinterpret_cast<CarefulSource*>(info->src); }
  static boolean Fill(j_decompress_ptr info) {
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    CarefulSource& self = Of(info);
    if (self.next >= self.size) {
      WARNMS(info, JWRN_JPEG_EOF);
      self.manager.next_input_byte = kEnd;
      self.manager.bytes_in_buffer = 2;
      return TRUE;
    }
    const std::size_t n = std::min(kHelping, self.size - self.next);
    self.manager.next_input_byte = self.data + self.next;
    self.manager.bytes_in_buffer = n;
    self.next += n;
    return TRUE;
  }
  static void Skip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    CarefulSource& self = Of(info);
    std::size_t n = std::size_t(count);
    if (n <= self.manager.bytes_in_buffer) {
      self.manager.next_input_byte += n;
      self.manager.bytes_in_buffer -= n;
      return;
    }
    n -= self.manager.bytes_in_buffer;
    self.next = n < self.size - self.next ? self.next + n : self.size;
    self.manager.bytes_in_buffer = 0;
  }
  static void Nothing(j_decompress_ptr) {}

  void Start(j_decompress_ptr info, const ByteVector& bytes) {
    manager = {};
    manager.init_source = &Nothing;
    manager.fill_input_buffer = &Fill;
    manager.skip_input_data = &Skip;
    manager.resync_to_restart = &jpeg_resync_to_restart;
    manager.term_source = &Nothing;
    data = bytes.data();
    size = bytes.size();
    next = 0;
    info->src = &manager;
  }
};

// Destroying a codec object that was never created is safe. While it reads
// the scans, every warning means that the coefficients read are not the
// file's (the library goes on with zeros or a guess, which a repair would
// then write as fact): the reader counts them all as damage. Before the
// first scan a warning concerns only markers (stray bytes between
// segments, an unknown JFIF version), except a premature end.
struct Reader {
  jpeg_decompress_struct info{};
  ErrorTrap trap;  // first member of this struct's error state
  CarefulSource source;
  jpeg_progress_mgr progress{};
  bool readingScans = false;
  bool damaged = false;
  std::uint32_t scannedComponents = 0;  // bit c: component c appeared in a scan
  Reader() {
    InstallErrorTrap(trap);
    trap.manager.emit_message = [](j_common_ptr common, int level) {
      if (level >= 0) return;
      Reader* self = reinterpret_cast<Reader*>(common);  // info is the first member
      if (!self->readingScans && common->err->msg_code != JWRN_JPEG_EOF) return;
      if (self->damaged) return;  // the first says why
      self->damaged = true;
      (*common->err->format_message)(common, self->trap.message);
    };
    info.err = &trap.manager;
    // Called for every row of blocks read: which components the scans
    // carried, so that a component no scan filled (left at zero by the
    // library) is not taken for picture.
    progress.progress_monitor = [](j_common_ptr common) {
      auto* info = reinterpret_cast<j_decompress_ptr>(common);
      Reader* self = reinterpret_cast<Reader*>(common);
      for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (info->cur_comp_info[i]) self->scannedComponents |= 1u << (info->cur_comp_info[i]->component_index & 31);
    };
  }
  ~Reader() { jpeg_destroy_decompress(&info); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
};

struct Writer {
  jpeg_compress_struct info{};
  ErrorTrap trap;
  Writer() {
    InstallErrorTrap(trap);
    info.err = &trap.manager;
  }
  ~Writer() { jpeg_destroy_compress(&info); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
};

Result Refuse(Refusal refusal, std::string reason) {
  Result result;
  result.refusal = refusal;
  result.reason = std::move(reason);
  return result;
}

bool StartsAsJpeg(const ByteVector& bytes) { return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

// Runs inside the caller's recovery frame.
void StartReading(Reader& r, const ByteVector& source, bool keepMarkers) {
  jpeg_create_decompress(&r.info);
  r.source.Start(&r.info, source);
  r.info.progress = &r.progress;
  if (keepMarkers) {
    for (int app = 0; app < 16; ++app) jpeg_save_markers(&r.info, JPEG_APP0 + app, 0xFFFF);
    jpeg_save_markers(&r.info, JPEG_COM, 0xFFFF);
  }
  jpeg_read_header(&r.info, TRUE);
}

bool RunReadHeader(Reader& r, const ByteVector& source, bool keepMarkers) {
  if (setjmp(r.trap.recovery)) return false;
  StartReading(r, source, keepMarkers);
  return true;
}

Result ReadFailure(const Reader& r) {
  const int code = r.trap.manager.msg_code;
  if (code == JERR_SOF_UNSUPPORTED || code == JERR_BAD_PRECISION)
    return Refuse(Refusal::UnsupportedCoding, r.trap.message);
  return Refuse(Refusal::DamagedSource, r.trap.message);
}

// A quantization table a component names: null for a number outside the
// four slots (the library checks it only when the scan starts) or a slot
// not defined yet.
const JQUANT_TBL* HeaderTable(const jpeg_decompress_struct& info, const jpeg_component_info& comp) {
  if (comp.quant_tbl_no < 0 || comp.quant_tbl_no >= NUM_QUANT_TBLS) return nullptr;
  return info.quant_tbl_ptrs[comp.quant_tbl_no];
}

// A step of 0 would divide by zero in the repair and in the encoder.
bool HasZeroStep(const JQUANT_TBL& table) {
  return std::any_of(std::begin(table.quantval), std::end(table.quantval), [](UINT16 q) { return q == 0; });
}

// What the header says against what the picture is and what the block
// arithmetic handles; a header that no encoder writes (a quantization step
// of 0, a table number beyond the four slots) is refused as damaged.
Result CheckCoding(const jpeg_decompress_struct& info, const CDib32& picture) {
  if (int(info.image_width) != picture.GetWidth() || int(info.image_height) != picture.GetHeight())
    return Refuse(Refusal::OtherSize, "the picture is not the size of the source");
  if (info.arith_code) return Refuse(Refusal::ArithmeticCoding, "arithmetic-coded source");
  if (info.data_precision != 8) return Refuse(Refusal::UnsupportedCoding, "not 8-bit samples");
  const bool ycc = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
  if (!ycc && !grey) return Refuse(Refusal::UnsupportedColour, "neither YCbCr nor greyscale");
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    if (comp.h_samp_factor < 1 || comp.h_samp_factor > MAX_SAMP_FACTOR || comp.v_samp_factor < 1 ||
        comp.v_samp_factor > MAX_SAMP_FACTOR)
      return Refuse(Refusal::UnsupportedColour, "a sampling factor out of range");
    if (info.max_h_samp_factor % comp.h_samp_factor != 0 || info.max_v_samp_factor % comp.v_samp_factor != 0)
      return Refuse(Refusal::UnsupportedColour, "sampling factors that do not divide the largest");
    if (comp.quant_tbl_no < 0 || comp.quant_tbl_no >= NUM_QUANT_TBLS)
      return Refuse(Refusal::DamagedSource, "quantization table number " + std::to_string(comp.quant_tbl_no));
    if (const JQUANT_TBL* table = HeaderTable(info, comp); table && HasZeroStep(*table))
      return Refuse(Refusal::DamagedSource, "a quantization step of 0");
  }
  return {};
}

// ---------------------------------------------------------------------------
// Where two pictures of one size differ: which 8 x 8 pixel tiles, and, while
// they are few, the changed pixels themselves, so that the blocks can be
// recomputed without reading the pictures again at random places. Tiles
// and rows count from the top of the picture.

// Whether n pixels (at most 8) are the same in both rows, the padding byte
// included; inline, as this runs for every 8 pixels of the picture.
inline bool SameRun(const std::uint32_t* a, const std::uint32_t* b, int n) {
  if (n == kBlock) {
    std::uint32_t difference = 0;
    for (int i = 0; i < kBlock; ++i) difference |= a[i] ^ b[i];
    return difference == 0;
  }
  return std::memcmp(a, b, std::size_t(n) * 4) == 0;
}

struct ChangedPixel {
  int x, y;            // top-down
  int red, green, blue;  // processed - original
};

class ChangedTiles {
 public:
  ChangedTiles(const CDib32& a, const CDib32& b)
      : m_columns((a.GetWidth() + kBlock - 1) / kBlock), m_rows((a.GetHeight() + kBlock - 1) / kBlock) {
    m_flags.assign(std::size_t(m_columns) * m_rows, 0);
    const int width = a.GetWidth(), height = a.GetHeight();
    const std::size_t listLimit = std::size_t(width) * height / 16;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* rowA = a.Row(height - 1 - y);
      const std::uint32_t* rowB = b.Row(height - 1 - y);
      std::uint8_t* flags = &m_flags[std::size_t(y / kBlock) * m_columns];
      for (int x = 0; x < width; x += kBlock) {
        const int n = std::min(kBlock, width - x);
        if (SameRun(rowA + x, rowB + x, n)) continue;
        for (int i = 0; i < n; ++i) {
          const std::uint32_t o = rowA[x + i], p = rowB[x + i];
          if (((o ^ p) & 0x00FFFFFFu) == 0) continue;
          flags[x / kBlock] = 1;
          if (!m_listed) continue;
          if (m_pixels.size() == listLimit) {
            m_listed = false;
            m_pixels = {};
            continue;
          }
          m_pixels.push_back({x + i, y, int(p >> 16 & 0xFF) - int(o >> 16 & 0xFF),
                              int(p >> 8 & 0xFF) - int(o >> 8 & 0xFF), int(p & 0xFF) - int(o & 0xFF)});
        }
      }
    }
  }

  // Any changed tile in columns [column, column + columns) and rows likewise.
  bool Any(int column, int row, int columns, int rows) const {
    const int lastColumn = std::min(column + columns, m_columns), lastRow = std::min(row + rows, m_rows);
    for (int r = row; r < lastRow; ++r)
      for (int c = column; c < lastColumn; ++c)
        if (m_flags[std::size_t(r) * m_columns + c]) return true;
    return false;
  }

  // The changed pixels in scan order; only when Listed(): a picture that
  // changed almost everywhere is not listed.
  bool Listed() const { return m_listed; }
  const std::vector<ChangedPixel>& Pixels() const { return m_pixels; }

 private:
  int m_columns, m_rows;
  std::vector<std::uint8_t> m_flags;
  bool m_listed = true;
  std::vector<ChangedPixel> m_pixels;
};

// ---------------------------------------------------------------------------
// The block arithmetic.

// Weights of red, green and blue in each component (offsets cancel in a
// difference).
constexpr double kComponentWeights[3][3] = {
    {0.29900, 0.58700, 0.11400},     // Y
    {-0.16874, -0.33126, 0.50000},   // Cb
    {0.50000, -0.41869, -0.08131},   // Cr
};

// The DCT basis of the library's scaling: F = T D T', with
// T[u][x] = c(u) / 2 * cos((2x + 1) u pi / 16), c(0) = 1 / sqrt(2).
struct DctBasis {
  double t[kBlock][kBlock];
  DctBasis() {
    for (int u = 0; u < kBlock; ++u)
      for (int x = 0; x < kBlock; ++x)
        t[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2 * std::cos((2 * x + 1) * u * M_PI / 16);
  }
};
const DctBasis kBasis;

void ForwardDct(const double in[kBlock][kBlock], double out[kBlock][kBlock]) {
  double rows[kBlock][kBlock];  // rows[y][u]
  for (int y = 0; y < kBlock; ++y)
    for (int u = 0; u < kBlock; ++u) {
      double sum = 0;
      for (int x = 0; x < kBlock; ++x) sum += kBasis.t[u][x] * in[y][x];
      rows[y][u] = sum;
    }
  for (int v = 0; v < kBlock; ++v)
    for (int u = 0; u < kBlock; ++u) {
      double sum = 0;
      for (int y = 0; y < kBlock; ++y) sum += kBasis.t[v][y] * rows[y][u];
      out[v][u] = sum;
    }
}

// One component of the picture as the library samples it.
struct ComponentGrid {
  int component;        // 0 Y (or grey), 1 Cb, 2 Cr
  int pixelsPerSampleX; // max_h_samp_factor / h_samp_factor
  int pixelsPerSampleY;
};

// The difference processed - original of one block of a component, each
// sample the mean over the pixels it covers (edge pixels repeated beyond the
// picture, as the encoder pads).
void BlockDifference(const CDib32& original, const CDib32& processed, const ComponentGrid& grid, int blockX,
                     int blockY, double out[kBlock][kBlock]) {
  const int width = original.GetWidth(), height = original.GetHeight();
  const double* weights = kComponentWeights[grid.component];
  const double scale = 1.0 / (grid.pixelsPerSampleX * grid.pixelsPerSampleY);
  for (int v = 0; v < kBlock; ++v)
    for (int u = 0; u < kBlock; ++u) {
      double sum = 0;
      for (int j = 0; j < grid.pixelsPerSampleY; ++j) {
        const int y = std::min((blockY * kBlock + v) * grid.pixelsPerSampleY + j, height - 1);
        const std::uint32_t* rowO = original.Row(height - 1 - y);
        const std::uint32_t* rowP = processed.Row(height - 1 - y);
        for (int i = 0; i < grid.pixelsPerSampleX; ++i) {
          const int x = std::min((blockX * kBlock + u) * grid.pixelsPerSampleX + i, width - 1);
          const std::uint32_t o = rowO[x], p = rowP[x];
          if (((o ^ p) & 0x00FFFFFFu) == 0) continue;
          const int dr = int(p >> 16 & 0xFF) - int(o >> 16 & 0xFF);
          const int dg = int(p >> 8 & 0xFF) - int(o >> 8 & 0xFF);
          const int db = int(p & 0xFF) - int(o & 0xFF);
          sum += weights[0] * dr + weights[1] * dg + weights[2] * db;
        }
      }
      out[v][u] = sum * scale;
    }
}

// Rounds half away from zero, as lround does, without its library call.
long RoundToLong(double value) { return static_cast<long>(value + (value >= 0 ? 0.5 : -0.5)); }

// The DCT of a difference block. A repair mostly changes a pixel or two per
// block, so the sum runs over the samples that changed only; a block that
// changed throughout takes the separable transform.
void DifferenceDct(const double difference[kBlock][kBlock], double out[kBlock][kBlock]) {
  constexpr int kSparseLimit = 8;
  int changed[kSparseLimit];
  int count = 0;
  for (int k = 0; k < DCTSIZE2 && count <= kSparseLimit; ++k)
    if (difference[k / kBlock][k % kBlock] != 0) {
      if (count < kSparseLimit) changed[count] = k;
      ++count;
    }
  if (count > kSparseLimit) {
    ForwardDct(difference, out);
    return;
  }
  for (int v = 0; v < kBlock; ++v)
    for (int u = 0; u < kBlock; ++u) out[v][u] = 0;
  for (int i = 0; i < count; ++i) {
    const int y = changed[i] / kBlock, x = changed[i] % kBlock;
    const double d = difference[y][x];
    for (int v = 0; v < kBlock; ++v) {
      const double dv = d * kBasis.t[v][y];
      for (int u = 0; u < kBlock; ++u) out[v][u] += dv * kBasis.t[u][x];
    }
  }
}

// The reciprocals of a quantization table's steps (natural order).
struct QuantSteps {
  double inverse[DCTSIZE2];
  explicit QuantSteps(const JQUANT_TBL& table) {
    for (int k = 0; k < DCTSIZE2; ++k) inverse[k] = 1.0 / (table.quantval[k] ? table.quantval[k] : 1);
  }
};

// The quantized DCT of a block's difference (natural order, as the
// quantization table). A difference sample is at most 255 either way, so
// no coefficient of its DCT exceeds 4080: it fits a JCOEF.
void QuantizeDifference(const double difference[kBlock][kBlock], const QuantSteps& steps, JCOEF* change) {
  double dct[kBlock][kBlock];
  DifferenceDct(difference, dct);
  for (int k = 0; k < DCTSIZE2; ++k) change[k] = JCOEF(RoundToLong(dct[k / kBlock][k % kBlock] * steps.inverse[k]));
}

// Adds a quantized change to a block's coefficients, within what the coding
// can carry; whether any coefficient changed (a change may round to
// nothing, or be clamped away).
bool AddChange(const JCOEF* change, JCOEF* block) {
  const JCOEF dc = JCOEF(std::clamp(int(block[0]) + change[0], int(kMinDc), int(kMaxDc)));
  int differs = dc ^ block[0];
  block[0] = dc;
  // Branch-free, so that the compiler adds many at once: this runs for
  // every coefficient of every changed block after the read.
  for (int k = 1; k < DCTSIZE2; ++k) {
    const JCOEF value = JCOEF(std::min(std::max(int(block[k]) + change[k], -int(kMaxAc)), int(kMaxAc)));
    differs |= value ^ block[k];
    block[k] = value;
  }
  return differs != 0;
}

bool AddQuantizedDifference(const double difference[kBlock][kBlock], const QuantSteps& steps, JCOEF* block) {
  JCOEF change[DCTSIZE2];
  QuantizeDifference(difference, steps, change);
  return AddChange(change, block);
}

// The samples of one block's row (or column) that pixel coordinate p feeds,
// and for how many of their footprint positions: an edge pixel also stands
// for the padding beyond the picture, as the encoder repeats it. first is
// the block's first sample; last the picture's last pixel coordinate.
int FedSamples(int p, int last, int ratio, int first, int samples[kBlock], int counts[kBlock]) {
  if (p < last) {
    samples[0] = p / ratio - first;
    counts[0] = 1;
    return 1;
  }
  int n = 0;
  for (int s = 0; s < kBlock; ++s) {
    const int from = (first + s) * ratio;
    const int count = std::min(ratio, from + ratio - last);  // positions at or beyond last
    if (count <= 0) continue;
    samples[n] = s;
    counts[n++] = count;
  }
  return n;
}

// A changed pixel's share of one component's block difference.
void AddPixelDifference(const ChangedPixel& pixel, const ComponentGrid& grid, int blockX, int blockY, int lastX,
                        int lastY, double difference[kBlock][kBlock]) {
  const double* weights = kComponentWeights[grid.component];
  const double value = (weights[0] * pixel.red + weights[1] * pixel.green + weights[2] * pixel.blue) /
                       (grid.pixelsPerSampleX * grid.pixelsPerSampleY);
  int us[kBlock], uCounts[kBlock], vs[kBlock], vCounts[kBlock];
  const int nu = FedSamples(pixel.x, lastX, grid.pixelsPerSampleX, blockX * kBlock, us, uCounts);
  const int nv = FedSamples(pixel.y, lastY, grid.pixelsPerSampleY, blockY * kBlock, vs, vCounts);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) difference[vs[j]][us[i]] += value * uCounts[i] * vCounts[j];
}

struct BlockOfPixel {
  long block;  // block row * blocks per row + block column
  int pixel;   // index into the changed pixels
  bool operator<(const BlockOfPixel& other) const {
    return block != other.block ? block < other.block : pixel < other.pixel;
  }
};

// What one component's blocks are and which quantization table they use,
// copied from the header: the library changes its own state as it reads.
struct ComponentLayout {
  ComponentGrid grid;
  long blocksPerRow;
  JQUANT_TBL table;
};

// One component's changed blocks worked out from the list of changed pixels
// alone, without the coefficients, so that it can run while they are read.
struct ComponentChanges {
  JQUANT_TBL table;             // the one the changes are quantized with
  std::vector<long> blocks;     // block row * blocks per row + block column, ascending
  std::vector<JCOEF> changes;   // DCTSIZE2 for each block, natural order
};

ComponentChanges ListedChanges(const ComponentLayout& layout, const ChangedTiles& tiles, int width, int height) {
  const std::vector<ChangedPixel>& pixels = tiles.Pixels();
  const ComponentGrid& grid = layout.grid;
  const long perRow = layout.blocksPerRow;
  std::vector<BlockOfPixel> order;
  order.reserve(pixels.size());
  for (int i = 0; i < int(pixels.size()); ++i) {
    const long bx = pixels[i].x / grid.pixelsPerSampleX / kBlock, by = pixels[i].y / grid.pixelsPerSampleY / kBlock;
    order.push_back({by * perRow + bx, i});
  }
  std::sort(order.begin(), order.end());
  ComponentChanges result;
  result.table = layout.table;
  const QuantSteps steps(layout.table);
  for (std::size_t i = 0; i < order.size();) {
    const long block = order[i].block;
    const int bx = int(block % perRow), by = int(block / perRow);
    double difference[kBlock][kBlock] = {};
    for (; i < order.size() && order[i].block == block; ++i)
      AddPixelDifference(pixels[std::size_t(order[i].pixel)], grid, bx, by, width - 1, height - 1, difference);
    result.blocks.push_back(block);
    result.changes.resize(result.changes.size() + DCTSIZE2);
    QuantizeDifference(difference, steps, &result.changes[result.changes.size() - DCTSIZE2]);
  }
  return result;
}


// ---------------------------------------------------------------------------
// The coefficients in memory.

// Every block row of every component. The library reads a whole-image
// coefficient array into memory at once (it has no backing store: an array
// that does not fit fails the read), so the rows stay where they are until
// the reader is destroyed, and the work on them needs no recovery frame.
struct BlockRows {
  std::vector<std::vector<JBLOCKROW>> rows;  // [component][block row], real rows only
  std::vector<long> width, height;           // in blocks, per component

  JCOEF* Block(int c, long index) const { return rows[std::size_t(c)][std::size_t(index / width[std::size_t(c)])][index % width[std::size_t(c)]]; }
};

// Runs the library's array access; the vectors are sized before, so that
// nothing is allocated inside the recovery frame.
bool RunFetchRows(Reader& r, jvirt_barray_ptr* arrays, BlockRows& out) {
  if (setjmp(r.trap.recovery)) return false;
  for (int c = 0; c < r.info.num_components; ++c) {
    std::vector<JBLOCKROW>& rows = out.rows[std::size_t(c)];
    for (JDIMENSION by = 0; by < JDIMENSION(rows.size()); ++by)
      rows[by] = (*r.info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&r.info), arrays[c], by, 1, TRUE)[0];
  }
  return true;
}

// The rows, after checking that the arrays are those the header describes
// and that a scan filled every component.
Result FetchRows(Reader& r, jvirt_barray_ptr* arrays, BlockRows& out) {
  const jpeg_decompress_struct& info = r.info;
  if (!arrays) return Refuse(Refusal::DamagedSource, "no coefficients");
  out.rows.resize(std::size_t(info.num_components));
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    const long expectedWidth =
        long((std::uint64_t(info.image_width) * comp.h_samp_factor + 8 * info.max_h_samp_factor - 1) /
             (8 * std::uint64_t(info.max_h_samp_factor)));
    const long expectedHeight =
        long((std::uint64_t(info.image_height) * comp.v_samp_factor + 8 * info.max_v_samp_factor - 1) /
             (8 * std::uint64_t(info.max_v_samp_factor)));
    if (!arrays[c] || long(comp.width_in_blocks) != expectedWidth || long(comp.height_in_blocks) != expectedHeight)
      return Refuse(Refusal::DamagedSource, "coefficient arrays that do not match the header");
    if (!(r.scannedComponents & (1u << c))) return Refuse(Refusal::DamagedSource, "a component that no scan holds");
    const JQUANT_TBL* table = comp.quant_table;
    if (!table || HasZeroStep(*table)) return Refuse(Refusal::DamagedSource, "a quantization step of 0");
    out.width.push_back(expectedWidth);
    out.height.push_back(expectedHeight);
    out.rows[std::size_t(c)].resize(std::size_t(expectedHeight));
  }
  if (!RunFetchRows(r, arrays, out)) return ReadFailure(r);
  return {};
}

// ---------------------------------------------------------------------------
// The repair.

// One component's changed blocks, reading both pictures; appends the blocks
// whose coefficients changed.
void RepairFlaggedBlocks(const BlockRows& rows, int c, const ComponentGrid& grid, const QuantSteps& table,
                         const ChangedTiles& tiles, const CDib32& original, const CDib32& processed,
                         std::vector<long>& changed) {
  const long width = rows.width[std::size_t(c)], height = rows.height[std::size_t(c)];
  for (long by = 0; by < height; ++by) {
    JBLOCKROW row = rows.rows[std::size_t(c)][std::size_t(by)];
    for (long bx = 0; bx < width; ++bx) {
      if (!tiles.Any(int(bx) * grid.pixelsPerSampleX, int(by) * grid.pixelsPerSampleY, grid.pixelsPerSampleX,
                     grid.pixelsPerSampleY))
        continue;
      double difference[kBlock][kBlock];
      BlockDifference(original, processed, grid, int(bx), int(by), difference);
      if (AddQuantizedDifference(difference, table, row[bx])) changed.push_back(by * width + bx);
    }
  }
}

void ApplyListedChanges(const BlockRows& rows, int c, const ComponentChanges& changes, std::vector<long>& changed) {
  // Scattered blocks of a large array each cost a trip to memory; asking
  // for a few ahead overlaps the trips.
  constexpr std::size_t kAhead = 16;
  const std::size_t count = changes.blocks.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const char* ahead = reinterpret_cast<const char*>(rows.Block(c, changes.blocks[i + kAhead]));
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(ahead + 64, 1);
    }
    if (AddChange(&changes.changes[i * DCTSIZE2], rows.Block(c, changes.blocks[i])))
      changed.push_back(changes.blocks[i]);
  }
}

ComponentGrid GridOf(const jpeg_decompress_struct& info, int c) {
  const jpeg_component_info& comp = info.comp_info[c];
  return {info.num_components == 1 ? 0 : c, info.max_h_samp_factor / comp.h_samp_factor,
          info.max_v_samp_factor / comp.v_samp_factor};
}

// Empty when a table is still missing from the header: the changes are
// then worked out after the read.
std::vector<ComponentLayout> LayoutsFromHeader(const jpeg_decompress_struct& info) {
  std::vector<ComponentLayout> layouts;
  for (int c = 0; c < info.num_components; ++c) {
    const JQUANT_TBL* table = HeaderTable(info, info.comp_info[c]);
    if (!table) return {};
    layouts.push_back({GridOf(info, c), long(info.comp_info[c].width_in_blocks), *table});
  }
  return layouts;
}

// Where the pictures differ and, when the changed pixels are listed, every
// component's changed blocks: pixels and tables are all this needs.
struct ChangeSurvey {
  ChangedTiles tiles;
  std::vector<ComponentChanges> components;  // one per layout, listed pictures only

  ChangeSurvey(const CDib32& original, const CDib32& processed, const std::vector<ComponentLayout>& layouts)
      : tiles(original, processed) {
    if (!tiles.Listed()) return;
    for (const ComponentLayout& layout : layouts)
      components.push_back(ListedChanges(layout, tiles, original.GetWidth(), original.GetHeight()));
  }
};

// Recomputes every block of every component that holds a changed pixel;
// returns, per component, the blocks whose coefficients changed (block row
// * blocks per row + column, ascending). A change worked out with a table
// that a later scan replaced is worked out again with the table the blocks
// use (the one their first scan latched).
std::vector<std::vector<long>> RepairBlocks(const jpeg_decompress_struct& info, const BlockRows& rows,
                                            const CDib32& original, const CDib32& processed,
                                            const ChangeSurvey& survey) {
  std::vector<std::vector<long>> changed(std::size_t(info.num_components));
  for (int c = 0; c < info.num_components; ++c) {
    const JQUANT_TBL& table = *info.comp_info[c].quant_table;
    const ComponentGrid grid = GridOf(info, c);
    if (!survey.tiles.Listed()) {
      RepairFlaggedBlocks(rows, c, grid, QuantSteps(table), survey.tiles, original, processed,
                          changed[std::size_t(c)]);
      continue;
    }
    const bool surveyed = std::size_t(c) < survey.components.size() &&
                          std::memcmp(survey.components[std::size_t(c)].table.quantval, table.quantval,
                                      sizeof table.quantval) == 0;
    if (surveyed) {
      ApplyListedChanges(rows, c, survey.components[std::size_t(c)], changed[std::size_t(c)]);
    } else {
      const ComponentChanges changes = ListedChanges({grid, rows.width[std::size_t(c)], table}, survey.tiles,
                                                     original.GetWidth(), original.GetHeight());
      ApplyListedChanges(rows, c, changes, changed[std::size_t(c)]);
    }
  }
  return changed;
}

long TotalBlocks(const jpeg_decompress_struct& info) {
  long total = 0;
  for (int c = 0; c < info.num_components; ++c)
    total += long(info.comp_info[c].width_in_blocks) * long(info.comp_info[c].height_in_blocks);
  return total;
}

// ---------------------------------------------------------------------------
// Whether the source's Huffman tables can code the new blocks.

// The tables the source's scan was coded with, as the header left them
// before that scan: usable only for a sequential file whose one scan holds
// every component (a file of several scans may code each with other
// tables, or redefine a table between them).
struct SourceHuffman {
  bool usable = false;
  JHUFF_TBL dc[NUM_HUFF_TBLS], ac[NUM_HUFF_TBLS];
  int dcTable[MAX_COMPONENTS], acTable[MAX_COMPONENTS];  // by component index
};

SourceHuffman HuffmanOfScan(const jpeg_decompress_struct& info) {
  SourceHuffman tables{};
  if (info.progressive_mode || info.comps_in_scan != info.num_components) return tables;
  for (int i = 0; i < info.comps_in_scan; ++i) {
    const jpeg_component_info* comp = info.cur_comp_info[i];
    if (!comp || comp->component_index < 0 || comp->component_index >= MAX_COMPONENTS) return tables;
    if (comp->dc_tbl_no < 0 || comp->dc_tbl_no >= NUM_HUFF_TBLS || comp->ac_tbl_no < 0 ||
        comp->ac_tbl_no >= NUM_HUFF_TBLS)
      return tables;
    const JHUFF_TBL* dc = info.dc_huff_tbl_ptrs[comp->dc_tbl_no];
    const JHUFF_TBL* ac = info.ac_huff_tbl_ptrs[comp->ac_tbl_no];
    if (!dc || !ac) return tables;
    tables.dc[comp->dc_tbl_no] = *dc;
    tables.ac[comp->ac_tbl_no] = *ac;
    tables.dcTable[comp->component_index] = comp->dc_tbl_no;
    tables.acTable[comp->component_index] = comp->ac_tbl_no;
  }
  tables.usable = true;
  return tables;
}

// The symbols a table has a code for.
struct CodedSymbols {
  std::array<bool, 256> has{};
  explicit CodedSymbols(const JHUFF_TBL& table) {
    int count = 0;
    for (int length = 1; length <= 16; ++length) count += table.bits[length];
    for (int i = 0; i < std::min(count, 256); ++i) has[table.huffval[i]] = true;
  }
};

int Magnitude(int value) { return std::bit_width(unsigned(std::abs(value))); }

// Zigzag position -> natural index.
constexpr int kZigzag[DCTSIZE2] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Whether every AC symbol of a block has a code.
bool AcCodable(const JCOEF* block, const CodedSymbols& symbols) {
  int run = 0;
  for (int k = 1; k < DCTSIZE2; ++k) {
    const int value = block[kZigzag[k]];
    if (value == 0) {
      ++run;
      continue;
    }
    for (; run > 15; run -= 16)
      if (!symbols.has[0xF0]) return false;
    const int bits = Magnitude(value);
    if (bits > 10 || !symbols.has[std::size_t(run << 4 | bits)]) return false;
    run = 0;
  }
  return run == 0 || symbols.has[0x00];
}

// Walks the blocks in the order the writer codes them (one scan, MCU by
// MCU, components in index order, restart intervals as the source's) and
// checks the DC difference of every block: a changed block changes its
// successor's difference too. The writer fills the blocks an edge MCU has
// beyond a component with zeros and the previous DC (difference 0, end of
// block). AC symbols are checked for the changed blocks: every other block
// was coded with these tables already.
bool SourceTablesSuffice(const jpeg_decompress_struct& info, const BlockRows& rows, const SourceHuffman& tables,
                         const std::vector<std::vector<long>>& changed) {
  if (!tables.usable) return false;
  const int n = info.num_components;
  std::vector<CodedSymbols> dc, ac;
  for (int c = 0; c < n; ++c) {
    dc.emplace_back(tables.dc[tables.dcTable[c]]);
    ac.emplace_back(tables.ac[tables.acTable[c]]);
  }
  for (int c = 0; c < n; ++c)
    for (long block : changed[std::size_t(c)])
      if (!AcCodable(rows.Block(c, block), ac[std::size_t(c)])) return false;

  // A single component is coded block by block; several, MCU by MCU.
  const bool single = n == 1;
  const long mcuColumns = single ? rows.width[0]
                                 : long((info.image_width + 8 * info.max_h_samp_factor - 1) /
                                        (8 * info.max_h_samp_factor));
  const long mcuRows = single ? rows.height[0]
                              : long((info.image_height + 8 * info.max_v_samp_factor - 1) /
                                     (8 * info.max_v_samp_factor));
  const long restart = long(info.restart_interval);
  int predictor[MAX_COMPONENTS] = {};
  bool padded = false;
  long mcu = 0;
  for (long my = 0; my < mcuRows; ++my)
    for (long mx = 0; mx < mcuColumns; ++mx, ++mcu) {
      if (restart > 0 && mcu % restart == 0) std::fill(std::begin(predictor), std::end(predictor), 0);
      for (int c = 0; c < n; ++c) {
        const int h = single ? 1 : info.comp_info[c].h_samp_factor, v = single ? 1 : info.comp_info[c].v_samp_factor;
        for (int yi = 0; yi < v; ++yi)
          for (int xi = 0; xi < h; ++xi) {
            const long bx = mx * h + xi, by = my * v + yi;
            if (bx >= rows.width[std::size_t(c)] || by >= rows.height[std::size_t(c)]) {
              padded = true;
              if (!dc[std::size_t(c)].has[0]) return false;
              continue;
            }
            const int value = rows.rows[std::size_t(c)][std::size_t(by)][bx][0];
            const int bits = Magnitude(value - predictor[c]);
            predictor[c] = value;
            if (bits > 11 || !dc[std::size_t(c)].has[std::size_t(bits)]) return false;
          }
      }
    }
  if (padded)
    for (int c = 0; c < n; ++c)
      if (!ac[std::size_t(c)].has[0x00]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Writing.

bool IsMultiPictureIndex(const jpeg_marker_struct& marker) {
  return marker.marker == JPEG_APP0 + 2 && marker.data_length >= 4 && std::memcmp(marker.data, "MPF", 4) == 0;
}

void UseSourceHuffmanTables(const SourceHuffman& tables, int components, j_compress_ptr to) {
  const auto copy = [to](JHUFF_TBL*& target, const JHUFF_TBL& table) {
    if (!target) target = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(to));
    std::memcpy(target->bits, table.bits, sizeof target->bits);
    std::memcpy(target->huffval, table.huffval, sizeof target->huffval);
    target->sent_table = FALSE;
  };
  for (int c = 0; c < components; ++c) {
    copy(to->dc_huff_tbl_ptrs[tables.dcTable[c]], tables.dc[tables.dcTable[c]]);
    copy(to->ac_huff_tbl_ptrs[tables.acTable[c]], tables.ac[tables.acTable[c]]);
    to->comp_info[c].dc_tbl_no = tables.dcTable[c];
    to->comp_info[c].ac_tbl_no = tables.acTable[c];
  }
}

// The coefficients into a new file with the source's markers: with the
// source's Huffman tables when tables is given, else with tables fitted to
// them (a progressive source gets a progressive file, whose tables are
// always fitted).
bool RunWriteCoefficients(Writer& w, Reader& r, jvirt_barray_ptr* coefficients, const SourceHuffman* tables,
                          VectorDestination& destination) {
  if (setjmp(w.trap.recovery)) return false;
  jpeg_create_compress(&w.info);
  w.info.dest = &destination.manager;
  jpeg_copy_critical_parameters(&r.info, &w.info);
  // The source's own JFIF and Adobe segments travel with its other markers.
  w.info.write_JFIF_header = FALSE;
  w.info.write_Adobe_marker = FALSE;
  w.info.restart_interval = r.info.restart_interval;
  if (r.info.progressive_mode)
    jpeg_simple_progression(&w.info);
  else if (tables)
    UseSourceHuffmanTables(*tables, r.info.num_components, &w.info);
  else
    w.info.optimize_coding = TRUE;
  jpeg_write_coefficients(&w.info, coefficients);
  for (jpeg_saved_marker_ptr m = r.info.marker_list; m; m = m->next)
    if (!IsMultiPictureIndex(*m)) jpeg_write_marker(&w.info, m->marker, m->data, m->data_length);
  jpeg_finish_compress(&w.info);
  return true;
}

bool RunReadCoefficients(Reader& r, jvirt_barray_ptr*& coefficients) {
  r.readingScans = true;
  if (setjmp(r.trap.recovery)) return false;
  coefficients = jpeg_read_coefficients(&r.info);
  return !r.damaged;
}

// Reads the written file back, entropy decoding only, and compares every
// block of every component with what was meant to be written, and the
// frame with the source's: the last check before the file replaces
// anything, whatever went wrong before it.
Result ReadBack(const ByteVector& written, const jpeg_decompress_struct& meant, const BlockRows& meantRows) {
  const Result differs = Refuse(Refusal::WriteFailed, "the written file does not read back as meant");
  Reader reader;
  if (!RunReadHeader(reader, written, /*keepMarkers=*/false)) return differs;
  jvirt_barray_ptr* coefficients = nullptr;
  if (!RunReadCoefficients(reader, coefficients)) return differs;
  const jpeg_decompress_struct& info = reader.info;
  if (info.image_width != meant.image_width || info.image_height != meant.image_height ||
      info.num_components != meant.num_components || info.jpeg_color_space != meant.jpeg_color_space)
    return differs;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info &got = info.comp_info[c], &want = meant.comp_info[c];
    if (got.h_samp_factor != want.h_samp_factor || got.v_samp_factor != want.v_samp_factor || !got.quant_table ||
        std::memcmp(got.quant_table->quantval, want.quant_table->quantval, sizeof got.quant_table->quantval) != 0)
      return differs;
  }
  BlockRows rows;
  if (!FetchRows(reader, coefficients, rows).ok()) return differs;
  for (int c = 0; c < info.num_components; ++c)
    for (long by = 0; by < rows.height[std::size_t(c)]; ++by)
      if (std::memcmp(rows.rows[std::size_t(c)][std::size_t(by)], meantRows.rows[std::size_t(c)][std::size_t(by)],
                      std::size_t(rows.width[std::size_t(c)]) * sizeof(JBLOCK)) != 0)
        return differs;
  return {};
}

// On a helper thread when there is one to spare, else (or when no thread can
// be had) when its result is asked for.
template <typename Work>
auto StartAside(Work work) {
  if (WorkerThreads() > 1) {
    try {
      return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, work);
}

// The source's tables, sampling and density for an encode from pixels.
void UseSourceCoding(const jpeg_decompress_struct& from, j_compress_ptr to) {
  jpeg_set_colorspace(to, from.jpeg_color_space);
  for (int i = 0; i < NUM_QUANT_TBLS; ++i) {
    if (!from.quant_tbl_ptrs[i]) continue;
    if (!to->quant_tbl_ptrs[i]) to->quant_tbl_ptrs[i] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(to));
    std::memcpy(to->quant_tbl_ptrs[i]->quantval, from.quant_tbl_ptrs[i]->quantval,
                sizeof to->quant_tbl_ptrs[i]->quantval);
    to->quant_tbl_ptrs[i]->sent_table = FALSE;
  }
  for (int c = 0; c < from.num_components; ++c) {
    to->comp_info[c].h_samp_factor = from.comp_info[c].h_samp_factor;
    to->comp_info[c].v_samp_factor = from.comp_info[c].v_samp_factor;
    to->comp_info[c].quant_tbl_no = from.comp_info[c].quant_tbl_no;
  }
  to->restart_interval = from.restart_interval;
  if (from.saw_JFIF_marker) {
    to->density_unit = from.density_unit;
    to->X_density = from.X_density;
    to->Y_density = from.Y_density;
  }
  // The standard Huffman tables fit every picture in one pass; a
  // progressive file has its tables fitted by the library.
  if (from.progressive_mode) jpeg_simple_progression(to);
}

bool RunReencode(Writer& w, const Reader& r, const CDib32& picture, VectorDestination& destination) {
  if (setjmp(w.trap.recovery)) return false;
  jpeg_create_compress(&w.info);
  w.info.dest = &destination.manager;
  w.info.image_width = JDIMENSION(picture.GetWidth());
  w.info.image_height = JDIMENSION(picture.GetHeight());
  w.info.input_components = 4;
  w.info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&w.info);
  UseSourceCoding(r.info, &w.info);
  jpeg_start_compress(&w.info, TRUE);
  const int height = picture.GetHeight();
  while (w.info.next_scanline < w.info.image_height) {
    const int row = int(w.info.next_scanline);
    if (const int percent = ScanlinePercent(row, height); percent % 5 == 0) UserInterface().SetProgress(percent);
    // The library never writes through the row pointer; CDib32 rows are
    // bottom-up, blue, green, red, X.
    JSAMPROW pointer = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(picture.Row(height - 1 - row)));
    jpeg_write_scanlines(&w.info, &pointer, 1);
  }
  jpeg_finish_compress(&w.info);
  return true;
}

Result WriteFailure(const Writer& w) { return Refuse(Refusal::WriteFailed, w.trap.message); }

}  // namespace

Result RepairChangedBlocks(const ByteVector& source, const CDib32& decodedOriginal, const CDib32& processed,
                           ByteVector& output) {
  output.clear();
  if (!StartsAsJpeg(source)) return Refuse(Refusal::NotJpeg, "the source is no JPEG file");
  if (decodedOriginal.GetWidth() != processed.GetWidth() || decodedOriginal.GetHeight() != processed.GetHeight())
    return Refuse(Refusal::OtherSize, "the picture is not the size of the source");
  Reader reader;
  if (!RunReadHeader(reader, source, /*keepMarkers=*/true)) return ReadFailure(reader);
  if (Result checked = CheckCoding(reader.info, processed); !checked.ok()) return checked;
  const SourceHuffman sourceTables = HuffmanOfScan(reader.info);

  // The comparison and the blocks' changes need no coefficient: they are
  // worked out while the library decodes them.
  const std::vector<ComponentLayout> layouts = LayoutsFromHeader(reader.info);
  std::future<std::unique_ptr<ChangeSurvey>> surveying =
      StartAside([&] { return std::make_unique<ChangeSurvey>(decodedOriginal, processed, layouts); });
  jvirt_barray_ptr* coefficients = nullptr;
  const bool read = RunReadCoefficients(reader, coefficients);
  const std::unique_ptr<ChangeSurvey> survey = surveying.get();
  if (!read) return ReadFailure(reader);
  BlockRows rows;
  if (Result fetched = FetchRows(reader, coefficients, rows); !fetched.ok()) return fetched;
  const std::vector<std::vector<long>> changed = RepairBlocks(reader.info, rows, decodedOriginal, processed, *survey);

  Result result;
  for (const std::vector<long>& blocks : changed) result.blocksReencoded += long(blocks.size());
  result.blocksTotal = TotalBlocks(reader.info);
  // The source's tables may lack a code a new block needs (an optimised
  // table has codes only for what its own picture used); then the tables
  // are fitted, at the cost of a second pass over the coefficients.
  const bool keepTables = SourceTablesSuffice(reader.info, rows, sourceTables, changed);
  {
    Writer writer;
    VectorDestination destination(output, source.size() + 65536);
    if (!RunWriteCoefficients(writer, reader, coefficients, keepTables ? &sourceTables : nullptr, destination)) {
      output.clear();
      return WriteFailure(writer);
    }
  }
  if (Result verified = ReadBack(output, reader.info, rows); !verified.ok()) {
    output.clear();
    return verified;
  }
  return result;
}

Result ReencodeLikeSource(const ByteVector& source, const CDib32& processed, ByteVector& output) {
  output.clear();
  if (!StartsAsJpeg(source)) return Refuse(Refusal::NotJpeg, "the source is no JPEG file");
  Reader reader;
  if (!RunReadHeader(reader, source, /*keepMarkers=*/false)) return ReadFailure(reader);
  if (Result checked = CheckCoding(reader.info, processed); !checked.ok()) return checked;
  Writer writer;
  VectorDestination destination(output, source.size() + 65536);
  if (!RunReencode(writer, reader, processed, destination)) {
    output.clear();
    return WriteFailure(writer);
  }
  Result result;
  result.blocksTotal = TotalBlocks(reader.info);
  result.blocksReencoded = result.blocksTotal;
  return result;
}

}  // namespace JpegRepair

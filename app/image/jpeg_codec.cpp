// The libjpeg layer: the trap, the codec objects, the memory destination
// and the row loop (see jpeg_codec_p.h).
#include "image/jpeg_codec_p.h"

#include "image/dib32.h"

#include "core/progress.h"
#include "core/user_interface.h"

#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jpeg_internal {

namespace {

ErrorTrap& TrapOf(j_common_ptr info) { return *reinterpret_cast<ErrorTrap*>(info->err); }

// Warnings that mean the coefficients read are not the file's.
bool IsDamageWarning(int code) {
  return code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC ||
         code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_PROGRESSION;
}

void InstallErrorTrap(ErrorTrap& trap) {
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = [](j_common_ptr info) {
    ErrorTrap& self = TrapOf(info);
    (*info->err->format_message)(info, self.message);
    std::longjmp(self.recovery, 1);
  };
  trap.manager.output_message = [](j_common_ptr) {};
  trap.manager.emit_message = [](j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    ++info->err->num_warnings;
    ErrorTrap& self = TrapOf(info);
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF) self.sawEndOfFile = true;
    if (code == JWRN_HIT_MARKER) self.sawMarkerInScan = true;
    if (IsDamageWarning(code)) {
      self.damaged = true;
      if (code != JWRN_JPEG_EOF) self.sawCorruptData = true;
      (*info->err->format_message)(info, self.message);
    }
  };
  trap.message[0] = '\0';
  trap.sawEndOfFile = false;
  trap.sawMarkerInScan = false;
  trap.damaged = false;
  trap.sawCorruptData = false;
}

}  // namespace

template <class Info>
CodecObject<Info>::CodecObject() {
  InstallErrorTrap(trap);
  info.err = &trap.manager;
}

// The program's one recovery point. Only the body's frames lie between the
// setjmp and the library's longjmp, and they own nothing (see the header).
template <class Info>
bool CodecObject<Info>::RunTrapped(void (*body)(void*), void* context) {
  if (m_failed) return false;
  if (setjmp(trap.recovery)) {
    m_failed = true;
    return false;
  }
  body(context);
  return true;
}

template <class Info>
void CodecObject<Info>::Fail(const char* reason) {
  std::snprintf(trap.message, sizeof trap.message, "%s", reason);
  trap.manager.msg_code = 0;
  m_failed = true;
}

template class CodecObject<jpeg_decompress_struct>;
template class CodecObject<jpeg_compress_struct>;

// Destroying an object that was never created (or only half) is safe: the
// library only frees what its memory manager holds.
Decompressor::Decompressor() {
  Run([this] { jpeg_create_decompress(&info); });
}
Decompressor::~Decompressor() { jpeg_destroy_decompress(&info); }

Compressor::Compressor() {
  Run([this] { jpeg_create_compress(&info); });
}
Compressor::~Compressor() { jpeg_destroy_compress(&info); }

namespace {

void KeepMarkers(jpeg_decompress_struct& info, Decompressor::Markers keep) {
  if (keep != Decompressor::Markers::AppAndComments) return;
  for (int app = 0; app < 16; ++app) jpeg_save_markers(&info, JPEG_APP0 + app, 0xFFFF);
  jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
}

}  // namespace

bool Decompressor::ReadHeader(const std::uint8_t* data, std::size_t size, Markers keep) {
  return ReadHeaderFrom(keep, [&] { jpeg_mem_src(&info, data, static_cast<unsigned long>(size)); });
}

bool Decompressor::ReadHeader(std::FILE* file, Markers keep) {
  return ReadHeaderFrom(keep, [&] { jpeg_stdio_src(&info, file); });
}

bool Decompressor::ReadHeader(jpeg_source_mgr& source, Markers keep) {
  return ReadHeaderFrom(keep, [&] { info.src = &source; });
}

template <class AttachSource>
bool Decompressor::ReadHeaderFrom(Markers keep, AttachSource attach) {
  int status = JPEG_SUSPENDED;
  if (!Run([&] {
        attach();
        KeepMarkers(info, keep);
        status = jpeg_read_header(&info, FALSE);
      }))
    return false;
  if (status == JPEG_HEADER_OK) return true;
  Fail("no image in the file");
  return false;
}

bool Decompressor::Start() {
  return Run([this] { jpeg_start_decompress(&info); });
}

bool Decompressor::EndedBeforeThePictureWasComplete() const {
  // A scan that ran out of data: cut short, or cut and given an end marker
  // (the premature-end warning then never comes), or a header claiming a
  // far larger picture than its data holds. A bad code or a lost restart
  // is the same: what the decoder makes of the data after it is not the
  // photograph.
  if (trap.sawMarkerInScan || trap.sawCorruptData) return true;
  if (!info.progressive_mode || !info.coef_bits) return false;
  for (int c = 0; c < info.num_components; ++c)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (info.coef_bits[c][k] != 0) return true;  // -1: never sent; above 0: not refined
  return false;
}

MemoryDestination::MemoryDestination(std::vector<std::uint8_t>& bytes, std::size_t initialSize)
    : m_manager{}, m_bytes(&bytes), m_initialSize(std::max<std::size_t>(initialSize, 4096)) {
  m_manager.init_destination = &Init;
  m_manager.empty_output_buffer = &Empty;
  m_manager.term_destination = &Term;
}

void MemoryDestination::Attach(jpeg_compress_struct& info) {
  m_bytes->clear();
  info.dest = &m_manager;
}

bool MemoryDestination::Resize(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept {
  try {
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void MemoryDestination::Init(j_compress_ptr info) {
  MemoryDestination& self = *reinterpret_cast<MemoryDestination*>(info->dest);
  if (!Resize(*self.m_bytes, self.m_initialSize)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  self.m_manager.next_output_byte = self.m_bytes->data();
  self.m_manager.free_in_buffer = self.m_bytes->size();
}

boolean MemoryDestination::Empty(j_compress_ptr info) {
  MemoryDestination& self = *reinterpret_cast<MemoryDestination*>(info->dest);
  const std::size_t used = self.m_bytes->size();
  if (!Resize(*self.m_bytes, used * 2)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  self.m_manager.next_output_byte = self.m_bytes->data() + used;
  self.m_manager.free_in_buffer = self.m_bytes->size() - used;
  return TRUE;
}

void MemoryDestination::Term(j_compress_ptr info) {
  MemoryDestination& self = *reinterpret_cast<MemoryDestination*>(info->dest);
  self.m_bytes->resize(self.m_bytes->size() - self.m_manager.free_in_buffer);
}

int ScanlinePercent(int row, int rows) { return static_cast<int>((row + 2) / static_cast<double>(rows) * 100); }

namespace {

// A staged row into the picture's row, the library's X byte (0xFF) made
// the picture's 0 on the way. The target is written with streaming stores
// where it is aligned for them: the picture is far larger than any cache,
// and the row is not read again while the decode runs.
void CopyClearingFourthBytes(const std::uint32_t* from, std::uint32_t* to, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  if ((reinterpret_cast<std::uintptr_t>(to) & 15) == 0) {
    for (; i + 4 <= count; i += 4) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_and_si128(pixels, mask));
    }
    _mm_sfence();
  } else {
    for (; i + 4 <= count; i += 4) {
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_and_si128(pixels, mask));
    }
  }
#endif
  for (; i < count; ++i) to[i] = from[i] & 0x00FFFFFFu;
}

// Rows a decode call: one 4:2:0 row group. The staged rows then stay in
// the nearest cache from the library's write to the copy that reads them.
constexpr int kDecodeRowsPerCall = 2;

}  // namespace

bool PictureSink::Begin(int width, int height) {
  if (!m_target.Resize(width, height)) return false;
  // One pixel past a 32-byte boundary: the library's vector colour
  // conversion writes an aligned row with streaming stores, which would
  // send the staged row to memory only for the copy to read it back.
  m_rowPixels = static_cast<std::size_t>(width) + 8;
  try {
    m_staging.assign(m_rowPixels * kDecodeRowsPerCall + 16, 0);
  } catch (const std::bad_alloc&) {
    m_target.Resize(0, 0);
    return false;
  }
  return true;
}

std::uint32_t* PictureSink::Staged(int row) {
  std::uint32_t* base = m_staging.data();
  base += (8 - (reinterpret_cast<std::uintptr_t>(base) / 4) % 8) % 8 + 1;
  return base + static_cast<std::size_t>(row % kDecodeRowsPerCall) * m_rowPixels;
}

JSAMPLE* PictureSink::RowBuffer(int row) { return reinterpret_cast<JSAMPLE*>(Staged(row)); }

void PictureSink::RowDone(int row) {
  CopyClearingFourthBytes(Staged(row), m_target.Row(m_target.GetHeight() - 1 - row), m_target.GetWidth());
}

void PictureSink::Abort() {
  m_target.Resize(0, 0);
  std::vector<std::uint32_t>().swap(m_staging);
}

const JSAMPLE* PictureSource::Row(int row) const {
  return reinterpret_cast<const JSAMPLE*>(m_source.Row(m_source.GetHeight() - 1 - row));
}

namespace {

// Rows an encode call: one MCU row of the library's defaults.
constexpr int kEncodeRowsPerCall = 16;

void ReportRow(RowProgress progress, int row, int rows) {
  if (progress == RowProgress::Silent) return;
  if (progress == RowProgress::Decode && row == rows - 1) {
    UserInterface().SetProgress(0);
  } else if (const int percent = ScanlinePercent(row, rows); percent % 5 == 0) {
    UserInterface().SetProgress(percent);
  }
}

// Four-component files hold ink amounts; Adobe's writers store them
// inverted (255 = no ink), which is what YCCK decodes to as well.
void CmykRowToRgb(const JSAMPLE* cmyk, JSAMPLE* out, int width, bool inverted, J_COLOR_SPACE space) {
  const bool bgrx = space == JCS_EXT_BGRX;
  for (int i = 0; i < width; ++i, cmyk += 4) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    const JSAMPLE red = static_cast<JSAMPLE>((c * k + 127) / 255);
    const JSAMPLE green = static_cast<JSAMPLE>((m * k + 127) / 255);
    const JSAMPLE blue = static_cast<JSAMPLE>((y * k + 127) / 255);
    if (bgrx) {
      out[0] = blue;
      out[1] = green;
      out[2] = red;
      out[3] = 0xFF;
      out += 4;
    } else {
      out[0] = red;
      out[1] = green;
      out[2] = blue;
      out += 3;
    }
  }
}

}  // namespace

bool ReadRows(Decompressor& d, DecodeSink& sink, RowProgress progress, bool* outOfMemory) {
  *outOfMemory = false;
  const int width = static_cast<int>(d.info.output_width);
  const int height = static_cast<int>(d.info.output_height);
  if (!sink.Begin(width, height)) {
    *outOfMemory = true;
    return false;
  }
  const bool fourComponents = d.info.out_color_space == JCS_CMYK;
  std::vector<JSAMPLE> inks;
  JSAMPROW inkRow = nullptr;
  if (fourComponents) {
    try {
      inks.resize(static_cast<std::size_t>(width) * 4);
    } catch (const std::bad_alloc&) {
      *outOfMemory = true;
      return false;
    }
    inkRow = inks.data();
  }
  CEventPacer events;
  JSAMPROW targets[kDecodeRowsPerCall] = {};
  while (d.info.output_scanline < d.info.output_height) {
    const int row = static_cast<int>(d.info.output_scanline);
    const int wanted = fourComponents ? 1 : std::min(kDecodeRowsPerCall, height - row);
    for (int k = 0; k < wanted; ++k) targets[k] = sink.RowBuffer(row + k);
    if (progress == RowProgress::Decode) events.Tick();
    JSAMPARRAY into = fourComponents ? &inkRow : targets;
    JDIMENSION got = 0;
    if (!d.Run([&] { got = jpeg_read_scanlines(&d.info, into, static_cast<JDIMENSION>(wanted)); })) return false;
    if (got < 1) {
      char reason[64];
      std::snprintf(reason, sizeof reason, "the decoder stopped at row %d", row);
      d.Fail(reason);
      return false;
    }
    for (int k = 0; k < static_cast<int>(got); ++k) {
      ReportRow(progress, row + k, height);
      if (fourComponents) CmykRowToRgb(inkRow, targets[k], width, d.info.saw_Adobe_marker, sink.OutputSpace());
      sink.RowDone(row + k);
    }
  }
  return true;
}

bool WriteRows(Compressor& c, const EncodeSource& source, int first, int rows, RowProgress progress) {
  JSAMPROW pointers[kEncodeRowsPerCall] = {};
  for (int row = 0; row < rows;) {
    const int count = std::min(kEncodeRowsPerCall, rows - row);
    for (int k = 0; k < count; ++k) {
      ReportRow(progress, row + k, rows);
      pointers[k] = const_cast<JSAMPROW>(source.Row(first + row + k));
    }
    JDIMENSION taken = 0;
    if (!c.Run([&] { taken = jpeg_write_scanlines(&c.info, pointers, static_cast<JDIMENSION>(count)); })) return false;
    if (taken < 1) {
      c.Fail("the encoder took no rows");
      return false;
    }
    row += static_cast<int>(taken);
  }
  return true;
}

}  // namespace jpeg_internal

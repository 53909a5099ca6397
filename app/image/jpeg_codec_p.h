// The program's one layer over libjpeg: every piece of app/image that talks
// to the library goes through the codec objects, the error trap, the memory
// destination and the row loop declared here.
//
// Error handling. A library error calls the trap's fatal exit, which
// longjmps back to the one setjmp of the program, inside Run(); the failed
// object then refuses every further call (Run returns false at once). The
// calls handed to Run must therefore own nothing with a destructor (no
// std::string, vector or lock may be alive inside them: the jump skips their
// destructors); set such things up outside and pass pointers or references
// in. Library callbacks (a destination's) follow the same rule and raise an
// error only with nothing of theirs alive. No C++ exception may leave a
// callback either: the library's C frames lie between.
//
// Ownership. Decompressor and Compressor own their library object and free
// all its memory (the library's pools, hence also a coefficient array read
// from it) when they are destroyed; they are neither copied nor moved,
// since the library keeps pointers into them. Data given to a source must
// outlive the decompressor; a MemoryDestination's vector must outlive the
// compressor's last call.
//
// Rows. Every row interface below counts rows top-down (row 0 is the top of
// the picture, as the file stores it), whatever the buffer's own order.
#pragma once

#include "core/file_io.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

class CDib32;

namespace jpeg_internal {

// What the library reported. message holds the text of the fatal error (or
// a reason the layer gave itself, such as a refused size); warnings are not
// shown to anyone, only noted here.
struct ErrorTrap {
  jpeg_error_mgr manager;  // first member: the library's err pointer is the trap's
  std::jmp_buf recovery;
  char message[JMSG_LENGTH_MAX];
  // The library's premature-end warning (it then makes up an end marker),
  // and its warning that a scan ran into a marker while it needed data.
  bool sawEndOfFile;
  bool sawMarkerInScan;
  // A warning that the coefficients read are not the file's (damaged or cut
  // data: the library goes on with zeros or a guess); message then holds the
  // latest such warning's text until a fatal error replaces it.
  bool damaged;
  // Such a warning other than the premature end (which a whole file that
  // only lacks its end marker draws too): a bad code, a lost restart.
  bool sawCorruptData;
};

// One library object (jpeg_decompress_struct or jpeg_compress_struct) with
// its trap. info is public for the header fields and parameters; change it
// only through Run when the change calls the library.
template <class Info>
class CodecObject {
 public:
  CodecObject(const CodecObject&) = delete;
  CodecObject& operator=(const CodecObject&) = delete;

  Info info{};
  ErrorTrap trap{};

  // Runs calls() under the trap: true when it returned, false when the
  // library failed in it or had failed before (nothing then runs).
  template <class Calls>
  bool Run(Calls&& calls) {
    using Body = std::remove_reference_t<Calls>;
    return RunTrapped([](void* body) { (*static_cast<Body*>(body))(); }, &calls);
  }
  bool Failed() const { return m_failed; }
  const char* Message() const { return trap.message; }
  // The library's code of the fatal error (JERR_...), 0 when there was none.
  int ErrorCode() const { return m_failed ? trap.manager.msg_code : 0; }
  // Fails the object with a reason of the layer's own (a refused size, rows
  // that did not come): later calls are refused as after a library error.
  void Fail(const char* reason);

 protected:
  CodecObject();
  ~CodecObject() = default;

 private:
  bool RunTrapped(void (*body)(void*), void* context);
  bool m_failed = false;
};

// A decompressor, created (jpeg_create_decompress) at construction.
class Decompressor : public CodecObject<jpeg_decompress_struct> {
 public:
  Decompressor();
  ~Decompressor();

  // Which segments the library keeps in info.marker_list while it reads
  // the header (the libjpeg default keeps none).
  enum class Markers { None, AppAndComments };
  // Attaches the source and reads the header up to the first scan. False
  // for a library error or a file without an image (message says which).
  bool ReadHeader(const std::uint8_t* data, std::size_t size, Markers keep = Markers::None);
  bool ReadHeader(std::FILE* file, Markers keep = Markers::None);
  // A source of the caller's (the block repair's careful one), which must
  // outlive the decompressor.
  bool ReadHeader(jpeg_source_mgr& source, Markers keep = Markers::None);
  // Checks the output size against JpegFile::CurrentDecodeLimits() and
  // bounds the library's memory by them. Call it after the output
  // parameters are set, before Start: a progressive file's start allocates
  // a buffer for every coefficient, so a few hostile bytes would otherwise
  // take gigabytes. False, with the reason in Message(), when too large.
  bool ApplyLimits();
  bool Start();
  // The data ended before the picture was complete: a scan still needed
  // data (the file was cut, perhaps with an end marker put behind, or its
  // header claims a larger picture than its data holds), or a progressive
  // file's scans, ended by the end of the data or an end marker, never
  // refined every coefficient to full precision. A file lacking only its
  // end marker behind complete data draws the premature-end warning too,
  // but is whole. Ask after the rows.
  bool EndedBeforeThePictureWasComplete() const;

 private:
  template <class AttachSource>
  bool ReadHeaderFrom(Markers keep, AttachSource attach);
};

// A compressor, created (jpeg_create_compress) at construction.
class Compressor : public CodecObject<jpeg_compress_struct> {
 public:
  Compressor();
  ~Compressor();
};

// The program's one libjpeg destination: the coded bytes grow a vector.
// Attach() clears it; the library's start makes it initialSize bytes and
// every full buffer doubles it; the end cuts it to the bytes written. Out of
// memory becomes the library's out-of-memory error (no exception escapes).
// The vector holds the complete file only after jpeg_finish_compress
// returned; after a failure its content is meaningless.
class MemoryDestination {
 public:
  MemoryDestination(std::vector<std::uint8_t>& bytes, std::size_t initialSize);
  // Call inside Run, before jpeg_start_compress or jpeg_write_coefficients.
  void Attach(jpeg_compress_struct& info);

 private:
  static void Init(j_compress_ptr info);
  static boolean Empty(j_compress_ptr info);
  static void Term(j_compress_ptr info);
  static bool Resize(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept;

  jpeg_destination_mgr m_manager;  // first member: the library's pointer is ours
  std::vector<std::uint8_t>* m_bytes;
  std::size_t m_initialSize;
};

// Percent for scanline `row` of `rows`, as the codec reports it:
// floor((row + 2) / rows * 100), shown only when it is a multiple of 5.
int ScanlinePercent(int row, int rows);

// Receives decoded rows. Begin() gets the output size once (false: no
// memory, the decode stops); then every row top-down is read straight into
// RowBuffer(row), laid out in the colour space OutputSpace() (JCS_RGB or
// JCS_EXT_BGRX), and RowDone(row) follows. Abort() is called after a
// failure at any point past Begin().
class DecodeSink {
 public:
  virtual ~DecodeSink() = default;
  virtual J_COLOR_SPACE OutputSpace() const = 0;
  virtual bool Begin(int width, int height) = 0;
  virtual JSAMPLE* RowBuffer(int row) = 0;
  virtual void RowDone(int /*row*/) {}
  virtual void Abort() = 0;
  // A sink on a helper thread: the decode then reports no progress and
  // lets no event through (only the user-interface thread may).
  virtual bool Silent() const { return false; }
};

// Supplies rows to encode, top-down, in InputSpace() (JCS_RGB or
// JCS_EXT_BGRX). The library never writes through a row.
class EncodeSource {
 public:
  virtual ~EncodeSource() = default;
  virtual J_COLOR_SPACE InputSpace() const = 0;
  virtual const JSAMPLE* Row(int row) const = 0;
};

// A CDib32 as both (its rows are bottom-up blue, green, red, X in memory;
// these count them top-down). The sink resizes the picture at Begin; the
// library decodes into a few staged rows of the sink's own, each copied
// into the picture at RowDone with the library's X byte (0xFF) made the
// picture's 0; Abort empties the picture. RowBuffer(row) is valid from the
// call until RowDone(row). The source needs no X of any value.
class PictureSink : public DecodeSink {
 public:
  explicit PictureSink(CDib32& target) : m_target(target) {}
  J_COLOR_SPACE OutputSpace() const override { return JCS_EXT_BGRX; }
  bool Begin(int width, int height) override;
  JSAMPLE* RowBuffer(int row) override;
  void RowDone(int row) override;
  void Abort() override;

 private:
  std::uint32_t* Staged(int row);

  CDib32& m_target;
  std::vector<std::uint32_t> m_staging;
  std::size_t m_rowPixels = 0;
};
class PictureSource : public EncodeSource {
 public:
  explicit PictureSource(const CDib32& source) : m_source(source) {}
  J_COLOR_SPACE InputSpace() const override { return JCS_EXT_BGRX; }
  const JSAMPLE* Row(int row) const override;

 private:
  const CDib32& m_source;
};

// How the row loop reports: not at all (a helper thread), as an encode
// (every row whose percent is a multiple of 5), or as a decode (the same,
// and 0 after the last row; pending events let through as it goes).
enum class RowProgress { Silent, Encode, Decode };

// The one row loop. Decode: the started decompressor's rows into the sink,
// from Begin to the last RowDone (the sink's Abort is the caller's on
// failure; false with Message() set; a four-component file is converted to
// the sink's space from ink amounts). Encode: rows [first, first + rows) of
// source into the started compressor, as its rows 0 .. rows - 1. Several
// rows a library call, so the library works through whole row groups.
bool ReadRows(Decompressor& d, DecodeSink& sink, RowProgress progress, bool* outOfMemory);
bool WriteRows(Compressor& c, const EncodeSource& source, int first, int rows, RowProgress progress);

// Whole operations. The decodes scale by 1/scaleDenominator; greyscale
// comes out as equal channels; CMYK and YCCK (Adobe inverted ink included)
// are converted to RGB. *endedEarly (when given) tells whether the data
// ended before the picture was complete; such a decode still succeeds,
// except that data far too short for the size its header claims (less
// than the fewest bits its blocks can take) fails before the sink's Begin,
// with *endedEarly set: nothing is allocated for it.
IoResult DecodeJpegFile(const char* path, long startOffset, int scaleDenominator, DecodeSink& sink,
                        bool* endedEarly = nullptr);
// The same for a file already in memory (name only for the failure reason).
IoResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size, const char* name, int scaleDenominator,
                         DecodeSink& sink, bool* endedEarly = nullptr);
// The size in the header, without decoding.
IoResult ReadJpegDimensions(const char* path, int& width, int& height);

// Encodes width x height rows into a baseline JFIF file at path at quality
// (clamped to 0..100), all or nothing, reporting progress.
IoResult EncodeJpegFile(const char* path, const EncodeSource& source, int width, int height, int quality);
// The same file in memory, for a save that adds to it before writing once
// (a banded picture's vector has room for one more segment of 64 KiB).
IoResult EncodeJpegBytes(const EncodeSource& source, int width, int height, int quality,
                         std::vector<std::uint8_t>& bytes);

}  // namespace jpeg_internal

// Saving a processed photograph in its original's own coding, so that the
// repair costs the photograph no generation of JPEG loss where it changed
// nothing.
//
// RepairChangedBlocks works on the original's DCT coefficients: every 8 x 8
// block of every component that holds a changed pixel is recomputed, every
// other block keeps its coefficients exactly. ReencodeLikeSource re-encodes
// the whole picture (for a method that changes every block) with the
// original's quantization tables and chroma sampling instead of a quality
// setting.
//
// Both take the original file as bytes and return the new file as bytes; the
// caller writes it (all or nothing) and looks after the EXIF date. They
// refuse, leaving output empty and saying why, whatever they cannot do
// exactly: the caller then saves the usual way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDib32;

namespace JpegRepair {

// Why a photograph cannot be saved in its own coding.
enum class Refusal {
  None,
  NotJpeg,            // the source is no JPEG file (a bitmap, say)
  OtherSize,          // the picture is not the size of the source
  ArithmeticCoding,   // arithmetic-coded source
  UnsupportedCoding,  // lossless, hierarchical or 12-bit source
  UnsupportedColour,  // neither YCbCr nor greyscale, or an unusual sampling
  DamagedSource,      // the coefficients cannot be read
  NoOriginalPixels,   // the decoded original is not at hand
  WriteFailed,        // the library could not write the new file
};

struct Result {
  Refusal refusal = Refusal::None;
  long blocksReencoded = 0;  // RepairChangedBlocks: blocks recomputed, all components
  long blocksTotal = 0;      // blocks of the whole file
  std::string reason;        // a refusal's detail, for logs and tests

  bool ok() const { return refusal == Refusal::None; }
};

// The original source file's bytes, its picture as this program decoded it
// (decodedOriginal) and the processed picture, both CDib32 of the source's
// size. A block is recomputed when any pixel of its footprint differs
// between the two pictures (with 4:2:0 sampling one pixel touches one luma
// block and the two chroma blocks of its 16 x 16 unit). The recomputed
// block is the original's coefficients plus the quantized DCT of the
// difference processed - original in that component: untouched image
// content keeps its exact coefficients wherever the change rounds to zero,
// and the original's decoder rounding and clamping are not quantized a
// second time. The new file keeps the source's quantization and Huffman
// tables (an optimised table replaces an original one only when a new
// coefficient has no code in it; a progressive source gets a progressive
// file with optimised tables), its restart interval and every marker
// segment in order, except the multi-picture index (APP2 "MPF"); the preview
// images appended behind the picture are left out as well, since both
// address the old file's byte layout and show the unrepaired picture.
// While the library decodes the coefficients, the pictures are compared and
// the changed blocks' new coefficients worked out on one helper thread
// (unless WorkerThreads() is 1), holding 128 bytes per changed block until
// they are added; the file is the same either way.
Result RepairChangedBlocks(const std::vector<std::uint8_t>& source, const CDib32& decodedOriginal,
                           const CDib32& processed, std::vector<std::uint8_t>& output);

// Encodes processed with the source's quantization tables, component
// sampling, restart interval and JFIF density, and the standard Huffman
// tables (one pass, as the usual save); progressive, with fitted tables,
// when the source is. The result holds only the encoder's JFIF
// header: the caller carries the metadata.
Result ReencodeLikeSource(const std::vector<std::uint8_t>& source, const CDib32& processed,
                          std::vector<std::uint8_t>& output);

}  // namespace JpegRepair

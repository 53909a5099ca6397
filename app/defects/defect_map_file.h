// The byte layout of a defect map file, kept in the layout of the original
// program's object archive so that existing map files keep working. All
// integers little-endian, no alignment:
//
//   u32  1000 (format number; ignored when read)
//   u32  width, u32 height
//   u32  number of positions (ignored when read)
//   u16  0xFFFF (a new class follows), u16 0 (class schema),
//   u16  11, "CDWordArray" (no terminator)
//   count n, then n x u32 positions
//   u16  0x8001 (another object of class 1, the one named above)
//   count m, then m x u32 values
//   text modelSize
//   i32  level, i32 count, 3 x u32 reserved (0)
//   text reserved4, text reserved5 (empty: one 0 byte each)
//
// count: u16 when below 0xFFFF, else u16 0xFFFF and u32.
// text:  length as u8 when below 0xFF; else 0xFF and u16 when below 0xFFFE;
//        else 0xFF, u16 0xFFFF and u32; then the bytes (UTF-8), no terminator.
//
// EncodeDefectMap and DecodeDefectMap mirror each other: keep them in step.
#pragma once

#include "defects/defect_map.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> EncodeDefectMap(const DefectMap& map);

// Parses a whole file image into *out. On failure (truncated data, a wrong
// class tag, schema or class name, lists of different lengths, an unknown
// length form) returns false with the reason, and *out is left unchanged.
// Bytes after the last field are ignored.
bool DecodeDefectMap(const std::uint8_t* data, std::size_t size, DefectMap* out,
                     std::string* reason = nullptr);

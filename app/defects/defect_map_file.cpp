/*
 * Converts a DefectMap to the bytes of a map file and back. EncodeDefectMap appends the fields to
 * a ByteWriter, and DecodeDefectMap takes them from a ByteReader in the same order, as nothing but
 * that order tells most fields apart. A failure in the reader turns the integer reads after it
 * into zeros, so the decoder runs straight through and tests for errors once at the end, before it
 * touches the caller's map.
 */
#include "defects/defect_map_file.h"

#include <cstring>

namespace {

constexpr std::uint32_t kFormatNumber = 1000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassSchema = 0;
constexpr char kListClassName[] = "CDWordArray";
constexpr std::uint16_t kListClassNameLength = sizeof kListClassName - 1;
// The class tag bit with class index 1: the second list is of the class
// introduced before the first one.
constexpr std::uint16_t kFirstClassReference = 0x8001;
constexpr std::uint16_t kBigCount = 0xFFFF;
constexpr std::uint8_t kLongText = 0xFF;
constexpr std::uint16_t kWideTextMarker = 0xFFFE;  // UTF-16 text: never written by us
constexpr std::uint16_t kHugeText = 0xFFFF;

class ByteWriter {
 public:
  void U8(std::uint8_t v) { m_bytes.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
  }
  // 0xFFFF doubles as the marker of the long form, so the short form ends one below it: 65534
  // becomes FE FF, while 65535 becomes FF FF and then FF FF 00 00.
  void Count(std::size_t n) {
    if (n < kBigCount) {
      U16(static_cast<std::uint16_t>(n));
    } else {
      U16(kBigCount);
      U32(static_cast<std::uint32_t>(n));
    }
  }
  void List(const std::vector<std::uint32_t>& list) {
    Count(list.size());
    for (std::uint32_t v : list) U32(v);
  }
  // The length counts bytes, not characters. 254 is stored as FE and 255 as FF FF 00. 65534
  // already takes the longest form, FF FF FF FE FF 00 00, because as a u16 it would read back as
  // the UTF-16 marker.
  void Text(const CString& text) {
    const std::size_t n = static_cast<std::size_t>(text.GetLength());
    if (n < kLongText) {
      U8(static_cast<std::uint8_t>(n));
    } else if (n < kWideTextMarker) {
      U8(kLongText);
      U16(static_cast<std::uint16_t>(n));
    } else {
      U8(kLongText);
      U16(kHugeText);
      U32(static_cast<std::uint32_t>(n));
    }
    Bytes(text.c_str(), n);
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// Reads little-endian fields; the first failure sticks and records why.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool ok() const { return m_reason.empty(); }
  const std::string& reason() const { return m_reason; }
  // The position is appended to every reason, so m_reason cannot stay empty after a failure, which
  // ok() depends on. Later failures are mere consequences and do not replace the first.
  void Fail(const std::string& why) {
    if (ok()) m_reason = why + " at byte " + std::to_string(m_pos);
  }

  std::uint8_t U8() {
    std::uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  std::uint16_t U16() {
    std::uint8_t b[2] = {};
    Take(b, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t U32() {
    std::uint8_t b[4] = {};
    Take(b, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }

  void Expect16(std::uint16_t expected, const char* what) {
    const std::uint16_t v = U16();
    if (ok() && v != expected) Fail(std::string("unexpected ") + what);
  }

  void ClassName() {
    const std::uint16_t length = U16();
    if (ok() && length != kListClassNameLength) return Fail("unexpected class name length");
    char name[kListClassNameLength] = {};
    Take(name, sizeof name);
    if (ok() && std::memcmp(name, kListClassName, sizeof name) != 0) Fail("unexpected class name");
  }

  void List(std::vector<std::uint32_t>& list) {
    std::uint32_t n = U16();
    // n is compared with the remaining bytes divided by 4, because n * 4 could wrap in 32 bits:
    // 0x40000000 entries would come to 0 bytes and pass.
    if (n == kBigCount) n = U32();
    // Check the length against what is left before allocating, so that a
    // forged count cannot ask for gigabytes.
    if (!ok() || n > Remaining() / 4) return Fail("list longer than the file");
    list.resize(n);
    for (std::uint32_t& v : list) v = U32();
  }

  void Text(CString& text) {
    std::uint32_t n = U8();
    if (n == kLongText) {
      n = U16();
      if (n == kWideTextMarker) return Fail("unsupported UTF-16 text");
      if (n == kHugeText) n = U32();
    }
    // The string is built straight from m_data without going through Take, so the bounds have to
    // be checked here.
    if (!ok() || n > Remaining()) return Fail("text longer than the file");
    text = CString(std::string(reinterpret_cast<const char*>(m_data + m_pos), n));
    m_pos += n;
  }

 private:
  // m_pos advances only after a length check, so it never passes m_size and this difference cannot
  // wrap.
  std::size_t Remaining() const { return m_size - m_pos; }
  // Copies all n bytes or none. After a failure neither the output nor the position changes, so
  // the callers return the zeros they set beforehand.
  void Take(void* out, std::size_t n) {
    if (!ok()) return;
    if (n > Remaining()) return Fail("file ends early");
    std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
  }

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
  std::string m_reason;
};

}  // namespace

std::vector<std::uint8_t> EncodeDefectMap(const DefectMap& map) {
  ByteWriter w;
  w.U32(kFormatNumber);
  w.U32(static_cast<std::uint32_t>(map.width));
  w.U32(static_cast<std::uint32_t>(map.height));
  w.U32(static_cast<std::uint32_t>(map.positions.size()));
  w.U16(kNewClassTag);
  w.U16(kClassSchema);
  w.U16(kListClassNameLength);
  w.Bytes(kListClassName, kListClassNameLength);
  w.List(map.positions);
  w.U16(kFirstClassReference);
  w.List(map.values);
  w.Text(map.modelSize);
  w.U32(static_cast<std::uint32_t>(map.level));
  w.U32(static_cast<std::uint32_t>(map.count));
  w.U32(map.reserved1);
  w.U32(map.reserved2);
  w.U32(map.reserved3);
  w.Text(map.reserved4);
  w.Text(map.reserved5);
  return w.Take();
}

bool DecodeDefectMap(const std::uint8_t* data, std::size_t size, DefectMap* out, std::string* reason) {
  ByteReader r(data, size);
  DefectMap map;
  r.U32();  // format number
  map.width = static_cast<std::int32_t>(r.U32());
  map.height = static_cast<std::int32_t>(r.U32());
  r.U32();  // number of positions, repeated by the list itself
  r.Expect16(kNewClassTag, "class tag");
  r.Expect16(kClassSchema, "class schema");
  r.ClassName();
  r.List(map.positions);
  r.Expect16(kFirstClassReference, "class reference");
  r.List(map.values);
  r.Text(map.modelSize);
  map.level = static_cast<std::int32_t>(r.U32());
  map.count = static_cast<std::int32_t>(r.U32());
  map.reserved1 = r.U32();
  map.reserved2 = r.U32();
  map.reserved3 = r.U32();
  r.Text(map.reserved4);
  r.Text(map.reserved5);
  // positions[i] and values[i] describe the same defect, so lists of unequal length cannot be
  // paired. map.count is not compared with them.
  if (r.ok() && map.positions.size() != map.values.size()) r.Fail("lists of different lengths");
  if (!r.ok()) {
    if (reason) *reason = r.reason();
    return false;
  }
  *out = std::move(map);
  return true;
}

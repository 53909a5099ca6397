// Hosts read and write the models' fields by layout: every field public, in a
// fixed order right after the virtual-table pointer, and copies carry them all.
#include <quorrin/quorrin.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Address and byte size of one member within one particular object; valid only as long as that
// object lives.
struct Field {
  const void* address;
  std::size_t size;
};

// Declared without a body, so a model that has no field list below fails to compile instead of
// going untested.
template <typename T>
struct Fields;

// Expects the object to be called o. For an array member, both the address and the size cover the
// whole array.
#define QUORRIN_FIELD(name) Field{&o.name, sizeof(o.name)}

template <>
struct Fields<CUserSplineFace> {
  // The entries must stand in declaration order, because the layout test adds up their sizes to
  // predict each next offset. With 8-byte points and pointers, the fields start at 8, 64, 120 and
  // 136 and end at 168.
  static std::vector<Field> Of(const CUserSplineFace& o) {
    return {QUORRIN_FIELD(m_ptStart), QUORRIN_FIELD(m_ptCurrent), QUORRIN_FIELD(m_rcFace),
            QUORRIN_FIELD(m_ptZone)};
  }
};
template <>
struct Fields<CUserSplineEye> {
  // The current marks precede the start marks here, the reverse of the point arrays; sorting the
  // list would break the offset check.
  static std::vector<Field> Of(const CUserSplineEye& o) {
    return {QUORRIN_FIELD(m_ptLeftStart),        QUORRIN_FIELD(m_ptLeftCurrent),
            QUORRIN_FIELD(m_ptRightStart),       QUORRIN_FIELD(m_ptRightCurrent),
            QUORRIN_FIELD(m_ptLeftCurrentMarks), QUORRIN_FIELD(m_ptLeftStartMarks),
            QUORRIN_FIELD(m_ptRightCurrentMarks), QUORRIN_FIELD(m_ptRightStartMarks),
            QUORRIN_FIELD(m_ptLeftEyeCenter),    QUORRIN_FIELD(m_ptRightEyeCenter),
            QUORRIN_FIELD(m_ptLeftZone),         QUORRIN_FIELD(m_ptRightZone)};
  }
};
template <>
struct Fields<CUserSplineMouth> {
  // The spare points are listed too, since they take up space and have to be copied like the rest.
  static std::vector<Field> Of(const CUserSplineMouth& o) {
    return {QUORRIN_FIELD(m_ptStart),           QUORRIN_FIELD(m_ptCurrent),
            QUORRIN_FIELD(m_ptStartLipMarks),   QUORRIN_FIELD(m_ptCurrentLipMarks),
            QUORRIN_FIELD(m_ptStartCenterMarks), QUORRIN_FIELD(m_ptCurrentCenterMarks),
            QUORRIN_FIELD(m_ptSpare)};
  }
};
template <>
struct Fields<CUserSplineNose> {
  // The key arrays run start then current, the two arrays after them current then start.
  static std::vector<Field> Of(const CUserSplineNose& o) {
    return {QUORRIN_FIELD(m_ptStartKey), QUORRIN_FIELD(m_ptCurrentKey), QUORRIN_FIELD(m_ptCurrent),
            QUORRIN_FIELD(m_ptStart), QUORRIN_FIELD(m_ptReference)};
  }
};
template <>
struct Fields<CUserSplineEar> {
  // The right base comes before the left one, while the ears and their centres run left then
  // right.
  static std::vector<Field> Of(const CUserSplineEar& o) {
    return {QUORRIN_FIELD(m_ptRightBase),     QUORRIN_FIELD(m_ptLeftBase),
            QUORRIN_FIELD(m_ptStartHandle),   QUORRIN_FIELD(m_ptCurrentHandle),
            QUORRIN_FIELD(m_ptLeftEar),       QUORRIN_FIELD(m_ptRightEar),
            QUORRIN_FIELD(m_ptLeftEarCenter), QUORRIN_FIELD(m_ptRightEarCenter),
            QUORRIN_FIELD(m_nSpare)};
  }
};

#undef QUORRIN_FIELD

template <typename T>
class ModelLayout : public ::testing::Test {};
using Models =
    ::testing::Types<CUserSplineFace, CUserSplineEye, CUserSplineMouth, CUserSplineNose, CUserSplineEar>;
// Instantiates every typed test below once per model, so a new model needs an entry in Models as
// well as a field list.
TYPED_TEST_SUITE(ModelLayout, Models);

// Subtracts byte pointers, so the result is in bytes; the field must lie inside the object.
std::size_t OffsetIn(const void* object, const void* field) {
  return static_cast<std::size_t>(static_cast<const unsigned char*>(field) -
                                  static_cast<const unsigned char*>(object));
}

TYPED_TEST(ModelLayout, FieldsFollowTheVtablePointerInOrderWithoutGaps) {
  TypeParam o;
  // The first field is expected straight after the virtual-table pointer, whose size depends on
  // the build.
  std::size_t expected = sizeof(void*);
  int index = 0;
  for (const Field& f : Fields<TypeParam>::Of(o)) {
    EXPECT_EQ(OffsetIn(&o, f.address), expected) << "field " << index;
    EXPECT_EQ(f.size % 4, 0u) << "field " << index << " is not made of 32-bit values";
    expected += f.size;
    ++index;
  }
  // Only tail padding shorter than a pointer may remain. The subtraction is unsigned, so a list
  // longer than the object wraps to a huge value and fails too.
  EXPECT_LE(sizeof(TypeParam) - expected, sizeof(void*) - 1) << "unlisted fields";
}

// Writes a distinct byte into every field byte, so a copy that misses one
// field shows up.
template <typename T>
void Scribble(T& o, unsigned char seed) {
  for (const Field& f : Fields<T>::Of(o)) {
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(f.address));
    // The step 7 is odd, so the byte values repeat only after 256 bytes; a shifted copy within a
    // field is noticed.
    for (std::size_t i = 0; i < f.size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
    // Starts the next field on another value (3, 34, 65 and so on for seed 3), so swapped fields
    // differ as well.
    seed = static_cast<unsigned char>(seed + 31);
  }
}

template <typename T>
bool SameFields(const T& a, const T& b) {
  // Compares field by field rather than the whole object, which keeps padding bytes, whose values
  // are unspecified, out of the result.
  const auto fa = Fields<T>::Of(a), fb = Fields<T>::Of(b);
  for (std::size_t i = 0; i < fa.size(); ++i) {
    if (std::memcmp(fa[i].address, fb[i].address, fa[i].size) != 0) return false;
  }
  return true;
}

template <typename T>
bool AllZero(const T& o) {
  // Looks at the listed fields only; the virtual-table pointer is never zero and would spoil a
  // check of the whole object.
  for (const Field& f : Fields<T>::Of(o)) {
    const auto* bytes = static_cast<const unsigned char*>(f.address);
    for (std::size_t i = 0; i < f.size; ++i) {
      if (bytes[i] != 0) return false;
    }
  }
  return true;
}

TYPED_TEST(ModelLayout, DefaultConstructionZeroesAndCopiesCarryEveryField) {
  TypeParam original;
  EXPECT_TRUE(AllZero(original));
  Scribble(original, 3);

  TypeParam copied(original);
  EXPECT_TRUE(SameFields(copied, original));

  TypeParam assigned;
  // Seeds 101 and 3 differ by 98 at every position, so no byte matches the original beforehand and
  // any field the assignment skips is found.
  Scribble(assigned, 101);
  assigned = original;
  EXPECT_TRUE(SameFields(assigned, original));
}

}  // namespace

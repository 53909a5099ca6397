// Curves, counts and boundaries of random control-point sets against
// golden/curves.txt, which golden/make_golden.py computes with a second
// implementation of the same arithmetic.
#include <sabrel/sabrel.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "test_points.h"

namespace {

using Ints = std::vector<long long>;

// begin is an index into the flat values, not a point number: point i has its x at begin + 2i and
// its y right after it.
Points ToPoints(const Ints& v, size_t begin, size_t count) {
  Points p(count);
  for (size_t i = 0; i < count; ++i) {
    p[i] = POINT{static_cast<LONG>(v[begin + 2 * i]), static_cast<LONG>(v[begin + 2 * i + 1])};
  }
  return p;
}

Ints Flat(const Points& p) {
  Ints v;
  for (const POINT& q : p) {
    v.push_back(q.x);
    v.push_back(q.y);
  }
  return v;
}

Ints Flat(const std::vector<int>& c) { return Ints(c.begin(), c.end()); }

// Each value goes in as one 32-bit unit, not byte by byte, so the hashes differ from those of a
// bytewise FNV-1a tool. The mask makes negative values well defined: -1 enters as 4294967295. The
// golden rows must be hashed the same way.
std::uint64_t Fnv1a(const Ints& values) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (long long v : values) {
    h ^= static_cast<std::uint64_t>(v) & 0xffffffffull;
    h *= 0x100000001b3ull;
  }
  return h;
}

using Routine = std::function<Ints(const Ints& input)>;

// Two-half families: the control points, and for the inner boundary the
// counts after them.
struct HalfRoutines {
  // Points of both halves together, while segments is for one half. The eye has 10 points and 40
  // segments per half, hence 80 counts.
  int controlPoints;
  int segments;
  void (*counts)(int*, POINT*);
  int (*total)(POINT*);
  void (*outer)(POINT*, POINT*, int);
  void (*inner)(POINT*, POINT*, int, int*);
};

// Adds the _counts, _outer and _inner routines of one family. The lambdas copy f because they are
// called long after this function has returned.
void AddHalfFamily(std::map<std::string, Routine>& routines, const std::string& name,
                   HalfRoutines f) {
  routines[name + "_counts"] = [f](const Ints& in) {
    Points P = ToPoints(in, 0, f.controlPoints);
    std::vector<int> counts(2 * f.segments);
    f.counts(counts.data(), P.data());
    return Flat(counts);
  };
  routines[name + "_outer"] = [f](const Ints& in) {
    Points P = ToPoints(in, 0, f.controlPoints);
    Points out(f.total(P.data()));
    f.outer(P.data(), out.data(), static_cast<int>(out.size()));
    return Flat(out);
  };
  routines[name + "_inner"] = [f](const Ints& in) {
    Points P = ToPoints(in, 0, f.controlPoints);
    std::vector<int> counts(in.begin() + 2 * f.controlPoints, in.end());
    int size = 0;
    // A count of zero or less draws nothing, so only positive ones add to the size. These
    // boundaries have no extra end point.
    for (int c : counts) size += c > 0 ? c : 0;
    Points out(size);
    f.inner(P.data(), out.data(), size, counts.data());
    return Flat(out);
  };
}

// A generic lambda without captures converts to whatever function pointer the target asks for, so
// one macro fits members with different parameter lists. Each call makes a fresh object, which is
// enough because the classes keep no state.
#define OBJ(member) [](auto... a) { return CObjSpline().member(a...); }
#define USER(member) [](auto... a) { return CUserSpline().member(a...); }

std::map<std::string, Routine> Routines() {
  std::map<std::string, Routine> r;
  auto all = [](const Ints& in) { return ToPoints(in, 0, in.size() / 2); };
  // The returned lambda copies size, produce and all, so it stays valid after Routines has
  // returned.
  auto producer = [&](int size, void (*produce)(POINT*, POINT*, int)) {
    return [=](const Ints& in) {
      Points P = all(in);
      Points out(size);
      produce(P.data(), out.data(), size);
      return Flat(out);
    };
  };
  r["brow"] = producer(61, OBJ(GetAssistPointsBrow));
  r["eye"] = producer(41, OBJ(GetAssistPointsEye));
  r["userface"] = producer(101, USER(GetAssistPointsUserFace));
  r["usereye"] = producer(41, USER(GetAssistPointsUserEye));
  r["ear9"] = producer(81, [](POINT* P, POINT* o, int n) { CSpline().GetDrawPoints(P, o, n); });
  r["face"] = [=](const Ints& in) {
    Points P = all(in);
    const int n = static_cast<int>(P.size());
    // Ten samples per segment plus the end point: 10(n - 1) + 1. Any other size makes the call
    // return 0.
    Points out(10 * n - 9);
    EXPECT_EQ(CObjSpline().GetAssistPointsFace(P.data(), n, out.data(), 10 * n - 9), 1);
    return Flat(out);
  };
  r["face_counts"] = [=](const Ints& in) {
    Points P = all(in);
    const int n = static_cast<int>(P.size());
    std::vector<int> counts(10 * n - 10);
    CObjSpline().GetTotalIntervalCountFace(counts.data(), P.data(), n);
    return Flat(counts);
  };
  r["face_outer"] = [=](const Ints& in) {
    Points P = all(in);
    const int n = static_cast<int>(P.size());
    Points out(CObjSpline().GetTotalMemCountFace(P.data(), n));
    CObjSpline().GetOutBndGatheringFace(P.data(), n, out.data(), static_cast<int>(out.size()));
    return Flat(out);
  };
  // Inner boundaries: the control points first, then the counts.
  r["face_inner"] = [=](const Ints& in) {
    // 2n coordinates and 10n - 10 counts: 12n - 10 values.
    const int n = static_cast<int>((in.size() + 10) / 12);
    Points P = ToPoints(in, 0, n);
    // The counts start after the 2n coordinates. With n = 7 a row has 14 coordinates and 60
    // counts, 74 values, and (74 + 10) / 12 gives back 7.
    std::vector<int> counts(in.begin() + 2 * n, in.end());
    int size = 0;
    for (int c : counts) size += c > 0 ? c : 0;
    Points out(size);
    CObjSpline().GetInBndGatheringFace(P.data(), n, out.data(), size, counts.data());
    return Flat(out);
  };
  r["userface_inner"] = [=](const Ints& in) {
    Points P = ToPoints(in, 0, 7);
    std::vector<int> counts(in.begin() + 14, in.end());
    int size = 0;
    for (int c : counts) size += c > 0 ? c : 0;
    Points out(size);
    CUserSpline().GetInBndGatheringUserFace(P.data(), out.data(), size, counts.data());
    return Flat(out);
  };
  r["ear9_inner"] = [=](const Ints& in) {
    Points P = ToPoints(in, 0, 9);
    std::vector<int> counts(in.begin() + 18, in.end());
    // Starts at 1 because the ear routines also write the curve's last point, unlike the face and
    // half families.
    int size = 1;
    for (int c : counts) size += c > 0 ? c : 0;
    Points out(size);
    CSpline().GetInAllEarPoints(P.data(), out.data(), size, counts.data());
    return Flat(out);
  };
  r["chain"] = [=](const Ints& in) {
    Points P = all(in);
    const unsigned n = static_cast<unsigned>(P.size());
    Points out(CSpline().GetPointCount(P.data(), n));
    CSpline().GetAllPointPos(P.data(), n, 0, out.data());
    return Flat(out);
  };
  r["ear9_outer"] = [=](const Ints& in) {
    Points P = all(in);
    Points out(CSpline().GetPointCountEar(P.data(), 9));
    CSpline().GetOutAllEarPoints(P.data(), out.data());
    return Flat(out);
  };
  r["ear7_outer"] = [=](const Ints& in) {
    Points P = all(in);
    Points out(CSpline().GetPointCountEar(P.data(), 7));
    CSpline().GetOutAllEarPoints_Seven(P.data(), out.data());
    return Flat(out);
  };
  r["userface_counts"] = [=](const Ints& in) {
    Points P = all(in);
    // One count for each gap between the 101 samples of the user face.
    std::vector<int> counts(100);
    CUserSpline().GetTotalIntervalCountUserFace(counts.data(), P.data());
    return Flat(counts);
  };
  r["userface_outer"] = [=](const Ints& in) {
    Points P = all(in);
    Points out(CUserSpline().GetTotalMemCountUserFace(P.data()));
    CUserSpline().GetOutBndGatheringUserFace(P.data(), out.data(), static_cast<int>(out.size()));
    return Flat(out);
  };
  r["safety"] = [=](const Ints& in) {
    Points P = all(in);
    // Works in place, so the changed control points are themselves the result.
    CUserSpline().SetSafetyValueInFacePoints(P.data());
    return Flat(P);
  };
  r["userface_in"] = [=](const Ints& in) {
    Points P = all(in);
    Points out(7);
    CUserSpline().GetInBndDownPointsUserFace(P.data(), out.data());
    return Flat(out);
  };
  r["face_down"] = [=](const Ints& in) {
    Points P = all(in);
    Points out(17);
    // Both sizes are fixed here and not taken from the row, so a face_down row has to hold 18
    // points.
    CObjSpline().GetInBndDownPointsFace(P.data(), 18, out.data(), 17);
    return Flat(out);
  };
  // Each half is a curve of its own: five points and 41 samples for the eye, 61 for the brow, and
  // four points and 41 samples for the user eye.
  AddHalfFamily(r, "eye", {10, 40, OBJ(GetTotalIntervalCountEye), OBJ(GetTotalMemCountEye),
                           OBJ(GetOutBndGatheringEye), OBJ(GetInBndGatheringEye)});
  AddHalfFamily(r, "brow", {10, 60, OBJ(GetTotalIntervalCountBrow), OBJ(GetTotalMemCountBrow),
                            OBJ(GetOutBndGatheringBrow), OBJ(GetInBndGatheringBrow)});
  AddHalfFamily(r, "usereye",
                {8, 40, USER(GetTotalIntervalCountUserEye), USER(GetTotalMemCountUserEye),
                 USER(GetOutBndGatheringUserEye), USER(GetInBndGatheringUserEye)});
  return r;
}

// A row is a routine name, the number of input values, the values, a bar and the expected output.
// A brow row has 10 input values, since each point takes two, and 122 expected ones. The row's
// name picks the routine that is run on the input.
TEST(Golden, EveryCaseMatchesPointForPoint) {
  std::ifstream file(SABREL_GOLDEN_FILE);
  ASSERT_TRUE(file) << SABREL_GOLDEN_FILE;
  const std::map<std::string, Routine> routines = Routines();
  // Counts rows per routine. A name that never occurred reads as 0 in the final loop and fails
  // there.
  std::map<std::string, int> checked;
  std::string line;
  for (int lineNo = 1; std::getline(file, line); ++lineNo) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name, bar;
    size_t inputCount = 0;
    in >> name >> inputCount;
    Ints input(inputCount);
    for (long long& v : input) in >> v;
    in >> bar;
    // A wrong input count shifts the bar, so this stops the test before misread values are
    // compared.
    ASSERT_EQ(bar, "|") << "line " << lineNo;
    Ints expected;
    for (long long v; in >> v;) expected.push_back(v);
    // Hashed rows hold the count and the FNV-1a hash, which does not fit a
    // signed 64-bit value: reread them unsigned.
    const auto routine = routines.find(name);
    ASSERT_NE(routine, routines.end()) << "line " << lineNo << ": unknown routine " << name;
    const Ints actual = routine->second(input);
    // The suffix alone decides the row format, so a new routine named _outer or _inner needs
    // hashed rows. userface_in does not match and is compared value by value. The stored count is
    // in values, two per point.
    if (name.ends_with("_outer") || name.ends_with("_inner")) {
      std::istringstream again(line.substr(line.find('|') + 1));
      std::uint64_t count = 0, hash = 0;
      again >> count >> hash;
      EXPECT_EQ(actual.size(), count) << "line " << lineNo << " (" << name << ")";
      EXPECT_EQ(Fnv1a(actual), hash) << "line " << lineNo << " (" << name << ")";
    } else {
      // Must stop on a mismatch, because the loop below indexes both lists with the same i.
      ASSERT_EQ(actual.size(), expected.size()) << "line " << lineNo << " (" << name << ")";
      for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
          ADD_FAILURE() << "line " << lineNo << " (" << name << "): first difference at value " << i
                        << " (point " << i / 2 << "): " << actual[i] << " instead of " << expected[i];
          // Only the first difference is reported, and the test then goes on with the next row.
          break;
        }
      }
    }
    ++checked[name];
  }
  // Every routine of the table was exercised by the file.
  for (const auto& [name, routine] : routines) EXPECT_GT(checked[name], 0) << name;
}

}  // namespace

// What the registrations of the defects layer share: the dark-noise
// registration (detection.cpp) and the registration of defects found from
// photos (defect_finder.cpp) lock, write and report the same way.
#pragma once

#include "defects/defect_map.h"
#include "defects/detection.h"
#include "defects/footprints.h"

#include <platform/cstring.h>

#include <array>
#include <vector>

class CMapsLock;

// The map files of a set, in this order: landscape, right, left.
constexpr std::array<int, 3> kMapSetOrientations = {kLandscape, kPortraitRight, kPortraitLeft};

extern const char kTooManyDefectsNotice[];
// A model that would make an unsafe file name.
CString UnsafeModelNotice(const CString& model);
CString RegisteredNotice(const CString& name);
CString IncompleteNotice(const CString& name, const std::vector<CString>& missing, bool previousKept);

// Takes lock (a Registering one) for a registration, letting events through
// and saying in the status text whom it waits for; after a minute shows
// the busy notice and gives up.
bool TakeRegistrationLock(CMapsLock& lock);

// Writes maps[i] as the file of (name, kMapSetOrientations[i]), and
// footprints[i], when given, beside it (defects/footprints.h); a null map
// could not be made and counts as missing, as does a footprint file that
// cannot be written. When any is missing, the files the set replaced (maps
// and footprints) are put back (earlierSetKept). Fills result.
void WriteMapSet(const CString& name, const std::array<const DefectMap*, 3>& maps, RegistrationResult& result,
                 const std::array<const Footprints*, 3>& footprints = {});

// Dark-frame subtraction: each photograph pixel over a non-black dark-frame
// pixel becomes their per-channel difference.
#pragma once

#include "defects/defect_context.h"
#include "defects/footprints.h"

#include <platform/cstring.h>

#include <cstddef>

class CDib32;

// Takes what the dark-frame page returned into the four dark-frame settings
// and selects dark-frame subtraction as the method (the view then shows it
// in the method box).
void RegisterDarkFrame(Settings& settings, const CString& file, const CString& model, int width, int height);

// The menu command "実行" of the dark-frame method: the camera checks (when
// switched on) against the registered dark frame's model and "%d %d" size,
// the undo copy, the dark frame loaded and subtracted from the current
// picture with status texts and progress. No registered dark frame, a
// declined check or a dark frame that cannot be read end it with the picture
// unchanged. With m_bInterpolate the frame only locates the defects
// (RepairFromDarkFrame) and nothing is subtracted.
void SubtractDarkFrame(DefectContext& context);

// The dark frame as a detector: its pixels that stand out of their local
// median by more than its noise floor, in any channel, grown by a ring of
// ring pixels (defects/footprints.h), are filled in image from their surroundings
// (defects/footprint_fill.h), placed as the subtraction places the frame.
// Every other pixel stays as it is, so the frame's noise never enters the
// photograph. A frame of which more than one pixel in kMostOfADarkFrame
// stands out (a real one: well under one in a hundred) is no dark frame:
// false, and nothing changed (SubtractDarkFrame then says so and leaves the
// picture unprocessed).
constexpr std::size_t kMostOfADarkFrame = 16;
bool RepairFromDarkFrame(CDib32& image, const CDib32& dark, int ring = kRepairRing);

// The subtraction itself, over the rows and columns of dark (bottom-up, so a
// smaller dark frame covers the bottom-left part). Where the dark pixel's
// luminance is 0 the picture is left alone; elsewhere each channel becomes
// picture - dark when the picture pixel is brighter (by luminance), else
// dark - picture, and a negative channel keeps the picture's value.
// Reports progress per dark-frame row and lets pending events through at a
// bounded rate.
void SubtractDarkFramePixels(CDib32& image, const CDib32& dark);

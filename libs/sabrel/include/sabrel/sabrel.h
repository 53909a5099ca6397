// The spline library: curves and pixel chains for facial feature outlines.
//
// Conventions shared by every routine of the three classes:
// - Points are in pixels, x to the right, y downwards. Every input and output
//   array belongs to the caller, who sizes each output before the call (the
//   counting routines exist for that); no routine keeps a pointer after it
//   returns.
// - Coordinates are computed in double precision and truncated toward zero
//   unless a routine says that 0.5 is added first. These rules decide, pixel
//   for pixel, where every curve point falls; hosts may store points and
//   expect to get the same points again.
// - "Draw points" of a polyline are its pixel chain: each segment A -> B
//   yields max(|dx|, |dy|) points starting at A and not reaching B.
// - The objects hold no state: construct one around the calls you need, from
//   any thread.
#pragma once

#include <sabrel/obj_spline.h>
#include <sabrel/spline.h>
#include <sabrel/user_spline.h>

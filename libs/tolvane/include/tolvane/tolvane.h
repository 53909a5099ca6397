// The control boxes: one small handle panel per facial feature. A box draws
// into a fixed panel of the host's window (232 x 266 at the top left), the
// host forwards the window's mouse messages in client coordinates, calls Draw
// from its paint handler and repaints after a release, a nudge or a reset;
// the boxes never invalidate the window themselves. Each box keeps every
// handle inside its limits and records how far each handle moved.
#pragma once

#include <tolvane/ear_box.h>
#include <tolvane/eye_box.h>
#include <tolvane/face_box.h>
#include <tolvane/mouth_box.h>
#include <tolvane/nose_box.h>

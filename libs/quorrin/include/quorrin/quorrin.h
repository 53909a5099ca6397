// The geometry library: drawing-free models of the face features.
#pragma once

#include <quorrin/user_common.h>
#include <quorrin/user_spline_ear.h>
#include <quorrin/user_spline_eye.h>
#include <quorrin/user_spline_face.h>
#include <quorrin/user_spline_mouth.h>
#include <quorrin/user_spline_nose.h>

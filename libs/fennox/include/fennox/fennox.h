// The marker library: interactive feature outlines drawn on the host's
// window. A host creates a marker, calls Create with its window, forwards
// left-button and mouse-move events, calls Draw from its paint handler and
// reads the public points.
#pragma once

#include <fennox/cursor_ids.h>
#include <fennox/image_setting_user.h>
#include <fennox/user_ear.h>
#include <fennox/user_eye.h>
#include <fennox/user_face.h>
#include <fennox/user_mouth.h>
#include <fennox/user_nose.h>
#include <fennox/user_true_or_false.h>

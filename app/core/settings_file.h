// The program's settings file as the batch uses it: read once at the start,
// written only when asked. What a run changes in memory (the view writes its
// settings back when it closes) stays out of the file unless a registration
// saves it. The shell implements it over the class the window keeps its
// settings with, so both read one file one way.
#pragma once

#include "core/file_io.h"

#include <platform/profile.h>

class CSettingsFile : public CProfile {
 public:
  // Reads the file; a missing file is an empty profile, not a failure. After
  // a failure every value is its default.
  virtual IoResult Load() = 0;
  // Writes the values changed since Load, keeping what others (a window, a
  // registration elsewhere) wrote to the file meanwhile. A file that could
  // not be read is not written over.
  virtual IoResult Save() = 0;
  // The file, for messages.
  virtual CString Path() const = 0;
};

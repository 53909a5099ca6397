// Helpers for long loops on the user-interface thread.
#pragma once

#include "core/user_interface.h"

#include <chrono>

// Passes percentages to the progress indicator, skipping a repeat of the
// value shown last (for loops whose value changes only every few rows).
class CProgressReporter {
 public:
  void Report(int percent) {
    if (percent == m_last) return;
    m_last = percent;
    UserInterface().SetProgress(percent);
  }

 private:
  int m_last = -1;
};

// Lets pending events through at a bounded rate: the first call always,
// then at most once per interval, so the window stays responsive without a
// round trip through the event loop for every fast scanline.
class CEventPacer {
 public:
  explicit CEventPacer(std::chrono::microseconds interval = std::chrono::milliseconds(4))
      : m_interval(interval) {}

  void Tick() {
    const auto now = std::chrono::steady_clock::now();
    if (m_started && now - m_last < m_interval) return;
    m_started = true;
    m_last = now;
    UserInterface().ProcessPendingEvents();
  }

 private:
  std::chrono::microseconds m_interval;
  std::chrono::steady_clock::time_point m_last{};
  bool m_started = false;
};

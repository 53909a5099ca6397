// The seven control boxes, each on its own host window, behind one small
// interface so that the side panel treats them alike (the library's box
// classes share names, not a base class).
#pragma once

#include "face_session.h"
#include "geometry_preview.h"

#include <tolvane/tolvane.h>

#include <array>
#include <memory>
#include <string>

class ControlBox {
 public:
  virtual ~ControlBox() = default;

  virtual const char* Title() const = 0;
  virtual void Create(CWnd* window) = 0;
  // The host's backdrop for the box (limit box, original outline), then
  // the box itself.
  virtual void Draw(CDC* dc) = 0;

  virtual void OnLButtonDown(CPoint pt) = 0;
  virtual void OnMouseMove(CPoint pt) = 0;
  virtual void OnLButtonUp(CPoint pt) = 0;
  virtual void OnRButtonUp(CPoint pt) = 0;
  virtual void Nudge(int dx, int dy) = 0;
  // Handles back on their start points, displacements forgotten.
  virtual void Reset() = 0;
  // The help text (UTF-8) for the handle under pt.
  virtual std::string HelpAt(CPoint pt) = 0;

  // The changed flag, cleared on reading (the box never clears it).
  virtual bool TakeChanged() = 0;
  // Left, right, up, down arrows allowed for the selected handle.
  virtual std::array<bool, 4> Directions() const = 0;
};

// The host's drawing under each box: what the box itself leaves out.
void DrawBackdrop(CUserFaceBox& box, CDC* dc);
void DrawBackdrop(CUserLeftEyeBox& box, CDC* dc);
void DrawBackdrop(CUserRightEyeBox& box, CDC* dc);
void DrawBackdrop(CUserMouthBox& box, CDC* dc);
void DrawBackdrop(CUserNoseBox& box, CDC* dc);
void DrawBackdrop(CUserLeftEarBox& box, CDC* dc);
void DrawBackdrop(CUserRightEarBox& box, CDC* dc);

template <class Box>
class BoxAdapter final : public ControlBox {
 public:
  explicit BoxAdapter(const char* title) : m_title(title) {}

  const char* Title() const override { return m_title; }
  void Create(CWnd* window) override { box.Create(window); }
  void Draw(CDC* dc) override {
    DrawBackdrop(box, dc);
    box.Draw(dc);
  }
  void OnLButtonDown(CPoint pt) override { box.OnLButtonDown(0, pt); }
  void OnMouseMove(CPoint pt) override { box.OnMouseMove(0, pt); }
  void OnLButtonUp(CPoint pt) override { box.OnLButtonUp(0, pt); }
  void OnRButtonUp(CPoint pt) override { box.OnRButtonUp(0, pt); }
  void Nudge(int dx, int dy) override { box.ChangePointByArrowBtn(dx, dy); }
  void Reset() override {
    if constexpr (requires { box.ReturnToStart(); }) {
      box.ReturnToStart();
    } else {
      // The ear boxes only put their handles back; the displacements are
      // public data the host may clear.
      box.ResetMark();
      for (CPoint& d : box.m_ptDisplacement) d = CPoint(0, 0);
    }
    box.m_nChanged = 1;
  }
  std::string HelpAt(CPoint pt) override { return box.OnMouseMoveForHelp(0, pt).str(); }
  bool TakeChanged() override {
    const bool changed = box.m_nChanged != 0;
    box.m_nChanged = 0;
    return changed;
  }
  std::array<bool, 4> Directions() const override {
    return {box.m_nDirection[0] != 0, box.m_nDirection[1] != 0, box.m_nDirection[2] != 0,
            box.m_nDirection[3] != 0};
  }

  Box box;

 private:
  const char* m_title;
};

class ControlPanel {
 public:
  enum BoxId { kFace, kLeftEye, kRightEye, kMouth, kNose, kLeftEar, kRightEar, kBoxCount };

  ControlPanel();
  ~ControlPanel();

  ControlBox& Box(int id) { return *m_boxes[id]; }

  // Loads every box from the markers' points. The limit boxes of the eye,
  // mouth and nose boxes are the object zones of the markers' points; the
  // nose and ear handles are those of the geometry models.
  void Initialize(const FaceSession& session, const GeometryPreview& preview);
  BoxDisplacements Displacements() const;

  // The library object of a box: Get<CUserNoseBox>(kNose).
  template <class Box>
  Box& Get(BoxId id) {
    return dynamic_cast<BoxAdapter<Box>&>(*m_boxes[id]).box;
  }
  template <class Box>
  const Box& Get(BoxId id) const {
    return dynamic_cast<const BoxAdapter<Box>&>(*m_boxes[id]).box;
  }

 private:
  std::array<std::unique_ptr<ControlBox>, kBoxCount> m_boxes;
};

/*
 * Produces the canvas picture in one of two ways, both giving a 700 x 800 RGB32 image. DrawFace
 * paints a simple face over the markers' points, back to front, using the same spline calls as the
 * markers for the face line and the lids. LoadFacePhoto reads a file, scales it until it covers
 * the canvas and crops the excess evenly.
 */
#include "drawn_face.h"

#include <sabrel/user_spline.h>

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>

namespace {

const QColor kBackground(205, 217, 230);
const QColor kSkin(236, 200, 170);
const QColor kSkinShade(206, 160, 130);
const QColor kHair(70, 45, 30);
const QColor kLips(196, 96, 96);

// Accepts CPoint and POINT arrays alike, as only x and y are used. The caller must keep count
// within the array.
template <class Points>
QPolygonF Polygon(const Points& points, int count) {
  QPolygonF polygon;
  for (int i = 0; i < count; ++i) polygon << QPointF(points[i].x, points[i].y);
  return polygon;
}

// The face curve through the seven contour points, as the markers draw it.
QPolygonF FaceCurve(const CPoint (&contour)[7]) {
  POINT control[7];
  std::copy(std::begin(contour), std::end(contour), control);
  POINT curve[101];
  CUserSpline().GetAssistPointsUserFace(control, curve, 101);
  return Polygon(curve, 101);
}

// Both lids of an eye, upper lid then lower lid, as one closed outline.
QPolygonF EyeOutline(const CPoint (&points)[12]) {
  QPolygonF outline;
  for (int lid = 0; lid < 2; ++lid) {
    POINT control[4];
    std::copy(points + 4 * lid, points + 4 * lid + 4, control);
    POINT curve[41];
    CUserSpline().GetAssistPointsUserEye(control, curve, 41);
    // The second lid is appended to the first, so a straight step joins them, and drawPolygon
    // closes the outline back to its first point.
    outline << Polygon(curve, 41);
  }
  return outline;
}

void DrawEye(QPainter& p, const CPoint (&points)[12]) {
  const QPolygonF outline = EyeOutline(points);
  p.setPen(QPen(kHair, 2));
  p.setBrush(Qt::white);
  p.drawPolygon(outline);
  const QPointF centre = outline.boundingRect().center();
  // The iris is sized by the opening between the lids: an outline 40 pixels high gives a radius of
  // 18 and a pupil of 8.1.
  const qreal radius = outline.boundingRect().height() * 0.45;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 60, 40));
  p.drawEllipse(centre, radius, radius);
  p.setBrush(Qt::black);
  p.drawEllipse(centre, radius * 0.45, radius * 0.45);
  // Eyebrow: ends 8 and 10 through the peak 9.
  QPainterPath brow(QPointF(points[8].x, points[8].y));
  // The middle point steers the curve without lying on it. With both ends at y = 100 and the peak
  // at 80, the control is at 74 and the brow's middle reaches only 87.
  brow.quadTo(QPointF(points[9].x, points[9].y - 6), QPointF(points[10].x, points[10].y));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kHair, 9, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(brow);
}

}  // namespace

// Uses the start points of the face, eyes, nose and mouth, so dragging those markers does not
// alter the result. The ears have their m_ptPoint read instead, so they appear as they stand at
// the call.
QImage DrawFace(const FaceSession& s) {
  QImage image(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
  image.fill(kBackground);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Neck and ears behind the face.
  const CPoint* face = s.face.m_ptStart;
  p.setPen(Qt::NoPen);
  p.setBrush(kSkinShade);
  // The neck begins 80 pixels above the lowest contour point, and the head painted later covers
  // that overlap.
  p.drawRect(QRectF(face[2].x + 20, face[3].y - 80, face[4].x - face[2].x - 40, 300));
  p.setPen(QPen(kSkinShade, 2));
  p.setBrush(kSkin);
  p.drawPolygon(Polygon(s.leftEar.m_ptPoint, 7));
  p.drawPolygon(Polygon(s.rightEar.m_ptPoint, 7));

  // Head: the contour below, an arc over the forehead from temple to temple.
  QPainterPath head;
  const QPolygonF contour = FaceCurve(s.face.m_ptStart);
  // The path is left at the contour's last point, the right temple, which is where the forehead
  // arc below takes over.
  head.addPolygon(contour);
  // A control height, not the top of the head: a cubic with both controls at this level rises
  // three quarters of the way, about 247 pixels above level temples.
  const qreal crown = face[0].y - 330;
  head.cubicTo(QPointF(face[6].x + 20, crown), QPointF(face[0].x - 20, crown),
               QPointF(face[0].x, face[0].y));
  p.setPen(QPen(kSkinShade, 2));
  p.setBrush(kSkin);
  p.drawPath(head);
  // Hair over the top of the head.
  QPainterPath hair(QPointF(face[0].x - 8, face[0].y - 40));
  hair.cubicTo(QPointF(face[0].x - 30, crown - 30), QPointF(face[6].x + 30, crown - 30),
               QPointF(face[6].x + 8, face[6].y - 40));
  // The return curve has lower controls than the outer one, 200 against 360 pixels above the
  // temple, so the closed path is a band that leaves the forehead free.
  hair.cubicTo(QPointF(face[6].x - 40, face[0].y - 200), QPointF(face[0].x + 40, face[0].y - 200),
               QPointF(face[0].x - 8, face[0].y - 40));
  p.setPen(Qt::NoPen);
  p.setBrush(kHair);
  p.drawPath(hair);

  DrawEye(p, s.leftEye.m_ptStart);
  DrawEye(p, s.rightEye.m_ptStart);

  p.setPen(QPen(kSkinShade.darker(130), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(Polygon(s.nose.m_ptStart, 10));

  // Lips: corners 0 and 2, upper lip 1, lower lip 3, where they meet 4.
  const CPoint* m = s.mouth.m_ptStart;
  QPainterPath lips(QPointF(m[0].x, m[0].y));
  lips.quadTo(QPointF(m[1].x, m[1].y - 8), QPointF(m[2].x, m[2].y));
  lips.quadTo(QPointF(m[3].x, m[3].y + 12), QPointF(m[0].x, m[0].y));
  p.setPen(QPen(kLips.darker(140), 2));
  p.setBrush(kLips);
  p.drawPath(lips);
  QPainterPath parting(QPointF(m[0].x, m[0].y));
  parting.quadTo(QPointF(m[4].x, m[4].y + 2), QPointF(m[2].x, m[2].y));
  p.setBrush(Qt::NoBrush);
  p.drawPath(parting);
  return image;
}

// The pointer error must be valid, since a failed read writes to it; on success it is left
// untouched.
QImage LoadFacePhoto(const QString& path, QString* error) {
  QImageReader reader(path);
  // Applies the orientation stored in the file, which has to happen before scaling, as a quarter
  // turn swaps width and height.
  reader.setAutoTransform(true);
  QImage photo = reader.read();
  if (photo.isNull()) {
    *error = QStringLiteral("cannot read %1: %2").arg(path, reader.errorString());
    return {};
  }
  // Scales until both sides reach the canvas size: a 1400 x 1000 photo becomes 1120 x 800, and the
  // crop below drops 210 columns on each side.
  const QImage scaled = photo.scaled(kCanvasWidth, kCanvasHeight, Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation);
  return scaled
      .copy((scaled.width() - kCanvasWidth) / 2, (scaled.height() - kCanvasHeight) / 2,
            kCanvasWidth, kCanvasHeight)
      .convertToFormat(QImage::Format_RGB32);
}

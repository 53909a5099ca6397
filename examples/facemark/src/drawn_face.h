// The picture under the markers: a photograph fitted to the canvas, or a
// plain face drawn along the markers' start layout so that the outlines sit
// on something recognisable.
#pragma once

#include "face_session.h"

#include <QImage>
#include <QString>

constexpr int kCanvasWidth = 700;
constexpr int kCanvasHeight = 800;

QImage DrawFace(const FaceSession& session);

// The photograph scaled to cover the canvas and cropped to it, or a null
// image (with the reason in *error) when the file cannot be read.
QImage LoadFacePhoto(const QString& path, QString* error);

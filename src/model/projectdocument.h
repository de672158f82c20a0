#pragma once

#include "model/project.h"

#include <QJsonObject>
#include <QString>

namespace tovel {

// The JSON document of a whole project. The writer always writes the current form, version 3, with
// every key; the reader accepts any version, never fails and reads whatever is missing or of the
// wrong type as its default. Checking that a file holds a JSON object is the caller's.
QJsonObject projectToJson(const Project &project);
// error, when given, is cleared: reading cannot fail.
Project projectFromJson(const QJsonObject &root, QString *error);

// The version the writer writes. A document of a higher one was written by a newer version of the
// program: the reader takes what it knows of it and leaves the rest out.
constexpr int kProjectDocumentVersion = 3;
// The version a document names, as the reader takes it (1 when "version" is absent or no integer).
int projectDocumentVersion(const QJsonObject &root);

QJsonObject assetToJson(const Asset &asset);
Asset assetFromJson(const QJsonObject &object);
QJsonObject backgroundToJson(const ProjectBackground &background);
ProjectBackground backgroundFromJson(const QJsonObject &object);
QJsonObject transitionToJson(const Transition &transition);
Transition transitionFromJson(const QJsonObject &object);

// Sane ranges for the canvas and the sample rate of a read document: frame buffers are allocated
// from the canvas size and the mixer divides by the rate, so a shared document must not carry 0,
// negative or enormous values into them.
constexpr int kMinCanvasSide = 16;
constexpr int kMaxCanvasSide = 16384;
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 384000;

} // namespace tovel

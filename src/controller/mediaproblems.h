#pragma once

#include "model/project.h"

#include <QList>
#include <QString>

// One media file of a project and how far into it the clips that show or play it reach.
struct MediaUse {
    QString path;
    tovel::TimeUs reachUs = 0; // the latest source end of its video and audio clips; 0 for stills
                               // and files only in the media library
};

// A media file the project cannot use as it was made.
struct MediaProblem {
    enum class Kind { Missing, Shorter };
    QString path;
    Kind kind = Kind::Missing;
};

// The media files of the clips (video, audio and pictures other than emoji, whose pictures the
// program draws) and of the media library, each once, in the order of the tracks and then of the
// library.
QList<MediaUse> projectMediaUses(const tovel::Project &project);

// The files that are gone and, with `measureLengths`, those whose length falls short of their
// reach (by more than a tenth of a second, what containers round away). Measuring opens each file
// that is there: not on the interface's thread. A file whose length cannot be read is no problem here.
QList<MediaProblem> findMediaProblems(const QList<MediaUse> &uses, bool measureLengths);

// One sentence naming the files, for the message after opening a project: "This project’s media
// changed: “a.mp4” is missing; “b.wav” is shorter than its clips". Empty without problems.
QString openedMediaMessage(const QList<MediaProblem> &problems);

// One sentence naming the missing files, shown before an export starts. Empty when none is missing.
QString missingMediaExportWarning(const QList<MediaProblem> &problems);

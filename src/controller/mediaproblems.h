#pragma once

#include "model/project.h"

#include <QList>
#include <QString>

// One media file of a project and how far into it the clips that show or play it reach.
struct MediaUse {
    QString path;
    tovel::TimeUs reachUs = 0; // the latest source end of its video and audio clips; 0 for stills
                               // and files only in the media library
    bool picture = false;      // read as a still picture (picture clips and library pictures)
};

// A media file the project cannot use as it was made.
struct MediaProblem {
    enum class Kind { Missing, Unreadable, Shorter };
    QString path;
    Kind kind = Kind::Missing;
    QString reason; // Unreadable: the reader's words
};

// The media files of the clips (video, audio and pictures other than emoji, whose pictures the
// program draws) and of the media library, each once, in the order of the tracks and then of the
// library.
QList<MediaUse> projectMediaUses(const tovel::Project &project);

// The files that are gone, those that are there but cannot be read (with the reader's reason) and,
// with `measureLengths`, those whose length falls short of their reach (by more than a tenth of a
// second, what containers round away). Reading opens each file that is there the first time it is
// asked for (mediaReadProblem remembers the answer per version of the file), and measuring opens it
// every time: the first call for a project and any measuring call belong off the interface's
// thread. A file whose length cannot be read is not shorter.
QList<MediaProblem> findMediaProblems(const QList<MediaUse> &uses, bool measureLengths);

// One media problem of the clip's file, as a short sentence for the preview: "“a.mp4” is missing",
// "“b.jpg” cannot be read: too large to read, at 65000×65000 pixels"; empty when there is none.
QString mediaProblemSentence(const MediaProblem &problem);

// One sentence naming the files, for the message after opening a project: "This project’s media
// changed: “a.mp4” is missing; “c.mp4” cannot be read: Invalid data found when processing input;
// “b.wav” is shorter than its clips". Empty without problems.
QString openedMediaMessage(const QList<MediaProblem> &problems);

// One sentence naming the files that are gone or cannot be read, shown before an export starts
// ("… is missing and … cannot be read (reason): their clips export as black and silent"). Empty
// when every file can be read; files that are only shorter are not named.
QString exportMediaWarning(const QList<MediaProblem> &problems);

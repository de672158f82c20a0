#pragma once

#include "model/project.h"

#include <gtest/gtest.h>

#include <QList>

// Cue times are truncated from seconds in double precision, so a microsecond or two either way is the
// same cue.
inline void expectSameCues(const QList<tovel::SubtitleCue> &found, const QList<tovel::SubtitleCue> &expected)
{
    ASSERT_EQ(found.size(), expected.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].startUs, expected[i].startUs, 2) << i;
        EXPECT_NEAR(found[i].endUs, expected[i].endUs, 2) << i;
        EXPECT_EQ(found[i].text, expected[i].text) << i;
    }
}

#pragma once

#include "model/project.h"

// The clip the interface names by (track index, clip index), or null when either index is out of
// range: commands that name a clip do nothing then, unless their own rule says otherwise.
inline const tovel::Clip *clipAtAddress(const tovel::Project &project, int trackIndex, int clipIndex)
{
    if (trackIndex < 0 || trackIndex >= project.tracks.size())
        return nullptr;
    const tovel::Track &track = project.tracks.at(trackIndex);
    if (clipIndex < 0 || clipIndex >= track.clips.size())
        return nullptr;
    return &track.clips.at(clipIndex);
}

// The same clip for changing it. Named apart, so that a read on a project held by a non-const
// reference never copies the shared lists.
inline tovel::Clip *mutableClipAtAddress(tovel::Project &project, int trackIndex, int clipIndex)
{
    if (trackIndex < 0 || trackIndex >= project.tracks.size())
        return nullptr;
    tovel::Track &track = project.tracks[trackIndex];
    if (clipIndex < 0 || clipIndex >= track.clips.size())
        return nullptr;
    return &track.clips[clipIndex];
}

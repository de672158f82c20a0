#pragma once

#include <QString>

namespace tovel::test {

// The folder of a stand-in model made by standins/standins.py at build time (see the list and what
// each stand-in computes there), e.g. standinModelDir("deepfilternet3"). Linking
// tovel_standinmodels makes the build produce them.
QString standinModelDir(const QString &name);

} // namespace tovel::test

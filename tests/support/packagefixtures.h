#pragma once

#include <QString>

namespace tovel::test {

// The fixture content packages kept as data under tests/support/packages:
//   effects/color_tint       a one-pass GPU colour effect (parameters, a fixed colour value)
//   effects/two_pass_blur    a GPU blur through a half-size intermediate buffer, with a thumbnail
//   transitions/wipe         a GPU wipe reading both clips and a package texture, with a preview strip
//   transition-kinds/push    a second transition kind in another category, one parameter, no strip
// relative names a file or folder below that root; empty gives the root itself.
QString packageFixturePath(const QString &relative = QString());

} // namespace tovel::test

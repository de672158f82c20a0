/*
 * Holds these settings keys as inline constants shared by the files that include them; changing a
 * text leaves values already stored under the old key unread.
 */
#pragma once

#include <QString>

// The controller's keys in the application's default settings.
namespace settingskeys {

inline const QString authorName = QStringLiteral("authorName");
inline const QString shortcutsGroup = QStringLiteral("shortcuts");
inline const QString guidesEnabled = QStringLiteral("preview/guidesEnabled");
inline const QString guideType = QStringLiteral("preview/guideType");
inline const QString autoKeyEnabled = QStringLiteral("editor/autoKeyEnabled");
inline const QString recentProjects = QStringLiteral("recentProjects");

} // namespace settingskeys

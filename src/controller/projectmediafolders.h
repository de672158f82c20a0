#pragma once

#include <QSet>
#include <QString>

// The folders that opening a project unpacks its embedded media into: "projects/<id>/media" under
// the application-data location. The id comes from the project file, so only the id form the
// container writer produces may name a folder, and the folder must lie under "projects".

// "projects" under the application-data location; empty when that location is unknown.
QString projectsFolder();

// The media folder of a project id; empty for an id that is not safe as a folder name.
QString projectMediaFolder(const QString &projectId);

// Removes every folder directly under "projects" whose name is not in keep, with everything below
// it. Links found there are left alone and never followed, so nothing outside is touched.
void removeUnpackedProjectsExcept(const QSet<QString> &keep);

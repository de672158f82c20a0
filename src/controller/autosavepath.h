#pragma once

#include <QString>

// The autosave of the open project: "recovery/autosave.json" under the application-data location.
QString autosaveFilePath();

#pragma once

#include <QString>
#include <QStringList>

// Where an AI engine looks for its files: the folders named by an environment variable, then the
// installed add-ons of its kind, then a folder of one name next to the program and under the
// application data (resourceSearchPaths); the first folder that holds the files is used. The engines
// search with it, and the interface shows it to a user who has the files but no way to download them.
struct ModelFolderSearch {
    QString variable;  // the environment variable, "TOVEL_DENOISE_MODEL_DIR"
    QString folder;    // the folder's relative name, "models/deepfilternet3"
    QString addonKind; // "denoise-model"
    QStringList files; // what the folder holds, as a user finds the names

    // The folders in the order they are searched.
    QStringList paths() const;
    // The one of them under the user's application data, where a user can put the files without
    // rights over the program's folder; empty without such a location. It may not exist yet.
    QString userPath() const;
};

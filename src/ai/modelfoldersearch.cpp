#include "ai/modelfoldersearch.h"

#include "files/resourcesearchpaths.h"

QStringList ModelFolderSearch::paths() const
{
    return resourceSearchPaths(variable, folder, addonKind);
}

#pragma once

#include "files/projectresources.h"

// What a save needs to know of the content catalogues: the package directory of each effect, audio
// effect and transition id and the pack directory of each font family, so that the add-ons a
// project uses are recorded in the file, and the noise-removal folder, whose results travel in every
// save.
ProjectResourceLookups catalogResourceLookups();

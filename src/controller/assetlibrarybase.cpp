#include "controller/assetlibrarybase.h"

AssetLibraryBase::~AssetLibraryBase() = default;

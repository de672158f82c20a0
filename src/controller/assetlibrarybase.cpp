/*
 * Gives the abstract asset model its destructor and a "nothing is probing" default.
 */
#include "controller/assetlibrarybase.h"

AssetLibraryBase::~AssetLibraryBase() = default;

bool AssetLibraryBase::isBeingRead(const QString &) const
{
    return false;
}

#pragma once

#include "compositor/effectcategory.h"
#include "compositor/packageparameter.h"

#include <QVariantMap>

// The interface's rows of the package catalogues.

// One declared parameter of a package: {"key", "label", "min", "max", "default", "isBoolean"}.
QVariantMap catalogParamDescriptor(const PackageParameter &parameter);
// A package's parameters in declaration order.
QVariantList catalogParamDescriptors(const QList<PackageParameter> &parameters);
// {"id", "label"}.
QVariantMap categoryDescriptor(const EffectCategory &category);

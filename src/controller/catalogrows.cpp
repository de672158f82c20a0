/*
 * Turns catalogue structs into the maps the interface reads, renaming fields on the way: a
 * parameter's identifier becomes key and its displayName becomes label.
 */
#include "controller/catalogrows.h"

#include "controller/variantmapbuilder.h"

QVariantMap catalogParamDescriptor(const PackageParameter &parameter)
{
    // In the order of the keys, which is the map's own.
    return VariantMapBuilder()
        .add(QStringLiteral("default"), parameter.defaultValue)
        .add(QStringLiteral("isBoolean"), parameter.isBoolean)
        .add(QStringLiteral("key"), parameter.identifier)
        .add(QStringLiteral("label"), parameter.displayName)
        .add(QStringLiteral("max"), parameter.maxValue)
        .add(QStringLiteral("min"), parameter.minValue)
        .take();
}

// Row i describes parameter i, and a package without parameters gives an empty list.
QVariantList catalogParamDescriptors(const QList<PackageParameter> &parameters)
{
    QVariantList rows;
    rows.reserve(parameters.size());
    for (const PackageParameter &parameter : parameters)
        rows.append(catalogParamDescriptor(parameter));
    return rows;
}

QVariantMap categoryDescriptor(const EffectCategory &category)
{
    return QVariantMap{{QStringLiteral("id"), category.id}, {QStringLiteral("label"), category.label}};
}

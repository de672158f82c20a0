#include "compositor/packageparameter.h"

#include <QJsonValue>

namespace {

// A member of the wrong JSON type counts as absent, so the fallback key or value applies.
double numberMember(const QJsonObject &object, const char *key, const char *fallbackKey, double fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        return value.toDouble();
    const QJsonValue second = object.value(QLatin1String(fallbackKey));
    if (second.isDouble())
        return second.toDouble();
    return fallback;
}

QString stringMember(const QJsonObject &object, const char *key, const char *fallbackKey)
{
    QString text = object.value(QLatin1String(key)).toString();
    if (text.isEmpty())
        text = object.value(QLatin1String(fallbackKey)).toString();
    return text;
}

} // namespace

bool isReservedUniformName(const QString &name)
{
    static const QStringList reserved = {
        QStringLiteral("u_resolution"), QStringLiteral("u_time"),           QStringLiteral("u_timeUs"),
        QStringLiteral("u_frameIndex"), QStringLiteral("u_currentTexture"), QStringLiteral("u_progress"),
        QStringLiteral("u_fromTexture"), QStringLiteral("u_toTexture"),
    };
    return reserved.contains(name) || name.startsWith(QLatin1String("u_texture"));
}

bool parsePackageParameters(const QJsonArray &array, QList<PackageParameter> *out, bool rejectReservedNames,
                            QString *error)
{
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        PackageParameter parameter;
        parameter.identifier = stringMember(object, "identifier", "key");
        parameter.displayName = stringMember(object, "displayName", "label");
        if (parameter.displayName.isEmpty())
            parameter.displayName = parameter.identifier;
        const QString type = object.value(QLatin1String("type")).toString();
        parameter.isBoolean = type == QLatin1String("bool") || type == QLatin1String("boolean");
        parameter.minValue = numberMember(object, "minValue", "min", 0.0);
        parameter.maxValue = numberMember(object, "maxValue", "max", 1.0);
        parameter.defaultValue = numberMember(object, "defaultValue", "default", 0.0);
        // Only the one unit the renderer knows is kept.
        if (object.value(QLatin1String("unit")).toString() == QLatin1String("px"))
            parameter.unit = QStringLiteral("px");

        if (parameter.identifier.isEmpty()) {
            if (error)
                *error = QStringLiteral("parameter missing identifier");
            return false;
        }
        if (rejectReservedNames
            && (isReservedUniformName(parameter.identifier)
                || parameter.identifier.startsWith(QLatin1String("u_face")))) {
            if (error)
                *error = QStringLiteral("parameter '%1' collides with reserved uniform").arg(parameter.identifier);
            return false;
        }
        out->append(parameter);
    }
    return true;
}

QVariantMap packageParameterValues(const QVariantMap &fixedParams, const QList<PackageParameter> &parameters,
                                   const QVariantMap &values)
{
    QVariantMap result = fixedParams;
    for (const PackageParameter &parameter : parameters) {
        if (parameter.isBoolean)
            result.insert(parameter.identifier, parameter.defaultValue > 0.5);
        else
            result.insert(parameter.identifier, parameter.defaultValue);
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

void scalePixelParameters(QVariantMap *values, const QList<PackageParameter> &parameters, double scale)
{
    if (!values || scale == 1.0)
        return;
    for (const PackageParameter &parameter : parameters) {
        if (parameter.isBoolean || parameter.unit != QLatin1String("px"))
            continue;
        const QVariant value = values->value(parameter.identifier, parameter.defaultValue);
        bool number = false;
        const double pixels = value.toDouble(&number);
        if (number)
            values->insert(parameter.identifier, pixels * scale);
    }
}

void jsonObjectToVariantMap(const QJsonObject &object, QVariantMap *out)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        QVariant converted;
        if (value.isBool())
            converted = value.toBool();
        else if (value.isDouble())
            converted = value.toDouble();
        else if (value.isString())
            converted = value.toString();
        else
            converted = value.toVariant();
        out->insert(it.key(), converted);
    }
}

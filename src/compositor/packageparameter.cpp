/*
 * Reads parameter declarations from a package's JSON and prepares the values handed to its
 * programs. parsePackageParameters builds the declarations; packageParameterValues merges defaults
 * with given values, boundParameterValues forces them into the declared ranges and
 * scalePixelParameters converts pixel lengths to another scale. The steps are separate, and their
 * order matters: bounds are in unscaled pixels, so bounding belongs before scaling. The functions
 * keep no state beyond the constant list of reserved names.
 */
#include "compositor/packageparameter.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <optional>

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
    // A member that is not a string reads as empty, and an empty text also falls through to the
    // second key.
    QString text = object.value(QLatin1String(key)).toString();
    if (text.isEmpty())
        text = object.value(QLatin1String(fallbackKey)).toString();
    return text;
}

// A number, a text that reads as one or a bool; nothing for anything else and for the infinities
// and not-a-number.
std::optional<double> finiteNumberOf(const QVariant &value)
{
    double number = 0.0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        number = value.toBool() ? 1.0 : 0.0;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        // Texts such as "inf" and "nan" convert successfully and are only turned away by the
        // finiteness check below.
        number = value.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

bool isPixelLength(const PackageParameter &parameter)
{
    return !parameter.isBoolean && parameter.unit == QLatin1String("px");
}

} // namespace

// Matching is case-sensitive, and the prefix test reserves whole families: u_texture0 is caught as
// well as u_textureScale.
bool isReservedUniformName(const QString &name)
{
    static const QStringList reserved = {
        QStringLiteral("u_resolution"), QStringLiteral("u_time"),           QStringLiteral("u_timeUs"),
        QStringLiteral("u_frameIndex"), QStringLiteral("u_currentTexture"), QStringLiteral("u_progress"),
        QStringLiteral("u_fromTexture"), QStringLiteral("u_toTexture"),
    };
    return reserved.contains(name) || name.startsWith(QLatin1String("u_texture"));
}

// Appends to out as it goes and stops at the first bad element, so after a false return out still
// holds the parameters parsed before it. error may be null.
bool parsePackageParameters(const QJsonArray &array, QList<PackageParameter> *out, bool rejectReservedNames,
                            QString *error)
{
    for (const QJsonValue &element : array) {
        // An element that is not an object becomes an empty one and fails below for want of an
        // identifier.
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
        // The u_face prefix is refused here only; isReservedUniformName does not report it.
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

// Gives a finite number within the declared range, or the default when the value cannot be read as
// one.
double boundedParameterNumber(const PackageParameter &parameter, const QVariant &value)
{
    const std::optional<double> number = finiteNumberOf(value);
    if (!number)
        return parameter.defaultValue;
    // Taking the extremes of all three numbers copes with swapped limits, which std::clamp does
    // not allow, and keeps the default reachable. With min 0, max 1 and default 2 the range is 0
    // to 2, so 5 becomes 2.
    const double low = std::min({parameter.minValue, parameter.maxValue, parameter.defaultValue});
    const double high = std::max({parameter.minValue, parameter.maxValue, parameter.defaultValue});
    return std::clamp(*number, low, high);
}

// The result is a bool for boolean parameters, the untouched text for the few textual cases, and
// otherwise a double, even if the value came as an integer or as a text like "3".
QVariant boundedParameterValue(const PackageParameter &parameter, const QVariant &value)
{
    if (parameter.isBoolean) {
        if (value.typeId() == QMetaType::Bool)
            return value;
        const std::optional<double> number = finiteNumberOf(value);
        // The comparison is strict: 0.5 counts as false, 0.51 as true. An unreadable value falls
        // back to the default by the same threshold.
        return number ? *number > 0.5 : parameter.defaultValue > 0.5;
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // Texts starting with # and the values of these two identifiers are not numbers; bounding
        // them would replace them with the numeric default.
        if (text.startsWith(QLatin1Char('#')) || parameter.identifier == QLatin1String("position")
            || parameter.identifier == QLatin1String("blendMode"))
            return value;
    }
    return boundedParameterNumber(parameter, value);
}

// Later inserts win: fixed parameters first, then declared defaults, then the given values. With a
// fixed at 1, declared with default 2 and given as 3, the result is 3; without the given value it
// is 2. Given keys that are not declared are kept too, and nothing is bounded here.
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

void boundParameterValues(QVariantMap *values, const QList<PackageParameter> &parameters)
{
    if (!values)
        return;
    for (const PackageParameter &parameter : parameters) {
        // Only values present are bounded; a missing parameter is not filled in.
        const auto it = values->find(parameter.identifier);
        if (it != values->end())
            *it = boundedParameterValue(parameter, *it);
    }
}

// Multiplies in place, so a second call would scale again: 10 px at scale 2 gives 20, then 40.
void scalePixelParameters(QVariantMap *values, const QList<PackageParameter> &parameters, double scale)
{
    if (!values || scale == 1.0)
        return;
    for (const PackageParameter &parameter : parameters) {
        if (!isPixelLength(parameter))
            continue;
        // A missing pixel length is taken from its default and stored scaled, since the unscaled
        // default would be wrong at this scale. At scale 1 the early return leaves it missing.
        const QVariant value = values->value(parameter.identifier, parameter.defaultValue);
        bool number = false;
        const double pixels = value.toDouble(&number);
        // A value that does not convert to a number stays as it is.
        if (number)
            values->insert(parameter.identifier, pixels * scale);
    }
}

// Adds to out, replacing keys it already has and leaving the others alone.
void jsonObjectToVariantMap(const QJsonObject &object, QVariantMap *out)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        QVariant converted;
        // The plain types are converted explicitly so that a whole number such as 3 is stored as a
        // double, where toVariant may choose an integer type. Arrays, objects and null go through
        // toVariant.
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

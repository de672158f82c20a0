#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

// One user-facing parameter of an effect, transition or audio effect package. The identifier is the
// key of the value in parameter maps and, for GPU packages, the uniform name in the shaders. The
// three numbers are kept as the package wrote them: no ordering between them is enforced.
struct PackageParameter {
    QString identifier;
    QString displayName;
    double minValue = 0.0;
    double maxValue = 1.0;
    double defaultValue = 0.0;
    // An on/off switch; its value is true when the number is above 0.5.
    bool isBoolean = false;
    // "px" for a length in pixels of the project canvas, which the renderer scales to the size it
    // draws at; empty for a value without a unit.
    QString unit;
};

// Appends one parameter per element of a package's "parameters" array. Stops at the first bad
// element with false and its message in *error (when not null); the entries read before it stay in
// *out. With rejectReservedNames, identifiers that the renderer sets itself are refused.
bool parsePackageParameters(const QJsonArray &array, QList<PackageParameter> *out, bool rejectReservedNames,
                            QString *error);

// The number a stored value gives a number parameter: a number, a text that reads as one or a bool
// (1 or 0), brought into the parameter's range. The range is taken whichever way round its ends are
// written and takes in the default, which a package may write outside it. A value that gives no
// finite number (a word, a list, null, an infinity, not-a-number) gives the default. For values of
// project files and the interface on their way to an audio processor or a shader.
double boundedParameterNumber(const PackageParameter &parameter, const QVariant &value);

// A stored value as a shader is given it: a switch's as a bool (true for a number above
// 0.5, the default's for a value that is no finite number); a colour text ("#...") and a text of
// the names "position" and "blendMode", which the GPU executor reads as a colour or a code, as
// they are; any other as boundedParameterNumber.
QVariant boundedParameterValue(const PackageParameter &parameter, const QVariant &value);

// A package's parameter map: its fixed values, then each parameter's default (a switch as a bool),
// then the given values (the effect's or transition's own), each replacing what was there.
QVariantMap packageParameterValues(const QVariantMap &fixedParams, const QList<PackageParameter> &parameters,
                                   const QVariantMap &values);

// Brings the value of each declared parameter in *values into range (boundedParameterValue), for
// values on their way to a shader; names the package does not declare are kept. Lengths in pixels
// are bounded in the package's units, so before scalePixelParameters.
void boundParameterValues(QVariantMap *values, const QList<PackageParameter> &parameters);

// Multiplies each pixel-measured ("px") number parameter in *values by scale (the render width over
// the project canvas's width), its default when *values lacks it, so that a picture drawn smaller
// shows the same lengths scaled down. Switches and unitless values are left alone.
void scalePixelParameters(QVariantMap *values, const QList<PackageParameter> &parameters, double scale);

// Inserts every member of a JSON object into *out (booleans as bool, numbers as double, strings as
// QString, anything else through QJsonValue::toVariant), replacing entries of the same name.
void jsonObjectToVariantMap(const QJsonObject &object, QVariantMap *out);

// True for the uniform names the renderer reserves for itself ("u_time", "u_texture0", ...).
// Case-sensitive; the face uniforms are not part of this list.
bool isReservedUniformName(const QString &name);

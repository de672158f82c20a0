/*
 * Reads effect templates from package directories and keeps them in one list for the whole
 * process. The list is filled on first use: templates, find and usedCategories go through
 * ensureLoaded, which calls reload when nothing has been loaded yet. Each package directory leads
 * to loadTemplateJson, which reads the manifest and hands its parts to parseTrack, parseLayer and
 * the two pulse parsers. A bad track or layer is dropped with a warning, while a template without
 * an id, or with nothing left to show, is refused as a whole. Layers are checked against
 * EffectCatalog during the load, so that catalogue must be able to answer by then.
 */
#include "compositor/effecttemplatecatalog.h"

#include "compositor/effectcatalog.h"
#include "compositor/effectcategory.h"
#include "files/packagedirectories.h"
#include "files/resourcesearchpaths.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace {

// GUI thread only, like every caller of the catalogue.
QList<EffectTemplate> &catalogue()
{
    static QList<EffectTemplate> list;
    return list;
}

// Set by reload whatever the search found, so that an installation without templates is not
// searched again on every call.
bool loaded = false;

std::optional<EffectTemplate> fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

// Keeps the positions of the array: an element that is not a number becomes 0, so [0.5, "x", 0.2]
// gives 0.5, 0, 0.2. A value that is not an array gives an empty list.
QList<double> numberList(const QJsonValue &value)
{
    QList<double> numbers;
    for (const QJsonValue &element : value.toArray())
        numbers.append(element.toDouble(0.0));
    return numbers;
}

} // namespace

const QList<EffectTemplate> &EffectTemplateCatalog::templates()
{
    ensureLoaded();
    return catalogue();
}

const EffectTemplate *EffectTemplateCatalog::find(const QString &id)
{
    ensureLoaded();
    for (const EffectTemplate &entry : catalogue()) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QList<QPair<QString, QString>> EffectTemplateCatalog::usedCategories()
{
    ensureLoaded();
    QList<QPair<QString, QString>> categories;
    // The set only answers whether a category was met before; the list carries the order.
    // Templates in look, rhythm, look give look then rhythm.
    QSet<QString> seen;
    for (const EffectTemplate &entry : catalogue()) {
        if (seen.contains(entry.category))
            continue;
        seen.insert(entry.category);
        categories.append({entry.category, categoryLabel(entry.category)});
    }
    return categories;
}

QString EffectTemplateCatalog::categoryLabel(const QString &id)
{
    // Any other id is shown capitalised ("anime" as "Anime").
    static const QHash<QString, QString> labels = {
        {QStringLiteral("rhythm"), QStringLiteral("Hype")},
        {QStringLiteral("look"), QStringLiteral("Dreamy")},
    };
    return id.isEmpty() ? QStringLiteral("Other") : categoryLabelFrom(labels, id);
}

void EffectTemplateCatalog::ensureLoaded()
{
    if (!loaded)
        reload(QStringList());
}

void EffectTemplateCatalog::reload(const QStringList &dirs)
{
    const QStringList searched = dirs.isEmpty()
        ? resourceSearchPaths(QStringLiteral("TOVEL_TEMPLATES_DIR"), QStringLiteral("effect-templates"),
                              QStringLiteral("effect-templates"))
        : dirs;
    // Every element is replaced here, so pointers handed out by find dangle afterwards, while a
    // reference from templates() shows the new entries.
    catalogue() = loadPackages(searched);
    loaded = true;
}

QList<EffectTemplate> EffectTemplateCatalog::loadPackages(const QStringList &dirs)
{
    return loadPackageDirectories<EffectTemplate>(dirs, QStringLiteral("template.json"), "EffectTemplateCatalog",
                                                  loadTemplateJson);
}

std::optional<EffectTemplate> EffectTemplateCatalog::loadTemplateJson(const QString &dir, QString *error)
{
    QJsonObject object;
    if (!readPackageManifest(dir, QStringLiteral("template.json"), &object, error))
        return std::nullopt;

    EffectTemplate result;
    result.id = object.value(QLatin1String("id")).toString();
    if (result.id.isEmpty())
        return fail(error, QStringLiteral("template.json missing id"));

    result.displayName = object.value(QLatin1String("displayName")).toString();
    if (result.displayName.isEmpty())
        result.displayName = result.id;
    // A missing, empty or non-text category becomes rhythm before the slug is made, so such
    // templates are listed with the rhythm ones.
    QString category = object.value(QLatin1String("category")).toString();
    if (category.isEmpty())
        category = QStringLiteral("rhythm");
    result.category = categorySlug(category);
    // toInt gives the default for a fractional number as well as for text: an order of 1.5 is read
    // as 0.
    result.order = object.value(QLatin1String("order")).toInt(0);
    // The type is tested rather than the text, so an empty string written in the manifest stays
    // empty; only a missing or non-text value becomes "onset".
    const QJsonValue sync = object.value(QLatin1String("sync"));
    result.sync = sync.isString() ? sync.toString() : QStringLiteral("onset");
    result.requiresSegmentation = object.value(QLatin1String("requiresSegmentation")).toBool(false);

    const QJsonObject clones = object.value(QLatin1String("clones")).toObject();
    if (!clones.isEmpty()) {
        result.clones.count = clones.value(QLatin1String("count")).toInt(0);
        result.clones.opacity = numberList(clones.value(QLatin1String("opacity")));
        result.clones.scale = numberList(clones.value(QLatin1String("scale")));
    }
    // Without a speed pulse the member keeps its defaults, of which enabled = false is the one
    // that marks it as absent.
    if (const auto pulse = parseSpeedPulse(object.value(QLatin1String("speedPulse")).toObject()))
        result.speedPulse = *pulse;

    // Tracks win over layers: as soon as the manifest has a non-empty "tracks" array, its
    // top-level "layers" are not read, even if no track proves valid. A result therefore has
    // entries in only one of the two lists.
    const QJsonArray tracks = object.value(QLatin1String("tracks")).toArray();
    if (!tracks.isEmpty()) {
        for (const QJsonValue &element : tracks) {
            if (!element.isObject())
                continue;
            if (auto track = parseTrack(element.toObject(), dir))
                result.tracks.append(std::move(*track));
            else
                qWarning("EffectTemplateCatalog: skip invalid track in %s", qUtf8Printable(dir));
        }
    } else {
        for (const QJsonValue &element : object.value(QLatin1String("layers")).toArray()) {
            if (!element.isObject())
                continue;
            EffectTemplateLayer layer;
            if (parseLayer(element.toObject(), layer))
                result.layers.append(std::move(layer));
            else
                qWarning("EffectTemplateCatalog: skip layer in %s (unknown effect)", qUtf8Printable(dir));
        }
    }
    if (result.layers.isEmpty() && result.tracks.isEmpty())
        return fail(error, QStringLiteral("no valid layers remain after validation"));

    result.dir = dir;
    result.thumbnail = resolvePackageFile(dir, QStringLiteral("thumbnail.png"));
    return result;
}

// The role is the only thing a track cannot do without. A layer that fails is left out and the
// others keep their order.
std::optional<EffectTemplateTrack> EffectTemplateCatalog::parseTrack(const QJsonObject &object, const QString &dir)
{
    EffectTemplateTrack track;
    track.role = object.value(QLatin1String("role")).toString();
    if (track.role.isEmpty())
        return std::nullopt;
    track.opacity = object.value(QLatin1String("opacity")).toDouble(1.0);
    for (const QJsonValue &element : object.value(QLatin1String("layers")).toArray()) {
        if (!element.isObject())
            continue;
        EffectTemplateLayer layer;
        if (parseLayer(element.toObject(), layer))
            track.layers.append(std::move(layer));
        else
            qWarning("EffectTemplateCatalog: skip layer in %s track '%s' (unknown effect)", qUtf8Printable(dir),
                     qUtf8Printable(track.role));
    }
    if (const auto pulse = parseSpeedPulse(object.value(QLatin1String("speedPulse")).toObject()))
        track.speedPulse = *pulse;
    return track;
}

// Fills layer only after the effect id has been found in the catalogue; on false the caller's
// layer is untouched. Parameter names and values are taken over without being compared with what
// the effect declares.
bool EffectTemplateCatalog::parseLayer(const QJsonObject &object, EffectTemplateLayer &layer)
{
    const QString effectId = object.value(QLatin1String("effectId")).toString();
    if (effectId.isEmpty() || !EffectCatalog::find(effectId))
        return false;
    layer.effectId = effectId;
    const QJsonObject params = object.value(QLatin1String("params")).toObject();
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        layer.params.insert(it.key(), it.value().toVariant());
    if (const auto pulse = parsePulse(object.value(QLatin1String("pulse")).toObject()))
        layer.pulse = *pulse;
    return true;
}

// A missing "pulse" arrives here as an empty object and gives no pulse, as does one that names no
// parameter. Otherwise its presence is what enables it: {"param": "p"} alone gives rest 0, peak 1
// and a decay of 100 ms.
std::optional<EffectTemplatePulse> EffectTemplateCatalog::parsePulse(const QJsonObject &object)
{
    if (object.isEmpty())
        return std::nullopt;
    EffectTemplatePulse pulse;
    pulse.param = object.value(QLatin1String("param")).toString();
    if (pulse.param.isEmpty())
        return std::nullopt;
    pulse.rest = object.value(QLatin1String("rest")).toDouble(0.0);
    pulse.peak = object.value(QLatin1String("peak")).toDouble(1.0);
    pulse.decayMs = object.value(QLatin1String("decayMs")).toInt(100);
    pulse.enabled = true;
    return pulse;
}

// Any non-empty object enables the pulse, since there is no parameter to name: {"peak": 0.2} gives
// rest 1, peak 0.2 and a decay of 600 ms.
std::optional<EffectTemplateSpeedPulse> EffectTemplateCatalog::parseSpeedPulse(const QJsonObject &object)
{
    if (object.isEmpty())
        return std::nullopt;
    EffectTemplateSpeedPulse pulse;
    pulse.rest = object.value(QLatin1String("rest")).toDouble(1.0);
    pulse.peak = object.value(QLatin1String("peak")).toDouble(0.4);
    pulse.decayMs = object.value(QLatin1String("decayMs")).toInt(600);
    pulse.enabled = true;
    return pulse;
}

#pragma once

#include "compositor/effecttemplate.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The process-wide list of installed effect templates. Built, reloaded and read on the GUI thread
// only, so it has no lock; every layer must name an effect of the video effect catalogue.
class EffectTemplateCatalog {
public:
    EffectTemplateCatalog() = delete;

    // Valid until the next reload.
    static const QList<EffectTemplate> &templates();
    // The template with exactly that id, or null; valid until the next reload.
    static const EffectTemplate *find(const QString &id);
    // (id, label) of the categories that occur, in the order of their first template.
    static QList<QPair<QString, QString>> usedCategories();
    static QString categoryLabel(const QString &id);
    static void ensureLoaded();
    // Replaces the list; an empty dirs means the template search paths.
    static void reload(const QStringList &dirs);

    static QList<EffectTemplate> loadPackages(const QStringList &dirs);
    static std::optional<EffectTemplate> loadTemplateJson(const QString &dir, QString *error);
    static std::optional<EffectTemplateTrack> parseTrack(const QJsonObject &object, const QString &dir);
    static bool parseLayer(const QJsonObject &object, EffectTemplateLayer &layer);
    static std::optional<EffectTemplatePulse> parsePulse(const QJsonObject &object);
    static std::optional<EffectTemplateSpeedPulse> parseSpeedPulse(const QJsonObject &object);
};

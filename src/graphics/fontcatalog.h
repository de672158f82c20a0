#pragma once

#include "model/textstyle.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

// One face of a catalogued family.
struct FontCatalogFace {
    int weight = 400; // 100..900
    bool italic = false;
    QString styleName;
    QString file;
};

// One font pack: a family with its faces, sorted by weight, upright before italic.
struct FontCatalogFamily {
    QString id;
    QString family;   // display name; its lower-cased form is the catalogue key
    QString qtFamily; // the name Qt's font database registered the faces under
    QString category;
    QString license;
    QString dir; // the pack directory as found
    int order = 0;
    QList<FontCatalogFace> faces;

    // The face of that slant nearest to `weight`, preferring heavier faces for requests of 400 and
    // more and lighter ones below; null when the family has no face of that slant.
    const FontCatalogFace *bestFace(int weight, bool italic) const;
    bool hasItalic() const;
    // The distinct weights of the upright faces, ascending.
    QList<int> uprightWeights() const;
};

struct FontCategory {
    QString id;
    QString label;
};

// The process-wide catalogue of font packs: one directory per family with a "family.json" and its
// font files, registered with Qt's application font database. Loaded on first use; every
// operation is thread-safe.
namespace FontCatalog {

// Rebuilds the catalogue from `dirs`, or from the default font search directories when empty.
void reload(const QStringList &dirs = {});
// The families in catalogue order: by category, then "order", then family name.
QList<FontCatalogFamily> families();
// The family with that name in any letter case, or null. Valid until the next reload.
const FontCatalogFamily *family(const QString &name);
// The four font picker categories, in display order.
QList<FontCategory> categories();
// The font to draw `style` with at `pixelSize` pixels (at least 4).
QFont font(const tovel::TextStyle &style, int pixelSize);
// Counts reloads, so that caches of anything drawn with catalogue fonts can tell when they are stale.
quint64 generation();

} // namespace FontCatalog

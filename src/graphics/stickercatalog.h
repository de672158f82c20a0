#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One offered sticker: a picture file of an installed pack.
struct Sticker {
    QString id; // "<pack id>/<sticker id>"
    QString label;
    QString category; // a category id as the manifest gives it; may name no declared category
    QString path;
};

struct StickerCategory {
    QString id;
    QString label;
};

// One sticker pack: a directory with a "pack.json" and its pictures.
struct StickerPack {
    QString id;
    QString name;
    QString license;
    QString dir; // the pack directory as found
    int order = 0;
    QList<StickerCategory> categories;
    QList<Sticker> stickers; // never empty in a catalogued pack
};

// The process-wide catalogue of sticker packs, built on first use and rebuilt by reload().
namespace StickerCatalog {

// Rebuilds the catalogue from `dirs`, or from the default sticker search directories when empty.
void reload(const QStringList &dirs = {});
// Every sticker, pack after pack in catalogue order ("order", then the order found).
QList<Sticker> stickers();
// The categories of all packs, the first of each id kept.
QList<StickerCategory> categories();
// The pack file that stands for a path under the compiled-in sticker resource prefix, which
// older project files hold; empty when the path has another beginning or no pack has the file.
QString remapBuiltinPath(const QString &path);

} // namespace StickerCatalog

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One emoji the found emoji font can draw.
struct EmojiEntry {
    QString emoji; // one code point or a sequence, fully qualified
    QString name;
    QString group;
    QString subgroup; // the picker searches it as keywords
};

// The emoji font and the emoji it can draw: one font file found in the emoji font search
// directories, registered as an application font, and the built-in emoji table filtered by what
// that font supports. Loaded on first use; every operation is thread-safe.
namespace EmojiCatalog {

// Unregisters the current emoji font and loads the first one found in `dirs` (the default emoji
// font search directories when empty).
void reload(const QStringList &dirs = {});
QList<EmojiEntry> emojis();
// The groups that kept at least one emoji, in table order.
QStringList groups();
// The registered emoji font's family; empty without one.
QString fontFamily();
// The picture's file name: the code points in lower-case hexadecimal joined by "-", then ".png".
QString imageFileName(const QString &emoji);
// The emoji's 160 by 160 PNG under the application-data folder "emoji", drawn with the emoji font
// on first request and reused afterwards; empty when no picture can be had.
QString imagePath(const QString &emoji);

} // namespace EmojiCatalog

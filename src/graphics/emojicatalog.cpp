/*
 * Picks one emoji font, registers it with Qt, keeps the rows of the built-in table that the font
 * can draw, and renders single emoji into PNG files kept on disk. All results sit in one
 * process-wide state behind one mutex. Each public function that needs the state locks first and
 * then loads on demand, while the loading helpers expect the lock to be held already, because the
 * mutex is not recursive. Drawing a picture needs only the family name, which is copied out so
 * that the slow part runs without the lock.
 */
#include "graphics/emojicatalog.h"

#include "files/resourcesearchpaths.h"
#include "graphics/emojitable.h"

#include <QBasicMutex>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QRawFont>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

// A font id of -1 and an empty family go together and mean that no emoji font is registered;
// entries and groups are then empty as well.
struct CatalogState {
    QBasicMutex mutex;
    bool loaded = false;
    QList<EmojiEntry> entries;
    QStringList groups;
    QString family;
    int fontId = -1;
};

CatalogState &state()
{
    static CatalogState s;
    return s;
}

QStringList fontFilesIn(const QDir &dir)
{
    return dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")},
                         QDir::Files, QDir::Name);
}

// The order of the directories decides first, then files directly inside a directory, then those
// one level down. With A holding only x/font.ttf and B holding a.ttf, the list A, B gives
// A/x/font.ttf. Sorting by name keeps the choice the same from run to run.
QString findFontFile(const QStringList &dirs)
{
    for (const QString &path : dirs) {
        const QDir dir(path);
        if (!dir.exists())
            continue;
        const QStringList direct = fontFilesIn(dir);
        if (!direct.isEmpty())
            return dir.filePath(direct.first());
        const QStringList subdirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : subdirs) {
            const QDir sub(dir.filePath(name));
            const QStringList files = fontFilesIn(sub);
            if (!files.isEmpty())
                return sub.filePath(files.first());
        }
    }
    return QString();
}

// Joiners, variation selectors and tag characters shape the sequence but need no glyph of their own.
bool needsNoGlyph(char32_t cp)
{
    // Asking the font for these too would drop whole sequences: U+2764 U+FE0F needs only U+2764
    // from the font, and a joined family needs only its members, not U+200D.
    return cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || (cp >= 0xE0020 && cp <= 0xE007F);
}

// The caller holds the lock.
void loadFont(const QStringList &dirs)
{
    CatalogState &s = state();
    s.entries.clear();
    s.groups.clear();
    // Set before the early returns below, so that a search without result is not repeated on every
    // call; only a reload searches again.
    s.loaded = true;
    // The old font goes before the search, so a reload that finds nothing ends with no emoji font
    // rather than the former one.
    if (s.fontId >= 0) {
        QFontDatabase::removeApplicationFont(s.fontId);
        s.fontId = -1;
    }
    s.family.clear();

    const QStringList searchDirs = dirs.isEmpty()
        ? resourceSearchPaths(QStringLiteral("TOVEL_EMOJI_FONT_DIR"), QStringLiteral("emoji-fonts"),
                              QStringLiteral("emoji-font"))
        : dirs;
    const QString file = findFontFile(searchDirs);
    if (file.isEmpty())
        return;
    s.fontId = QFontDatabase::addApplicationFont(file);
    if (s.fontId < 0)
        return;
    s.family = QFontDatabase::applicationFontFamilies(s.fontId).value(0);
    // A font without a family name cannot be selected through QFont, so its registration is undone
    // and the state returns to "no font".
    if (s.family.isEmpty()) {
        QFontDatabase::removeApplicationFont(s.fontId);
        s.fontId = -1;
        return;
    }

    QFont font(s.family);
    font.setPixelSize(64);
    const QRawFont raw = QRawFont::fromFont(font);
    for (const EmojiTableRow &row : kEmojiTable) {
        const QString emoji = QString::fromUtf8(row.emoji);
        const QList<uint> points = emoji.toUcs4();
        // The test goes code point by code point; whether the font joins a sequence into one glyph
        // is not asked.
        const bool drawable = std::all_of(points.begin(), points.end(), [&](uint cp) {
            return needsNoGlyph(cp) || raw.supportsCharacter(cp);
        });
        if (!drawable)
            continue;
        const QString group = QString::fromUtf8(kEmojiTableGroups[row.group]);
        if (!s.groups.contains(group))
            s.groups.append(group);
        s.entries.append(EmojiEntry{emoji, QString::fromUtf8(row.name), group, QString::fromUtf8(row.subgroup)});
    }
}

// The text to draw for an emoji. A font that does not map the emoji presentation selector U+FE0F
// makes Qt take that selector from a fallback font, which splits the sequence into runs of two
// fonts: the emoji font's ligatures (keycaps, joined sequences) are lost and the red heart
// (U+2764 U+FE0F) measures zero wide. Such a font draws its emoji without the selector.
QString drawableText(const QFont &font, const QString &emoji)
{
    if (QRawFont::fromFont(font).supportsCharacter(QChar(0xFE0F)))
        return emoji;
    QString text = emoji;
    text.remove(QChar(0xFE0F));
    // An emoji made of nothing but the selector would leave an empty string, so it is returned
    // unchanged.
    return text.isEmpty() ? emoji : text;
}

// The caller holds the lock.
void ensureLoaded()
{
    if (!state().loaded)
        loadFont({});
}

} // namespace

namespace EmojiCatalog {

void reload(const QStringList &dirs)
{
    QMutexLocker lock(&state().mutex);
    loadFont(dirs);
}

QList<EmojiEntry> emojis()
{
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    // The returned copy is made before the lock is released, so a later reload does not alter the
    // caller's list.
    return state().entries;
}

QStringList groups()
{
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    return state().groups;
}

QString fontFamily()
{
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    return state().family;
}

// The digits are not padded and the selector stays in the name, even where the drawing leaves it
// out: the red heart gives "2764-fe0f.png", the keycap 1 gives "31-fe0f-20e3.png".
QString imageFileName(const QString &emoji)
{
    QStringList parts;
    for (uint cp : emoji.toUcs4())
        parts << QString::number(cp, 16);
    return parts.join(QLatin1Char('-')) + QStringLiteral(".png");
}

QString imagePath(const QString &emoji)
{
    if (emoji.isEmpty())
        return QString();
    QString family;
    {
        QMutexLocker lock(&state().mutex);
        ensureLoaded();
        family = state().family;
    }
    if (family.isEmpty())
        return QString();

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dataDir.isEmpty())
        return QString();
    const QString folder = QDir(dataDir).filePath(QStringLiteral("emoji"));
    const QString path = QDir(folder).filePath(imageFileName(emoji));
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(folder);

    // The longer side of the glyph aims at 152 of the 160 pixels, which leaves a margin of 4 on
    // each side.
    constexpr double kTarget = 152.0;
    QFont font(family);
    font.setPixelSize(static_cast<int>(kTarget));
    const QString text = drawableText(font, emoji);
    QRectF bounds = QFontMetricsF(font).boundingRect(text);
    const double m = std::max(bounds.width(), bounds.height());
    if (m <= 0)
        return QString();
    if (!qFuzzyCompare(m, kTarget)) {
        // Scales the first size by target over measured: a glyph 190 wide at 152 pixels gets 152 *
        // 152 / 190 = 121.6, rounded to 122. The limits keep an odd measurement from asking for an
        // extreme size.
        font.setPixelSize(std::clamp(static_cast<int>(std::round(kTarget * kTarget / m)), 8, 512));
        bounds = QFontMetricsF(font).boundingRect(text);
    }

    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setFont(font);
        // drawText takes the baseline origin, not a corner. Bounds from (0, -120) to (152, 32)
        // have their centre at (76, -44), so the origin becomes (4, 124) and the glyph covers 4 to
        // 156 both ways.
        painter.drawText(QPointF(80.0 - bounds.center().x(), 80.0 - bounds.center().y()), text);
    }

    // Written under a temporary name and renamed when complete, so that a picture interrupted
    // half-way is never taken for a finished one by the existence test above.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return QString();
    return path;
}

} // namespace EmojiCatalog

/*
 * Scans font pack directories, registers their face files with Qt and answers which family and
 * face fit a text style. A scan reads each pack's JSON, registers its faces, then sorts the
 * families and indexes them by lower-cased name. The state is shared by the whole process and
 * guarded by one non-recursive mutex: public functions lock, then load on first use, and the
 * scanning helpers rely on that lock. The reload counter stands apart as an atomic, so it can be
 * polled without waiting for a scan.
 */
#include "graphics/fontcatalog.h"

#include "files/resourcesearchpaths.h"
#include "model/textstyle.h"

#include <QBasicMutex>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

struct RegisteredFont {
    int id = -1;
    // Kept here: after any font is removed, Qt reports no families for the others until its
    // database is built again.
    QString family;
};

struct CatalogState {
    QBasicMutex mutex;
    QList<FontCatalogFamily> families;
    // Lower-cased family name to position in `families`; any change to the order of that list
    // makes it stale.
    QHash<QString, int> index;
    // Every face file registered with Qt's font database, by fontFileKey, so that a reload
    // registers each file once and unregisters the files that are gone or changed.
    QHash<QString, RegisteredFont> fonts;
    bool loaded = false;
};

CatalogState &state()
{
    static CatalogState s;
    return s;
}

std::atomic<quint64> &generationCounter()
{
    static std::atomic<quint64> counter{0};
    return counter;
}

// A face file as registered: its path, size and modification time, so that a file replaced in
// place (an add-on update) is registered again rather than keeping the old face's family.
QString fontFileKey(const QString &path)
{
    const QFileInfo info(path);
    return path + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n')
        + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// The registration of the file: the one kept from the last scan (previous) or made earlier in this
// scan (current), else a new one; null when Qt rejects the file.
const RegisteredFont *registerFontFile(const QString &path, QHash<QString, RegisteredFont> &previous,
                                       QHash<QString, RegisteredFont> &current)
{
    const QString key = fontFileKey(path);
    // Entries claimed in this scan have already left `previous`, so looking here first keeps a
    // file named by two faces from being registered twice.
    if (const auto it = current.constFind(key); it != current.constEnd())
        return &it.value();
    RegisteredFont font;
    if (const auto it = previous.constFind(key); it != previous.constEnd()) {
        font = it.value();
        // Taking the entry out marks the file as still in use: whatever remains in `previous` when
        // the scan ends is unregistered. The value is copied first because erasing invalidates the
        // iterator.
        previous.erase(it);
    } else {
        font.id = QFontDatabase::addApplicationFont(path);
        // A rejected file is not recorded, so the next scan tries it again.
        if (font.id < 0) {
            qWarning("FontCatalog: Qt rejected %s", path.toLocal8Bit().constData());
            return nullptr;
        }
        font.family = QFontDatabase::applicationFontFamilies(font.id).value(0);
    }
    // The pointer leads into the hash and may dangle after the next insertion, so the caller must
    // finish with it before registering another file.
    return &current.insert(key, font).value();
}

// An unusable family has an empty `family`; the caller skips it.
FontCatalogFamily loadFamilyJson(const QString &packDir, QHash<QString, RegisteredFont> &previousFonts,
                                 QHash<QString, RegisteredFont> &fonts)
{
    FontCatalogFamily family;
    QFile file(QDir(packDir).filePath(QStringLiteral("family.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // Malformed JSON gives a null document whose object is empty, so this covers broken files as
    // well as "{}".
    if (object.isEmpty())
        return {};

    family.id = object.value(QStringLiteral("id")).toString();
    family.family = object.value(QStringLiteral("family")).toString();
    family.category = object.value(QStringLiteral("category")).toString();
    family.license = object.value(QStringLiteral("license")).toString();
    family.order = object.value(QStringLiteral("order")).toInt(0);
    family.dir = packDir;
    // Checked before the faces, so that a pack without a name registers no fonts.
    if (family.family.isEmpty())
        return {};

    const QJsonArray faces = object.value(QStringLiteral("faces")).toArray();
    for (const QJsonValue &value : faces) {
        const QJsonObject faceObject = value.toObject();
        const QString fileName = faceObject.value(QStringLiteral("file")).toString();
        if (fileName.isEmpty())
            continue;
        // Confined to the pack: a name leading outside it reads as a missing file.
        const QString path = resolvePackageFile(packDir, fileName);
        if (path.isEmpty())
            continue;
        const RegisteredFont *font = registerFontFile(path, previousFonts, fonts);
        // One bad face costs only itself; the family lives on with the others.
        if (!font)
            continue;
        // The first face with a known family name supplies it for the whole pack; the faces are
        // later told apart by style name, weight and slant within that one Qt family.
        if (family.qtFamily.isEmpty())
            family.qtFamily = font->family;

        FontCatalogFace face;
        // A missing weight counts as 400, and one outside the range is pulled in, 950 to 900 for
        // example.
        face.weight = std::clamp(faceObject.value(QStringLiteral("weight")).toInt(400), 100, 900);
        face.italic = faceObject.value(QStringLiteral("italic")).toBool(false);
        face.styleName = faceObject.value(QStringLiteral("styleName")).toString();
        face.file = path;
        family.faces.append(face);
    }
    // Guarantees at least one face for every catalogued family, which font() needs for its last
    // resort, the first face.
    if (family.faces.isEmpty() || family.qtFamily.isEmpty())
        return {};

    std::stable_sort(family.faces.begin(), family.faces.end(),
                     [](const FontCatalogFace &a, const FontCatalogFace &b) {
                         if (a.weight != b.weight)
                             return a.weight < b.weight;
                         // True only for upright before italic, so two faces of equal weight and
                         // slant compare as equal and keep their order in the JSON, as the stable
                         // sort promises.
                         return !a.italic && b.italic;
                     });
    return family;
}

// The caller holds the lock.
void rescan(const QStringList &dirs)
{
    CatalogState &s = state();
    s.families.clear();
    s.index.clear();
    // The old registrations are set aside to be claimed file by file, which spares unchanged files
    // from being removed and added again. The clear() puts the moved-from hash into a known state.
    QHash<QString, RegisteredFont> previousFonts = std::move(s.fonts);
    s.fonts.clear();

    const QStringList searchDirs = dirs.isEmpty()
        ? resourceSearchPaths(QStringLiteral("TOVEL_FONTS_DIR"), QStringLiteral("fonts"), QStringLiteral("fonts"))
        : dirs;
    for (const QString &searchDir : searchDirs) {
        const QDir dir(searchDir);
        if (!dir.exists())
            continue;
        const QStringList packs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &pack : packs) {
            FontCatalogFamily family = loadFamilyJson(dir.filePath(pack), previousFonts, s.fonts);
            if (family.family.isEmpty())
                continue;
            const QString key = family.family.toLower();
            // The first pack with a name wins: earlier search directories come before later ones,
            // and within a directory the pack directory's name decides.
            if (s.index.contains(key))
                continue;
            // During the scan the index only serves to spot duplicates; the positions become final
            // after the sort.
            s.index.insert(key, s.families.size());
            s.families.append(std::move(family));
        }
    }

    // Files of packs that were removed, or no longer named by their pack.
    for (const RegisteredFont &font : std::as_const(previousFonts))
        QFontDatabase::removeApplicationFont(font.id);

    // Categories compare as text, so the order here is "clean", "editorial", "impact", "playful",
    // unlike the display order in categories().
    std::stable_sort(s.families.begin(), s.families.end(),
                     [](const FontCatalogFamily &a, const FontCatalogFamily &b) {
                         if (a.category != b.category)
                             return a.category < b.category;
                         if (a.order != b.order)
                             return a.order < b.order;
                         return a.family < b.family;
                     });
    // Sorting has moved the families, so the positions noted during the scan no longer hold.
    s.index.clear();
    for (int i = 0; i < s.families.size(); ++i)
        s.index.insert(s.families[i].family.toLower(), i);
    s.loaded = true;
}

// The caller holds the lock.
void ensureLoaded()
{
    if (!state().loaded)
        rescan({});
}

} // namespace

// Scores each face of the wanted slant by its distance in weight and adds 1000 if it lies on the
// unwanted side. Between weights of 100 to 900 the distance is at most 800, so such a face wins
// only when the other side has none. A request for 600 with faces 500 and 900 scores 1100 and 300
// and gets 900; an exact match scores 0. The pointer leads into this family's own list.
const FontCatalogFace *FontCatalogFamily::bestFace(int weight, bool italic) const
{
    const FontCatalogFace *best = nullptr;
    int bestScore = 0;
    for (const FontCatalogFace &face : faces) {
        if (face.italic != italic)
            continue;
        const bool wrongSide = weight < 400 ? face.weight > weight : face.weight < weight;
        const int score = std::abs(face.weight - weight) + (wrongSide ? 1000 : 0);
        if (!best || score < bestScore) {
            best = &face;
            bestScore = score;
        }
    }
    return best;
}

bool FontCatalogFamily::hasItalic() const
{
    return std::any_of(faces.begin(), faces.end(), [](const FontCatalogFace &f) { return f.italic; });
}

QList<int> FontCatalogFamily::uprightWeights() const
{
    QList<int> weights;
    for (const FontCatalogFace &face : faces) {
        if (!face.italic && !weights.contains(face.weight))
            weights.append(face.weight);
    }
    // Sorted here so that the result does not depend on how the faces happen to be ordered.
    std::sort(weights.begin(), weights.end());
    return weights;
}

namespace FontCatalog {

void reload(const QStringList &dirs)
{
    QMutexLocker lock(&state().mutex);
    // The scan comes before the count, so whoever sees the new number also gets the new families.
    rescan(dirs);
    // Pictures drawn before may have been drawn with other faces.
    generationCounter().fetch_add(1, std::memory_order_acq_rel);
}

QList<FontCatalogFamily> families()
{
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    return state().families;
}

const FontCatalogFamily *family(const QString &name)
{
    QMutexLocker lock(&state().mutex);
    ensureLoaded();
    const auto it = state().index.constFind(name.toLower());
    if (it == state().index.constEnd())
        return nullptr;
    // at() never detaches, whereas the non-const operator[] could copy a list still shared with a
    // result of families() and move the elements.
    return &state().families.at(it.value());
}

QList<FontCategory> categories()
{
    return {
        {QStringLiteral("impact"), QStringLiteral("High-Impact & Bold")},
        {QStringLiteral("clean"), QStringLiteral("Clean & Minimal")},
        {QStringLiteral("editorial"), QStringLiteral("Classy & Editorial")},
        {QStringLiteral("playful"), QStringLiteral("Creative & Playful")},
    };
}

// Looks for the wanted slant first, then for an upright face in place of a missing italic, then
// takes the family's first face, which covers an upright request to a family with only italics.
// The choice is copied out under the lock, so a reload during the building of the QFont cannot
// pull the face away.
QFont font(const tovel::TextStyle &style, int pixelSize)
{
    const int size = std::max(pixelSize, 4);
    QString qtFamily;
    FontCatalogFace face;
    bool catalogued = false;
    {
        QMutexLocker lock(&state().mutex);
        ensureLoaded();
        const auto it = state().index.constFind(style.fontFamily.toLower());
        if (it != state().index.constEnd()) {
            const FontCatalogFamily &family = state().families.at(it.value());
            const FontCatalogFace *chosen = family.bestFace(style.fontWeight, style.italic);
            if (!chosen && style.italic)
                chosen = family.bestFace(style.fontWeight, false);
            if (!chosen)
                chosen = &family.faces.first();
            qtFamily = family.qtFamily;
            face = *chosen;
            catalogued = true;
        }
    }

    if (catalogued) {
        QFont f(qtFamily);
        // Qt matches by the style name when there is one; weight and slant decide for faces whose
        // pack names no style.
        f.setStyleName(face.styleName);
        f.setWeight(static_cast<QFont::Weight>(face.weight));
        f.setStyle(face.italic ? QFont::StyleItalic : QFont::StyleNormal);
        f.setPixelSize(size);
        return f;
    }
    // A family outside the catalogue is left to Qt's own font matching.
    QFont f(style.fontFamily);
    f.setPixelSize(size);
    // Here the weight comes straight from the style, while a catalogued face had its weight
    // limited on loading.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(style.fontWeight, 100, 900)));
    if (style.italic)
        f.setStyle(QFont::StyleItalic);
    return f;
}

quint64 generation()
{
    return generationCounter().load(std::memory_order_acquire);
}

} // namespace FontCatalog

/*
 * Changes the canvas as a whole: its size by cropping, and what lies behind the clips. Both
 * commands first bring the input into range, return without an undo step when nothing would
 * change, and otherwise write the project through editProject under a named step. The background
 * is read out as a map and written back as a partial map with the same keys.
 */
#include "controller/appcontroller.h"

#include "controller/canvaslimits.h"
#include "controller/variantmapbuilder.h"
#include "model/timelineedits.h"

#include <QColor>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxBlurStrength = 200.0;

// Rounded to whole pixels (halves away from zero), then held within the canvas limits.
int canvasSide(double pixels, int maximum)
{
    return int(std::max(std::min(std::round(pixels), double(maximum)), double(kMinCanvasSide)));
}

} // namespace

void AppController::applyCanvasCrop(double x, double y, double width, double height)
{
    // A position that is no number would move every clip to nowhere.
    if (!std::isfinite(x) || !std::isfinite(y) || std::isnan(width) || std::isnan(height))
        return;
    // An infinite width or height passes the check above and ends at a limit here: plus infinity
    // gives 7680 or 4320, minus infinity gives 16.
    const int newWidth = canvasSide(width, kMaxCanvasWidth);
    const int newHeight = canvasSide(height, kMaxCanvasHeight);
    if (newWidth == m_project.width && newHeight == m_project.height && std::abs(x) <= 1e-12 && std::abs(y) <= 1e-12)
        return;
    editProject(QStringLiteral("Crop canvas"), [&](tovel::Project &p) {
        // The picture inside the rectangle stays where it was: clips that followed the canvas keep
        // the old size, and everything moves by the rectangle's corner.
        tovel::conformClipsToCanvas(p, p.width, p.height, x, y);
        // Set only now, because the call above needs the old size that p.width and p.height still
        // hold.
        p.width = newWidth;
        p.height = newHeight;
        return true;
    });
}

QVariantMap AppController::background() const
{
    const tovel::ProjectBackground &background = m_project.background;
    return VariantMapBuilder()
        .add(QStringLiteral("blurStrength"), background.blurStrength)
        .add(QStringLiteral("color"), background.color.name(QColor::HexArgb))
        .add(QStringLiteral("kind"), background.kind == 1 ? QStringLiteral("blur") : QStringLiteral("color"))
        .take();
}

void AppController::setBackground(const QVariantMap &patch)
{
    // Starts from the stored background, so a key the patch leaves out, an invalid color or a
    // strength that is NaN keeps its current setting.
    tovel::ProjectBackground next = m_project.background;
    if (patch.contains(QStringLiteral("kind")))
        next.kind = patch.value(QStringLiteral("kind")).toString() == QLatin1String("blur") ? 1 : 0;
    if (patch.contains(QStringLiteral("color"))) {
        const QColor color = QColor::fromString(patch.value(QStringLiteral("color")).toString());
        if (color.isValid())
            next.color = color;
    }
    if (patch.contains(QStringLiteral("blurStrength"))) {
        const double strength = patch.value(QStringLiteral("blurStrength")).toDouble();
        if (!std::isnan(strength))
            next.blurStrength = std::clamp(strength, 0.0, kMaxBlurStrength);
    }
    const tovel::ProjectBackground &current = m_project.background;
    // qFuzzyCompare compares relative to the size of its arguments, which does not work near zero;
    // adding 1 to both sides lets a strength of 0 be compared.
    if (next.kind == current.kind && next.color == current.color
        && qFuzzyCompare(next.blurStrength + 1.0, current.blurStrength + 1.0))
        return;
    editProject(QStringLiteral("Change background"), [&](tovel::Project &p) {
        p.background = next;
        return true;
    });
    emit backgroundChanged();
    livePreviewChanged();
}

/*
 * Sets the project's canvas size and frame rate, and works out a suggestion from an asset.
 * shouldConfigureProjectForAsset tells whether a picture asset may still decide the layout, and
 * suggestedProjectSetupForAsset computes values without changing anything. setProjectSetup applies
 * values as an edit, while markProjectLayoutChosen separately ends the offering.
 */
#include "controller/appcontroller.h"

#include "controller/canvaslimits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxFps = 240;
// An absolute difference between ratios, not a percentage: 1920x1088 gives 1.765, within 0.02 of
// 1.778, and still counts as 16:9.
constexpr double kAspectTolerance = 0.02;

// The targets lie much further apart than the tolerance, so at most one can match and their order
// does not matter. 3:2 is 1.5, near none of them, and gives "source".
QString aspectName(double ratio)
{
    struct Aspect {
        const char *name;
        double target;
    };
    static constexpr Aspect kAspects[] = {{"16:9", 16.0 / 9.0}, {"9:16", 0.5625}, {"4:3", 4.0 / 3.0}, {"1:1", 1.0}};
    for (const Aspect &aspect : kAspects) {
        if (std::abs(ratio - aspect.target) < kAspectTolerance)
            return QString::fromLatin1(aspect.name);
    }
    return QStringLiteral("source");
}

bool isPictureKind(const QString &kind)
{
    return kind == QLatin1String("video") || kind == QLatin1String("image");
}

} // namespace

// Values are clamped before they are compared, so a request outside the limits that ends up at the
// current setup returns false and changes nothing.
void AppController::setProjectSetup(int width, int height, int fps)
{
    width = std::clamp(width, kMinCanvasSide, kMaxCanvasWidth);
    height = std::clamp(height, kMinCanvasSide, kMaxCanvasHeight);
    fps = std::clamp(fps, 1, kMaxFps);
    editProject(QStringLiteral("Project setup"), [&](tovel::Project &project) {
        if (width == project.width && height == project.height && fps == project.fps)
            return false;
        // Visual clips keep their size in pixels: those that followed the canvas get the old size.
        if (width != project.width || height != project.height)
            tovel::conformClipsToCanvas(project, project.width, project.height, 0.0, 0.0);
        // Assigned only after the clips were conformed, as that call needs the old canvas size.
        project.width = width;
        project.height = height;
        project.fps = fps;
        return true;
    });
}

void AppController::setProjectResolution(int width, int height)
{
    setProjectSetup(width, height, projectFps());
}

// True only while no layout was chosen, the asset is a video or image, and no track holds a video
// or image clip. Clips of other types do not count.
bool AppController::shouldConfigureProjectForAsset(int assetIndex) const
{
    if (m_projectLayoutChosen || !m_assets)
        return false;
    const QVariantMap asset = m_assets->assetAt(assetIndex);
    if (asset.isEmpty() || !isPictureKind(asset.value(QStringLiteral("kind")).toString()))
        return false;
    for (const tovel::Track &track : m_project.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            if (clip.type == tovel::ClipType::Video || clip.type == tovel::ClipType::Image)
                return false;
        }
    }
    return true;
}

QVariantMap AppController::suggestedProjectSetupForAsset(int assetIndex) const
{
    // Starts from the current setup, so a missing asset or unknown size leaves usable values, with
    // "custom" as the aspect.
    QVariantMap suggestion{{QStringLiteral("width"), m_project.width},
                           {QStringLiteral("height"), m_project.height},
                           {QStringLiteral("fps"), m_project.fps},
                           {QStringLiteral("aspect"), QStringLiteral("custom")}};
    if (!m_assets)
        return suggestion;
    const QVariantMap asset = m_assets->assetAt(assetIndex);
    if (asset.isEmpty())
        return suggestion;

    const int w = asset.value(QStringLiteral("width")).toInt();
    const int h = asset.value(QStringLiteral("height")).toInt();
    const int rotation = asset.value(QStringLiteral("rotationDegrees")).toInt();
    // A quarter turn swaps the sides: 1920x1080 at 90 degrees is shown as 1080x1920, ratio 0.5625,
    // hence "9:16".
    const bool quarterTurn = rotation == 90 || rotation == 270;
    const int shownWidth = quarterTurn ? h : w;
    const int shownHeight = quarterTurn ? w : h;
    if (shownWidth > 0 && shownHeight > 0) {
        suggestion.insert(QStringLiteral("width"), shownWidth);
        suggestion.insert(QStringLiteral("height"), shownHeight);
        suggestion.insert(QStringLiteral("aspect"), aspectName(double(shownWidth) / double(shownHeight)));
    }
    const double fps = asset.value(QStringLiteral("fps")).toDouble();
    // Rounded to whole frames, 29.97 to 30; a missing rate reads as 0 and keeps the project's own.
    if (fps >= 1.0)
        suggestion.insert(QStringLiteral("fps"), int(std::lround(fps)));
    suggestion.insert(QStringLiteral("name"), asset.value(QStringLiteral("name")).toString());
    suggestion.insert(QStringLiteral("kind"), asset.value(QStringLiteral("kind")).toString());
    return suggestion;
}

void AppController::markProjectLayoutChosen()
{
    if (m_projectLayoutChosen)
        return;
    m_projectLayoutChosen = true;
    emit projectLayoutChosenChanged();
}

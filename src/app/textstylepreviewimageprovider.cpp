/*
 * Looks up a preset by id, builds a temporary text clip with that style, renders the sample text
 * and paints the result on a transparent card. Each request works on its own local objects and
 * shares only the constant sample text.
 */
#include "app/textstylepreviewimageprovider.h"

#include "graphics/styledtextrenderer.h"
#include "model/project.h"
#include "model/textstylepresets.h"

#include <QPainter>

namespace {

const QString previewSampleText = QStringLiteral("Number of thumbnails that");

constexpr int kDefaultWidth = 240;
constexpr int kDefaultHeight = 108;
// Styles are sized for a 1080-pixel-wide canvas.
constexpr double kReferenceWidth = 1080.0;
// The karaoke styles show their current word on the second word.
constexpr int kKaraokeSampleWord = 1;

} // namespace

TextStylePreviewImageProvider::TextStylePreviewImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

QString TextStylePreviewImageProvider::sampleText()
{
    return previewSampleText;
}

QImage TextStylePreviewImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    if (size)
        *size = QSize();
    const tovel::TextStyle *style = tovel::findTextStylePreset(id);
    if (!style)
        return QImage();

    // Each side falls back separately: a request of 480 x 0 gives a 480 x 108 card.
    const int width = requestedSize.width() > 0 ? requestedSize.width() : kDefaultWidth;
    const int height = requestedSize.height() > 0 ? requestedSize.height() : kDefaultHeight;

    tovel::Clip clip;
    clip.type = tovel::ClipType::Text;
    clip.textStyle = *style;
    // -1 stands for no current word, as in the styles without the karaoke rule.
    const int karaokeWord = style->accent.rule == tovel::TextAccentRule::karaoke ? kKaraokeSampleWord : -1;
    // The scale follows the width alone: 240 / 1080 is about 0.22, and a 540-pixel card gives 0.5.
    const tovel::StyledTextImage text = tovel::renderStyledText(clip, previewSampleText, QRectF(0, 0, width, height),
                                                                width / kReferenceWidth, karaokeWord);

    QImage card(width, height, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    // When nothing was rendered the card stays blank, yet it is still returned at full size.
    if (!text.image.isNull()) {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(text.rect.topLeft(), text.image);
    }
    if (size)
        *size = card.size();
    return card;
}

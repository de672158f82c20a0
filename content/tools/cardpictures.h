#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

// The pictures the cards of the shipped packages are drawn from, painted in code: the sample
// pictures the effects and transitions are shown on, and for each effect the picture and the
// setting at which it reads at a glance on a card a few centimetres wide.
namespace CardPictures {

// The edge of the square an effect's card is drawn at before it is scaled down to the card.
constexpr int renderSize = 384;
// The edge of an effect's card picture.
constexpr int thumbnailSize = 128;

// An evening landscape (the outgoing side of the transitions' strips) and a bright day (the
// incoming side), size × size.
QImage eveningPicture(int size);
QImage dayPicture(int size);
// A street of houses, close up, for the effects of fine detail.
QImage streetPicture(int size);

// The picture an effect's card shows it on, size × size.
QImage effectSource(const QString &effectId, int size);
// The parameter values, over the package's defaults, at which the effect shows on its card.
QVariantMap effectSetting(const QString &effectId);
// The times, in microseconds of the clip, whose pictures of the effect the card blends.
QList<qint64> effectMoments(const QString &effectId);

} // namespace CardPictures

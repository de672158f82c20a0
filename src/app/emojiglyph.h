#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

// One emoji drawn in a given font at a given pixel size, sized like a plain text item of it (its
// advance by the font's line height). Laying out a colour emoji loads and decodes its bitmap, so the
// drawn emoji are kept for the process, per font, size and pixel ratio: a grid of them that is made
// anew (a search) draws each emoji once.
class EmojiGlyph : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString emoji READ emoji WRITE setEmoji NOTIFY emojiChanged)
    Q_PROPERTY(QString family READ family WRITE setFamily NOTIFY familyChanged)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)

public:
    explicit EmojiGlyph(QQuickItem *parent = nullptr);

    QString emoji() const { return m_emoji; }
    void setEmoji(const QString &emoji);
    QString family() const { return m_family; }
    void setFamily(const QString &family);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);

    // The picture drawn for these, from the kept ones when there is one.
    static QImage glyphImage(const QString &emoji, const QString &family, int pixelSize, qreal pixelRatio);

    void paint(QPainter *painter) override;

signals:
    void emojiChanged();
    void familyChanged();
    void pixelSizeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;

private:
    void refresh();

    QString m_emoji;
    QString m_family;
    int m_pixelSize = 12;
    QImage m_image;
};

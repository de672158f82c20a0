#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The platform's light or dark preference, as the theme reads it. Qt reports the scheme from 6.5 on
// and this source follows it live there; on older Qt it stays Unknown, which the theme reads as dark.
// Tests set `scheme` to stand in for the platform.
class ColorSchemeSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Scheme scheme READ scheme WRITE setScheme NOTIFY schemeChanged)

public:
    enum Scheme { Unknown, Light, Dark };
    Q_ENUM(Scheme)

    explicit ColorSchemeSource(QObject *parent = nullptr);

    Scheme scheme() const { return m_scheme; }
    void setScheme(Scheme scheme);

signals:
    void schemeChanged();

private:
    Scheme m_scheme = Unknown;
};

/*
 * Translates Qt's colour scheme into the enum used here and keeps it current: the constructor
 * reads it once, and later changes from Qt arrive through setScheme(), the same setter QML writes
 * to.
 */
#include "qml/colorschemesource.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
namespace {

ColorSchemeSource::Scheme fromQt(Qt::ColorScheme scheme)
{
    switch (scheme) {
    case Qt::ColorScheme::Light:
        return ColorSchemeSource::Light;
    case Qt::ColorScheme::Dark:
        return ColorSchemeSource::Dark;
    default:
        return ColorSchemeSource::Unknown;
    }
}

} // namespace
#endif

ColorSchemeSource::ColorSchemeSource(QObject *parent)
    : QObject(parent)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (QStyleHints *hints = QGuiApplication::styleHints()) {
        // Assigned directly, as nothing can be connected to schemeChanged yet.
        m_scheme = fromQt(hints->colorScheme());
        connect(hints, &QStyleHints::colorSchemeChanged, this,
                [this](Qt::ColorScheme scheme) { setScheme(fromQt(scheme)); });
    }
#endif
}

void ColorSchemeSource::setScheme(Scheme scheme)
{
    // A repeated value emits nothing.
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit schemeChanged();
}

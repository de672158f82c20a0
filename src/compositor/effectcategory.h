#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// A category of the effect or transition browser: a slug id and the label shown for it.
struct EffectCategory {
    QString id;
    QString label;

    friend bool operator==(const EffectCategory &, const EffectCategory &) = default;
};

// A category's label: the one `labels` gives, else the id with its first letter upper-cased.
inline QString categoryLabelFrom(const QHash<QString, QString> &labels, const QString &id)
{
    const auto it = labels.constFind(id);
    if (it != labels.constEnd())
        return it.value();
    QString label = id;
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

// The categories of the packages that are not in `known`, in the order of their first package,
// each with label(id).
template <typename Packages, typename Label>
QList<EffectCategory> packageCategories(const Packages &packages, Label label, QSet<QString> known = {})
{
    QList<EffectCategory> categories;
    for (const auto &package : packages) {
        if (known.contains(package.category))
            continue;
        known.insert(package.category);
        categories.append({package.category, label(package.category)});
    }
    return categories;
}

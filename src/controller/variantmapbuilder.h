#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <utility>

// Builds a QVariantMap from entries added in ascending key order, each placed at the end of the
// tree in constant time. The interface's maps are rebuilt on every read, and a map made from a list
// of pairs searches the tree for every key.
class VariantMapBuilder {
public:
    VariantMapBuilder &add(const QString &key, QVariant value)
    {
        Q_ASSERT(m_entries.empty() || m_entries.rbegin()->first < key);
        m_entries.emplace_hint(m_entries.end(), key, std::move(value));
        return *this;
    }

    QVariantMap take() { return QVariantMap(std::move(m_entries)); }

private:
    std::map<QString, QVariant> m_entries;
};

#include "timelinerowclips.h"

#include <QSet>

#include <algorithm>

TimelineRowClips::TimelineRowClips(QObject *parent)
    : QAbstractListModel(parent)
{
}

bool TimelineRowClips::sameClip(const Entry &a, const Entry &b)
{
    if (!a.key.isEmpty() || !b.key.isEmpty())
        return a.key == b.key;
    return a.object.strictlyEquals(b.object);
}

void TimelineRowClips::setClips(const QJSValue &clips)
{
    if (clips.strictlyEquals(m_clips))
        return;
    m_clips = clips;
    static const QString idKey = QStringLiteral("id");
    QList<Entry> next;
    if (clips.isArray()) {
        const quint32 count = clips.property(QStringLiteral("length")).toUInt();
        next.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            QJSValue object = clips.property(i);
            const QJSValue id = object.isObject() ? object.property(idKey) : QJSValue();
            next.append(Entry{id.isUndefined() || id.isNull() ? QString() : id.toString(), object});
        }
    }

    // Where every clip has an id: the clips gone are removed and the new ones inserted at their
    // places, so that edits at several places (or both ends) keep every other item.
    const auto allKeyed = [](const QList<Entry> &entries) {
        return std::all_of(entries.cbegin(), entries.cend(), [](const Entry &e) { return !e.key.isEmpty(); });
    };
    if (allKeyed(m_entries) && allKeyed(next)) {
        QSet<QString> nextKeys;
        nextKeys.reserve(next.size());
        for (const Entry &entry : std::as_const(next))
            nextKeys.insert(entry.key);
        for (qsizetype end = m_entries.size(); end > 0;) {
            if (nextKeys.contains(m_entries.at(end - 1).key)) {
                --end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !nextKeys.contains(m_entries.at(first - 1).key))
                --first;
            removeEntries(first, end - first);
            end = first;
        }
        QSet<QString> keptKeys;
        keptKeys.reserve(m_entries.size());
        for (const Entry &entry : std::as_const(m_entries))
            keptKeys.insert(entry.key);
        for (qsizetype i = 0; i < next.size();) {
            if (keptKeys.contains(next.at(i).key)) {
                ++i;
                continue;
            }
            qsizetype end = i + 1;
            while (end < next.size() && !keptKeys.contains(next.at(end).key))
                ++end;
            insertEntries(std::min(i, m_entries.size()), next.mid(i, end - i));
            i = end;
        }
    }

    // What still differs (an order changed, clips without ids) is replaced between the clips that
    // agree at both ends.
    const qsizetype oldCount = m_entries.size();
    const qsizetype newCount = next.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && sameClip(m_entries.at(head), next.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && sameClip(m_entries.at(oldCount - 1 - tail), next.at(newCount - 1 - tail)))
        ++tail;
    removeEntries(head, oldCount - head - tail);
    insertEntries(head, next.mid(head, newCount - head - tail));

    // The kept rows whose clip is another object now.
    for (qsizetype row = 0; row < newCount; ++row) {
        if (m_entries.at(row).object.strictlyEquals(next.at(row).object))
            continue;
        m_entries[row].key = next.at(row).key;
        m_entries[row].object = next.at(row).object;
        const QModelIndex at = index(int(row));
        emit dataChanged(at, at, {ClipObjectRole});
    }
    // The selection names clips by place: a place that now holds another clip may change state.
    announceSelection();
    emit clipsChanged();
}

void TimelineRowClips::setSelectedClips(const QString &text)
{
    if (text == m_selectedText)
        return;
    m_selectedText = text;
    m_selected.clear();
    for (const QStringView part : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int clip = part.toInt(&ok);
        if (ok)
            m_selected.insert(clip);
    }
    announceSelection();
    emit selectedClipsChanged();
}

void TimelineRowClips::announceSelection()
{
    // Runs of rows that changed state are announced together.
    qsizetype first = -1;
    for (qsizetype row = 0; row <= m_entries.size(); ++row) {
        bool changed = false;
        if (row < m_entries.size()) {
            const bool selected = m_selected.contains(int(row));
            changed = m_entries.at(row).selected != selected;
            m_entries[row].selected = selected;
        }
        if (changed && first < 0)
            first = row;
        if (!changed && first >= 0) {
            emit dataChanged(index(int(first)), index(int(row - 1)), {ClipSelectedRole});
            first = -1;
        }
    }
}

void TimelineRowClips::removeEntries(qsizetype first, qsizetype count)
{
    if (count <= 0)
        return;
    beginRemoveRows({}, int(first), int(first + count - 1));
    m_entries.remove(first, count);
    endRemoveRows();
}

void TimelineRowClips::insertEntries(qsizetype at, const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return;
    beginInsertRows({}, int(at), int(at + entries.size() - 1));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Entry entry = entries.at(i);
        entry.selected = m_selected.contains(int(at + i));
        m_entries.insert(at + i, entry);
    }
    endInsertRows();
}

int TimelineRowClips::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TimelineRowClips::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == ClipSelectedRole)
        return m_entries.at(index.row()).selected;
    if (role == ClipObjectRole)
        return QVariant::fromValue(m_entries.at(index.row()).object);
    return {};
}

QHash<int, QByteArray> TimelineRowClips::roleNames() const
{
    return {{ClipObjectRole, "clipObject"}, {ClipSelectedRole, "clipSelected"}};
}

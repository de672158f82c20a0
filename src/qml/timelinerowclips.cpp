#include "timelinerowclips.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The roles that announce each set of changed place fields, bit i of a set standing for field i
// (a field of no role is announced by none).
std::array<QList<int>, 64> rolesByFields(const std::array<int, 6> &roleOfField)
{
    std::array<QList<int>, 64> table;
    for (unsigned fields = 0; fields < 64; ++fields)
        for (int bit = 0; bit < 6; ++bit)
            if ((fields & (1u << bit)) && roleOfField[bit] != 0)
                table[fields].append(roleOfField[bit]);
    return table;
}

} // namespace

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
    QList<Entry> next;
    if (clips.isArray()) {
        const quint32 count = clips.property(QStringLiteral("length")).toUInt();
        next.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            next.append(entryOf(clips.property(i)));
        }
    }
    // The new entries are made with their neighbours; the kept ones are told below what changed.
    linkNeighbours(next);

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
        // The places and the joint's span stay: the layout below announces what moved.
        Entry &entry = m_entries[row];
        entry.key = next.at(row).key;
        entry.object = next.at(row).object;
        entry.start = next.at(row).start;
        entry.duration = next.at(row).duration;
        const QModelIndex at = index(int(row));
        emit dataChanged(at, at, {ClipObjectRole});
    }
    for (qsizetype row = 0; row < newCount; ++row) {
        Entry &entry = m_entries[row];
        const Entry &linked = next.at(row);
        QList<int> roles;
        if (entry.leftGap != linked.leftGap)
            roles.append(LeftGapRole);
        if (entry.rightGap != linked.rightGap)
            roles.append(RightGapRole);
        if (entry.partner != linked.partner)
            roles.append(JointPartnerRole);
        if (!entry.partnerObject.strictlyEquals(linked.partnerObject))
            roles.append(JointPartnerClipRole);
        if (roles.isEmpty())
            continue;
        entry.leftGap = linked.leftGap;
        entry.rightGap = linked.rightGap;
        entry.partner = linked.partner;
        entry.partnerObject = linked.partnerObject;
        const QModelIndex at = index(int(row));
        emit dataChanged(at, at, roles);
    }
    relayout();
    // The selection names clips by place: a place that now holds another clip may change state.
    announceSelection();
    emit clipsChanged();
}

TimelineRowClips::Entry TimelineRowClips::entryOf(const QJSValue &object)
{
    static const QString idKey = QStringLiteral("id");
    static const QString startKey = QStringLiteral("start");
    static const QString durationKey = QStringLiteral("duration");
    Entry entry;
    entry.object = object;
    if (!object.isObject())
        return entry;
    const QJSValue id = object.property(idKey);
    if (!id.isUndefined() && !id.isNull())
        entry.key = id.toString();
    // As the items read them: what is no number is 0.
    const auto seconds = [&object](const QString &key) {
        const double value = object.property(key).toNumber();
        return std::isfinite(value) ? value : 0.0;
    };
    entry.start = seconds(startKey);
    entry.duration = seconds(durationKey);
    return entry;
}

void TimelineRowClips::linkNeighbours(QList<Entry> &entries)
{
    constexpr double none = std::numeric_limits<double>::infinity();
    const qsizetype count = entries.size();
    const auto end = [&entries](qsizetype i) { return entries.at(i).start + entries.at(i).duration; };
    QList<qsizetype> byStart(count);
    std::iota(byStart.begin(), byStart.end(), 0);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&entries](qsizetype a, qsizetype b) { return entries.at(a).start < entries.at(b).start; });
    // Before a start edge: the latest end of the clips that start before it.
    double latestEnd = -none;
    for (qsizetype first = 0; first < count;) {
        const double start = entries.at(byStart.at(first)).start;
        qsizetype last = first;
        while (last < count && entries.at(byStart.at(last)).start == start)
            ++last;
        for (qsizetype k = first; k < last; ++k)
            entries[byStart.at(k)].leftGap = latestEnd == -none ? none : start - latestEnd;
        for (qsizetype k = first; k < last; ++k)
            latestEnd = std::max(latestEnd, end(byStart.at(k)));
        first = last;
    }
    // Beyond an end edge: the earliest start of the clips that end after it.
    QList<qsizetype> byEnd = byStart;
    std::stable_sort(byEnd.begin(), byEnd.end(), [&end](qsizetype a, qsizetype b) { return end(a) > end(b); });
    double earliestStart = none;
    for (qsizetype first = 0; first < count;) {
        const double edge = end(byEnd.at(first));
        qsizetype last = first;
        while (last < count && end(byEnd.at(last)) == edge)
            ++last;
        for (qsizetype k = first; k < last; ++k)
            entries[byEnd.at(k)].rightGap = earliestStart == none ? none : earliestStart - edge;
        for (qsizetype k = first; k < last; ++k)
            earliestStart = std::min(earliestStart, entries.at(byEnd.at(k)).start);
        first = last;
    }
    // The partner: the first clip other than the left one from its start on, in order of start
    // and index, if it starts no more than 1 ms after the left one's end.
    for (qsizetype left = 0; left < count; ++left) {
        Entry &entry = entries[left];
        auto at = std::lower_bound(byStart.cbegin(), byStart.cend(), entry.start,
                                   [&entries](qsizetype i, double start) { return entries.at(i).start < start; });
        if (at != byStart.cend() && *at == left)
            ++at;
        entry.partner = -1;
        entry.partnerObject = QJSValue();
        if (at != byStart.cend() && entries.at(*at).start - end(left) <= 0.001) {
            entry.partner = int(*at);
            entry.partnerObject = entries.at(*at).object;
        }
    }
}

bool TimelineRowClips::nearView(double x, double width) const
{
    if (!m_rowNearView)
        return false;
    if (!(m_viewWidth > 0))
        return true;
    return x + width >= m_viewX - m_viewMargin && x <= m_viewX + m_viewWidth + m_viewMargin;
}

TimelineRowClips::Place TimelineRowClips::placeAt(double x, double width) const
{
    Place place;
    place.x = x;
    place.width = width;
    place.pps = m_pps;
    place.viewX = m_viewX;
    place.viewWidth = m_viewWidth;
    place.nearView = nearView(x, width);
    return place;
}

TimelineRowClips::Place TimelineRowClips::itemPlace(const Entry &entry) const
{
    return placeAt(entry.start * m_pps + m_itemInset,
                   std::max(m_itemMinWidth, entry.duration * m_pps - 2 * m_itemInset));
}

TimelineRowClips::Place TimelineRowClips::jointPlace(const Entry &entry) const
{
    Place place = placeAt(entry.jointStart * m_pps, std::max(jointMinWidth, (entry.jointEnd - entry.jointStart) * m_pps));
    // A joint of no span shows no region (no partner, or a row without transitions): it is never
    // near the view, so that scroll and zoom steps pass it by.
    place.nearView = place.nearView && entry.jointEnd > entry.jointStart;
    return place;
}

unsigned TimelineRowClips::takePlace(Place &kept, const Place &place)
{
    // Away from the view before and after: the item keeps its last place and hears nothing.
    if ((!place.nearView && !kept.nearView) || place == kept)
        return 0;
    // An item leaving the view hears only that: it keeps its last place.
    if (!place.nearView) {
        kept.nearView = false;
        return NearField;
    }
    const unsigned changed = (kept.nearView != place.nearView ? NearField : 0) | (kept.x != place.x ? XField : 0)
                             | (kept.width != place.width ? WidthField : 0) | (kept.pps != place.pps ? PpsField : 0)
                             | (kept.viewX != place.viewX ? ViewXField : 0)
                             | (kept.viewWidth != place.viewWidth ? ViewWidthField : 0);
    kept = place;
    return changed;
}

void TimelineRowClips::relayout()
{
    static const auto itemRoles = rolesByFields(
        {NearViewRole, ItemXRole, ItemWidthRole, LayoutPpsRole, LayoutViewXRole, LayoutViewWidthRole});
    // A joint takes no view: a change of the view alone is none for it.
    static const auto jointRoles = rolesByFields({JointNearViewRole, JointXRole, JointWidthRole, JointPpsRole, 0, 0});
    // Announced in runs of neighbouring rows of the same change.
    struct Run {
        qsizetype first = -1;
        unsigned fields = 0;
    };
    const auto flush = [this](Run &run, qsizetype row, unsigned fields, const std::array<QList<int>, 64> &roles) {
        if (fields == run.fields)
            return;
        if (!roles[run.fields].isEmpty())
            emit dataChanged(index(int(run.first)), index(int(row - 1)), roles[run.fields]);
        run.first = row;
        run.fields = fields;
    };
    Run itemRun;
    Run jointRun;
    const qsizetype count = m_entries.size();
    for (qsizetype row = 0; row <= count; ++row) {
        const unsigned item = row < count ? takePlace(m_entries[row].item, itemPlace(m_entries.at(row))) : 0;
        const unsigned joint = row < count ? takePlace(m_entries[row].joint, jointPlace(m_entries.at(row))) : 0;
        flush(itemRun, row, item, itemRoles);
        flush(jointRun, row, joint & (NearField | XField | WidthField | PpsField), jointRoles);
    }
}

void TimelineRowClips::setLayoutValue(double &value, double next)
{
    if (value == next)
        return;
    value = next;
    relayout();
    emit placesChanged();
}

void TimelineRowClips::setPixelsPerSecond(double pps)
{
    setLayoutValue(m_pps, pps);
}

void TimelineRowClips::setViewX(double x)
{
    setLayoutValue(m_viewX, x);
}

void TimelineRowClips::setViewWidth(double width)
{
    setLayoutValue(m_viewWidth, width);
}

void TimelineRowClips::setViewMargin(double margin)
{
    setLayoutValue(m_viewMargin, margin);
}

void TimelineRowClips::setItemInset(double inset)
{
    setLayoutValue(m_itemInset, inset);
}

void TimelineRowClips::setItemMinWidth(double width)
{
    setLayoutValue(m_itemMinWidth, width);
}

void TimelineRowClips::setRowNearView(bool near)
{
    if (m_rowNearView == near)
        return;
    m_rowNearView = near;
    relayout();
    emit placesChanged();
}

void TimelineRowClips::setJointSpan(int row, double startSeconds, double endSeconds)
{
    if (row < 0 || row >= m_entries.size())
        return;
    Entry &entry = m_entries[row];
    if (entry.jointStart == startSeconds && entry.jointEnd == endSeconds)
        return;
    entry.jointStart = startSeconds;
    entry.jointEnd = endSeconds;
    // Placed even away from the view: the region shows the new span when it comes near.
    entry.joint = jointPlace(entry);
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {JointNearViewRole, JointXRole, JointWidthRole, JointPpsRole});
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

void TimelineRowClips::insertEntries(qsizetype at, QList<Entry> entries)
{
    if (entries.isEmpty())
        return;
    // A new item starts where it belongs, near the view or not.
    for (Entry &entry : entries) {
        entry.item = itemPlace(entry);
        entry.joint = jointPlace(entry);
    }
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
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case ClipSelectedRole:
        return entry.selected;
    case ClipObjectRole:
        return QVariant::fromValue(entry.object);
    case NearViewRole:
        return entry.item.nearView;
    case ItemXRole:
        return entry.item.x;
    case ItemWidthRole:
        return entry.item.width;
    case LayoutPpsRole:
        return entry.item.pps;
    case LayoutViewXRole:
        return entry.item.viewX;
    case LayoutViewWidthRole:
        return entry.item.viewWidth;
    case JointNearViewRole:
        return entry.joint.nearView;
    case JointXRole:
        return entry.joint.x;
    case JointWidthRole:
        return entry.joint.width;
    case JointPpsRole:
        return entry.joint.pps;
    case LeftGapRole:
        return entry.leftGap;
    case RightGapRole:
        return entry.rightGap;
    case JointPartnerRole:
        return entry.partner;
    case JointPartnerClipRole:
        return entry.partner >= 0 ? QVariant::fromValue(entry.partnerObject) : QVariant::fromValue(QJSValue(QJSValue::NullValue));
    default:
        return {};
    }
}

QHash<int, QByteArray> TimelineRowClips::roleNames() const
{
    // The clip roles are named as the clip item's properties, which take them as they are.
    return {{ClipObjectRole, "rowClip"},        {NearViewRole, "rowNearView"},
            {ItemXRole, "rowX"},                {ItemWidthRole, "rowWidth"},
            {LayoutPpsRole, "rowPps"},          {LayoutViewXRole, "rowViewX"},
            {LayoutViewWidthRole, "rowViewW"},  {JointNearViewRole, "jointNearView"},
            {JointXRole, "jointX"},             {JointWidthRole, "jointWidth"},
            {JointPpsRole, "jointPps"},         {ClipSelectedRole, "rowSelected"},
            {LeftGapRole, "rowLeftGap"},        {RightGapRole, "rowRightGap"},
            {JointPartnerRole, "jointPartner"}, {JointPartnerClipRole, "jointPartnerClip"}};
}

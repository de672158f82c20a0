#pragma once

#include <QBasicMutex>
#include <QHash>
#include <QList>
#include <QMutexLocker>
#include <QString>

#include <atomic>
#include <memory>

// The published build of a process-wide package catalogue. Builds are made off to the side and
// published whole as immutable snapshots, so that readers on any thread keep the build they took,
// and every package from it, for as long as they hold it, whatever reloads happen meanwhile.
// Snapshot has `packages` (a list) and `index` (package id to its position in packages).
// Constant-initialised, so that it can be a namespace-scope object.
template <typename Snapshot>
class PublishedCatalog {
public:
    using Package = typename decltype(Snapshot::packages)::value_type;

    constexpr PublishedCatalog() = default;

    // The current build; made with build() and published first when there is none yet.
    template <typename Build>
    std::shared_ptr<const Snapshot> current(Build build)
    {
        if (std::shared_ptr<const Snapshot> snapshot = published())
            return snapshot;
        QMutexLocker buildLocker(&m_buildMutex);
        if (std::shared_ptr<const Snapshot> snapshot = published())
            return snapshot;
        std::shared_ptr<const Snapshot> built = build();
        publish(built);
        return built;
    }

    // Makes a new build with build() and publishes it in place of the current one.
    template <typename Build>
    void rebuild(Build build)
    {
        QMutexLocker buildLocker(&m_buildMutex);
        publish(build());
    }

    // Counts the builds published so far, without a lock: a reader that remembers what it made of
    // one build can tell from it whether another has come since.
    quint64 generation() const { return m_generation.load(std::memory_order_acquire); }

    // Package id to its position in packages, for a new build's index.
    static QHash<QString, int> indexById(const QList<Package> &packages)
    {
        QHash<QString, int> index;
        for (int i = 0; i < packages.size(); ++i)
            index.insert(packages.at(i).id, i);
        return index;
    }

    // The package with that id in a build, or null. It shares ownership of the whole build, so the
    // package outlives any reload.
    static std::shared_ptr<const Package> find(const std::shared_ptr<const Snapshot> &snapshot, const QString &id)
    {
        const auto it = snapshot->index.constFind(id);
        if (it == snapshot->index.constEnd())
            return nullptr;
        return std::shared_ptr<const Package>(snapshot, &snapshot->packages.at(it.value()));
    }

private:
    std::shared_ptr<const Snapshot> published()
    {
        const QMutexLocker locker(&m_snapshotMutex);
        return m_published;
    }

    void publish(std::shared_ptr<const Snapshot> snapshot)
    {
        QMutexLocker locker(&m_snapshotMutex);
        m_published.swap(snapshot);
        m_generation.fetch_add(1, std::memory_order_release);
        locker.unlock();
        // The previous build is released here, outside the lock, unless somebody still holds it.
    }

    // Serialises builds. A build that takes the add-on registry's lock (through the search paths)
    // takes it after this one.
    QBasicMutex m_buildMutex;
    // Guards the published snapshot; held only to copy or swap the pointer.
    QBasicMutex m_snapshotMutex;
    std::shared_ptr<const Snapshot> m_published;
    std::atomic<quint64> m_generation{0};
};

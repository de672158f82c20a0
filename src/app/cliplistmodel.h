#pragma once

#include "model/project.h"

#include <QAbstractListModel>

// One row per clip of one track of the live project, read at every call (no copies); the editor
// controller resets it after every change and lists the selected track. Published as the
// controller's clipListModel. Times are seconds.
class ClipListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        KindRole,
        PathRole,
        StartRole,
        DurationRole,
        InPointRole,
        OutPointRole,
        TextContentRole,
        ThumbnailPathRole,
        FilmstripPathRole,
        AssetIdRole,
    };
    Q_ENUM(Role)

    explicit ClipListModel(QObject *parent = nullptr);
    ~ClipListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The project is not owned; null empties the model. Both reset it.
    void setProject(const tovel::Project *project);
    void refresh();
    // Lists that track's clips (none when it names no track); the same track again changes nothing.
    void setTrackIndex(int track);
    int trackIndex() const { return m_trackIndex; }

private:
    const tovel::Track *track() const;

    const tovel::Project *m_project = nullptr;
    int m_trackIndex = 0;
};

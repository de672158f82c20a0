#pragma once

#include "model/project.h"

#include <QAbstractListModel>

// One row per track of the live project, read at every call (no copies); the editor controller
// resets it after every change of the tracks. Published as the controller's timelineModel.
class TimelineModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TypeRole = Qt::UserRole + 1,
        MutedRole,
        HiddenRole,
        LockedRole,
        ClipCountRole,
    };
    Q_ENUM(Role)

    explicit TimelineModel(QObject *parent = nullptr);
    ~TimelineModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The project is not owned; null empties the model. Both reset it.
    void setProject(const tovel::Project *project);
    void refresh();

private:
    const tovel::Project *m_project = nullptr;
};

#pragma once

#include <QFileDevice>
#include <QString>

// Why a write of the file at path through device failed, as the end of a message: its folder (that
// of the file its links lead to) is missing or closed to us, the disk is full, or what the system
// said.
QString writeFailureReason(const QString &path, const QFileDevice &device);

#pragma once

#include <QString>

// How a long job's task ended, as it hands it back to the controller.
struct JobOutcome {
    bool ok = false;
    bool error = false; // a failure, not a cancel
    QString message;
    QString path;       // the file the job made, when it made one
};

inline JobOutcome jobFailure(const QString &message, bool error = true)
{
    return {false, error, message, {}};
}

/*
 * Moves a job's state through start, progress and end. Each value is stored before its own signal
 * is emitted through the member pointers in notify, so a directly connected slot reads the new
 * value.
 */
#include "controller/appcontroller.h"

void AppController::startJobState(JobState &job, const QString &status, const JobSignals &notify)
{
    job.cancel.store(0, std::memory_order_relaxed);
    job.progress = 0.0;
    emit(this->*notify.progress)();
    job.status = status;
    emit(this->*notify.status)();
    // Busy goes up last, so a slot it runs already finds progress at 0 and the new status.
    job.busy = true;
    emit(this->*notify.busy)();
}

void AppController::setJobProgress(JobState &job, double progress, const QString &status, const JobSignals &notify)
{
    job.progress = progress;
    emit(this->*notify.progress)();
    if (!status.isEmpty() && status != job.status) {
        job.status = status;
        emit(this->*notify.status)();
    }
}

void AppController::endJobState(JobState &job, bool ok, const QString &doneStatus, const QString &message,
                                const JobSignals &notify)
{
    job.busy = false;
    emit(this->*notify.busy)();
    job.progress = ok ? 1.0 : 0.0;
    emit(this->*notify.progress)();
    job.status = ok ? doneStatus : message;
    emit(this->*notify.status)();
}

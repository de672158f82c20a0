/*
 * Registers TimeUs by name once, through a function-local static.
 */
#include "model/timeus.h"

#include <QMetaType>

namespace tovel {

void registerTimeUsMetaType()
{
    static const int id = qRegisterMetaType<TimeUs>("tovel::TimeUs");
    Q_UNUSED(id);
}

} // namespace tovel

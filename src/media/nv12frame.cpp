#include "media/nv12frame.h"

bool Nv12Frame::isValid() const
{
    if (width < 2 || height < 2 || (width & 1) || (height & 1))
        return false;
    return data.size() >= (qsizetype(height) + height / 2) * width;
}

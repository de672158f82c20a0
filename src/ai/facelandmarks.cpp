/*
 * Checks at compile time that FaceLandmarks can be copied, and moved without throwing.
 */
#include "ai/facelandmarks.h"

static_assert(std::is_copy_constructible_v<FaceLandmarks> && std::is_nothrow_move_constructible_v<FaceLandmarks>,
              "FaceLandmarks is a plain value type");

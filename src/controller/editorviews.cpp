/*
 * Gives the abstract views class its destructor, defined out of line.
 */
#include "controller/editorviews.h"

EditorViews::~EditorViews() = default;

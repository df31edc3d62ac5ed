/*
 * Gives the common base's virtual destructor its one out-of-line definition.
 */
#include "platform/CObject.h"

CObject::~CObject() = default;

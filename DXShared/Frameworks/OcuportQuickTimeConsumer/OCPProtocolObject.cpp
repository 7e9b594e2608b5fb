/*
 * Defines the virtual destructor out of line, with the default body.
 */
#include "OCPProtocolObject.h"

OCPProtocolObject::~OCPProtocolObject() = default;

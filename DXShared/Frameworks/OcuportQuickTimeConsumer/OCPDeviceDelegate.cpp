/*
 * Gives the delegate interface's virtual destructor its one out-of-line definition.
 */
#include "OCPDeviceDelegate.h"

OCPDeviceDelegate::~OCPDeviceDelegate() = default;

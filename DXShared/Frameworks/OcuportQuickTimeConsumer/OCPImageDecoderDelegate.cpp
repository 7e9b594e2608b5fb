/*
 * Gives the abstract delegate its one out-of-line destructor definition.
 */
#include "OCPImageDecoderDelegate.h"

OCPImageDecoderDelegate::~OCPImageDecoderDelegate() = default;

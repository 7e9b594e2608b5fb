/*
 * Supplies the one out-of-line definition of the abstract pane, its defaulted destructor.
 */
#include "DXPreferencePane.h"

DXPreferencePane::~DXPreferencePane() = default;

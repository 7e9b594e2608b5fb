/*
 * Defines the item interface's destructor out of line; its other members are abstract or inline.
 */
#include "DXImageBrowserItem.h"

DXImageBrowserItem::~DXImageBrowserItem() = default;

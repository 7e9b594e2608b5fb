// The models are header-only; this file gives the header a source so that moc sees it.
#include "KvoTestModels.h"

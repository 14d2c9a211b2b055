// The null screen data is header-only; this unit gives the folder's library its object.
#include "screens/NullScreenData.h"

#include "platform/sdl/sdl_platform.h"

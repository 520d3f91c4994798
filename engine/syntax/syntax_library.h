// Start-up and shut-down of the syntax module (the whole interface is in syntax.h).
#pragma once

#include "syntax.h"

#include <gtest/gtest.h>

#include "fc_internal.h"

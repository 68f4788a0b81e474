#include <gtest/gtest.h>

#include "GateEngine.h"

TEST (GateEngine, PlaceholderConstructs)
{
    GateEngine engine;
    EXPECT_EQ (engine.delayLength, 2);
}

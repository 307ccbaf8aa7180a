#pragma once

#include "fake_platform.h"

// The database singleton over a fresh fake desktop, for as long as this lives: set up when made, closed and
// detached from the desktop when destroyed. A test function's own database, made in init() and dropped in
// cleanup().
class ScratchDatabase final
{
public:
    ScratchDatabase();
    ~ScratchDatabase();
    Q_DISABLE_COPY_MOVE(ScratchDatabase)

    FakePlatform platform;
};

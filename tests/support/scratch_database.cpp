/*
 * Ties the shared database to this object's platform, detaching it before the platform dies.
 */
#include "scratch_database.h"

#include "storage/database_helper.h"

ScratchDatabase::ScratchDatabase()
{
    resetDatabase(platform);
}

ScratchDatabase::~ScratchDatabase()
{
    DatabaseHelper::instance().close();
    DatabaseHelper::instance().setHost(nullptr);
}

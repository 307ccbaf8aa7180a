#pragma once

// A disk with no room left, as the SQL engine meets it: while full, every write of a database file, its journal
// included, fails with the engine's own "disk full" answer (SQLITE_FULL, what it gives when the system says
// there is no space). Reading goes on. Works by putting a file layer in front of the engine's default one for as
// long as an instance lives.
class FullDisk
{
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    void setFull(bool full);
};
